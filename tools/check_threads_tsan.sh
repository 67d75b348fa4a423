#!/usr/bin/env bash
# The threaded search under ThreadSanitizer: the engine built with it (preset tsan) runs the release
# build's end-to-end searches at four threads, and its bench searches every bench position at four
# threads. A data race ends the engine with status 66, which fails the run.
# Usage: tools/check_threads_tsan.sh (after the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target zephalin zephalin-bench >/dev/null
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
ZEPHALIN_E2E_ENGINE=build/tsan/zephalin ZEPHALIN_E2E_THREADS=4 \
    build/release/tests/zephalin_e2e --gtest_filter='Search.*:Threads.*:GoMate.*:SearchMoves.*:MultiPv.LinesBestFirst:GoNodes.CountsTheNodesOfEveryThread:Strength.LegalAnswersUnderEveryLimit'
build/tsan/zephalin-bench bench 6 4 >/dev/null
echo "thread sanitizer: no report"
