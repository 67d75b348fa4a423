#!/usr/bin/env bash
# Builds the engine and runs every test on a fresh machine, in stages:
#  1. install: what the tests need beyond the compilers (GoogleTest, the opponent engine of the match,
#     chess.js, the cross compilers and Wine, ...);
#  2. release: the release build with every CTest (unit, end-to-end, bench signature, package, matches);
#  3. release without GoogleTest: the first command of the README on a machine without the test library
#     (a scratch build that leaves the tests out, builds the engine and starts it);
#  4. makefile: make -j EXE=NAME as testing frameworks run it, in a fresh copy of the tree, with g++ and
#     with clang++, each program's bench giving the signature;
#  5. the three Windows programs, cross-built with mingw-w64, with their tests under Wine;
#  6. the Windows archive: built from those programs, unpacked, its contents checked and each program run
#     from it under Wine;
#  7. reproducible builds: the commit built twice in two scratch directories (the engines, the package
#     and the archive, no tests), which must give the same files byte for byte;
#  8. sanitize: the same build under AddressSanitizer and UndefinedBehaviorSanitizer, every CTest but the
#     matches (a sanitized engine is too slow for a real clock);
#  9. threads under ThreadSanitizer: the engine built with it runs the threaded end-to-end searches and
#     a threaded bench, and must report no data race;
# 10. fuzz: a bounded run of the command fuzzer.
# A stage stops at its first failing command; the stages after it still run. The output ends with one
# line per stage and "N passed, M failed"; the exit status is 1 when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export PATH=$PATH:/usr/games
jobs=$(nproc 2>/dev/null || echo 2)

# What the line of the running stage says if it fails: its last command, or the tests that failed.
note=$(mktemp)
trap 'rm -f "$note"' EXIT

run() {
    printf 'at: %s\n' "$*" >"$note"
    "$@"
}

# A CTest run; when it fails, the stage's line names the failed tests.
run_ctest() {
    local preset=$1
    shift
    local failed=build/$preset/Testing/Temporary/LastTestsFailed.log
    rm -f "$failed"
    printf 'at: ctest --preset %s %s\n' "$preset" "$*" >"$note"
    ctest --preset "$preset" "$@" && return
    local status=$?
    if [[ -s $failed ]]; then
        local count tests=tests more=
        count=$(wc -l <"$failed")
        ((count != 1)) || tests='test'
        ((count <= 8)) || more=" and $((count - 8)) more"
        printf '%d %s failed: %s%s\n' "$count" "$tests" "$(cut -d: -f2- "$failed" | head -n 8 | paste -sd ' ')" \
            "$more" >"$note"
    fi
    return $status
}

build_and_test() {
    local preset=$1
    shift
    run cmake --preset "$preset"
    run cmake --build --preset "$preset" -j "$jobs"
    run_ctest "$preset" -j "$jobs" "$@"
}

install_stage() { run bash tools/run_proof.sh install; }
release_stage() { build_and_test release; }
no_gtest_stage() { run bash tools/check_build_without_gtest.sh build/no-gtest; }
makefile_stage() { JOBS=$jobs run bash tools/check_makefile.sh; }
# The Windows programs' end-to-end and bench tests drive the release build's test binary and bench, so
# they come after it.
windows_stage() { build_and_test "$1"; }
windows_archive_stage() { JOBS=$jobs run bash tools/check_windows_archive.sh; }
reproducible_stage() { JOBS=$jobs run bash tools/check_reproducible.sh; }
sanitize_stage() { build_and_test sanitize -LE match; }
tsan_stage() { run bash tools/check_threads_tsan.sh; }
fuzz_stage() { FUZZ_BUILD_JOBS=$jobs run bash tools/run_proof.sh fuzz "${FUZZ_SECONDS:-60}"; }

summary=()
passed=0
failed=0
stage() {
    local name=$1
    shift
    local start=$SECONDS
    : >"$note"
    printf '\n==== stage: %s\n' "$name"
    # Each stage in its own shell that stops at the first failing command; a failed stage does not stop
    # the others.
    (
        set -e
        "$@"
    )
    local status=$?
    local elapsed=$((SECONDS - start))
    local time
    time=$(printf '%dm%02ds' $((elapsed / 60)) $((elapsed % 60)))
    if ((status == 0)); then
        passed=$((passed + 1))
        summary+=("$(printf 'passed  %-28s %7s' "$name" "$time")")
    else
        failed=$((failed + 1))
        summary+=("$(printf 'FAILED  %-28s %7s  %s' "$name" "$time" "$(head -n 1 "$note")")")
    fi
}

stage install install_stage
stage release release_stage
stage "release without GoogleTest" no_gtest_stage
stage "makefile, g++ and clang++" makefile_stage
for preset in windows-x64 windows-w32 windows-w32-nosse2; do
    stage "$preset" windows_stage "$preset"
done
stage "windows archive" windows_archive_stage
stage "reproducible builds" reproducible_stage
stage sanitize sanitize_stage
stage "threads under ThreadSanitizer" tsan_stage
stage fuzz fuzz_stage

printf '\n==== stages\n'
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
((failed == 0))
