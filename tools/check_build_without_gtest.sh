#!/usr/bin/env bash
# The README's first command on a machine without GoogleTest: the release preset, configured in a scratch
# build directory as if GoogleTest were not installed, must say in one line that the tests are left out,
# register none, build the engine and start it (it answers uci with uciok over a pipe). Only the engine
# target is built, so the check costs one compile of the engine.
# Usage: tools/check_build_without_gtest.sh [BUILD_DIR]   (default build/no-gtest)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/no-gtest}
jobs=$(nproc 2>/dev/null || echo 2)

fail() {
    echo "build without GoogleTest: $*" >&2
    exit 1
}

# A fresh cache, so that nothing an earlier configure found is kept; the object files are reused.
rm -f "$dir/CMakeCache.txt"
if ! log=$(cmake --preset release -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1); then
    echo "$log"
    fail "configure failed"
fi
notices=$(grep -c 'GoogleTest not found: the tests are left out' <<<"$log" || true)
[[ $notices -eq 1 ]] || { echo "$log"; fail "configure printed the notice $notices times, not once"; }
grep 'GoogleTest not found' <<<"$log"
ctest --test-dir "$dir" -N | grep -qx 'Total Tests: 0' || fail "tests are registered without GoogleTest"

cmake --build "$dir" -j "$jobs" --target zephalin
answer=$(printf 'uci\nquit\n' | timeout 30 "$dir/zephalin") || fail "the engine did not run (status $?)"
grep -qx uciok <<<"$answer" || { echo "$answer"; fail "the engine did not answer uci with uciok"; }
echo "build without GoogleTest: configured with the notice, built $dir/zephalin, which answers uciok"
