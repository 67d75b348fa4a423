#!/usr/bin/env bash
# Builds the command-dispatcher fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for a bounded time over the committed seed corpus. Fails on any finding: a crash, a
# sanitizer report, a leak or an input that runs longer than the timeout. Findings are written to
# build/fuzz/findings/; add each to fuzz/corpus/ once it is fixed.
# Usage: fuzz/run.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_BUILD_JOBS:-4}
out=build/fuzz
cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "fuzz: $cxx not found (apt-get install -y clang)" >&2
    exit 2
fi
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -Isrc -Wall -Wextra)
mkdir -p "$out/obj" "$out/corpus" "$out/findings"

# The engine's sources, without its main and the Windows platform file, each compiled once and again only
# when it changed.
find src -name '*.cpp' ! -path src/main.cpp ! -path src/platform/windows.cpp | sort >"$out/sources"
export cxx out
export flags_text="${flags[*]}"
xargs -P "$jobs" -I{} bash -c '
    src={}; obj="$out/obj/${src//\//_}.o"
    if [[ ! -f $obj || $src -nt $obj || -n $(find src -name "*.hpp" -newer "$obj" -print -quit) ]]; then
        $cxx $flags_text -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
    fi' <"$out/sources"
objects=()
while read -r src; do objects+=("$out/obj/${src//\//_}.o"); done <"$out/sources"
"$cxx" "${flags[@]}" -fsanitize=fuzzer fuzz/uci_fuzz.cpp "${objects[@]}" -o "$out/uci_fuzz"

# New inputs go to the build's own corpus; the committed seeds are only read.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/uci_fuzz" "$out/corpus" fuzz/corpus -dict=fuzz/uci.dict -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/findings/" 2>"$out/fuzz.log" || {
    status=$?
    tail -n 60 "$out/fuzz.log" >&2
    echo "fuzz: finding after $(grep -c '^#' "$out/fuzz.log" || true) log lines; inputs in $out/findings/" >&2
    exit "$status"
}
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$out/fuzz.log" || true
echo "fuzz: no finding in $seconds s"
