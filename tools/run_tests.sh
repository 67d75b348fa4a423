#!/usr/bin/env bash
# Builds the engine and runs every test on a fresh machine:
#  1. installs what the tests need beyond the compilers (the opponent engine of the match, chess.js);
#  2. the release build with every CTest (unit, end-to-end, bench signature, the short match);
#  3. the three Windows programs, cross-built with mingw-w64, with their tests under Wine;
#  4. the same build under AddressSanitizer and UndefinedBehaviorSanitizer, every CTest but the match
#     (a sanitized engine is too slow for a real clock);
#  5. a bounded run of the command fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH=$PATH:/usr/games
jobs=$(nproc 2>/dev/null || echo 2)

bash tools/run_proof.sh install

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

# The three Windows programs, cross-built and tested under Wine (their end-to-end and bench tests drive
# the release build's test binary and bench, so they come after it).
for preset in windows-x64 windows-w32 windows-w32-nosse2; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs" -LE match

FUZZ_BUILD_JOBS=$jobs bash tools/run_proof.sh fuzz "${FUZZ_SECONDS:-60}"
