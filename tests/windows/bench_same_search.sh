#!/usr/bin/env bash
# The Windows program searches as the Linux one does: the bench gives the same nodes, best move and
# score for every position, and the same node total (the bench signature).
# Usage: bench_same_search.sh LINUX_BENCH WINDOWS_BENCH.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$1
windows=$2
# Everything but the times, which depend on the machine.
search_of() { sed -E 's/ time +[0-9]+//; s/ nps [0-9]+//' | tr -d '\r'; }
expected=$("$linux" bench | search_of)
actual=$("$here/../../tools/wine/run.sh" "$windows" bench | search_of)
if [[ $expected != "$actual" ]]; then
    echo "$(basename "$windows") searches differently from the Linux build:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "$(basename "$windows"): $(tail -1 <<<"$actual"), as on Linux"
