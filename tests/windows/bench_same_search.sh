#!/usr/bin/env bash
# The Windows program searches as the Linux one does: its bench (under Wine) searches the pinned bench
# signature, and every position gives the same nodes, best move and score as the Linux build's bench.
# Usage: bench_same_search.sh LINUX_BENCH WINDOWS_BENCH.exe
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$1
windows=$2
# The per-position lines and the total without their times, which depend on the machine.
search_of() { tr -d '\r' | grep -E '^(position|bench:)' | sed -E 's/ time +[0-9]+//; s/ nps [0-9]+//'; }
windows_output=$(bash "$root/tools/bench_signature.sh" "$root/tools/wine/run.sh" "$windows")
expected=$("$linux" bench | search_of)
actual=$(search_of <<<"$windows_output")
if [[ $expected != "$actual" ]]; then
    echo "$(basename "$windows") searches differently from the Linux build:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "$(basename "$windows"): $(tail -1 <<<"$actual") as pinned, every position as on Linux"
