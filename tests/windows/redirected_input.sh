#!/usr/bin/env bash
# Standard input redirected from a file or from the null device behaves as on Linux: the commands of a
# file are answered, a search reads on through the file while it runs, and the end of input ends the
# engine with status 0.
# Usage: redirected_input.sh PROGRAM.exe
set -euo pipefail
run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine/run.sh"
program=$1
commands=$(mktemp)
trap 'rm -f "$commands"' EXIT
printf 'uci\r\nisready\nposition startpos moves e2e4\ngo depth 4\nisready\n' >"$commands"
output=$(timeout 60 "$run" "$program" <"$commands" | tr -d '\r')
status=0
grep -qx uciok <<<"$output" || { echo "no uciok from a file" >&2; status=1; }
[[ $(grep -cx readyok <<<"$output") -eq 2 ]] || { echo "not two readyok from a file" >&2; status=1; }
output=$(timeout 60 "$run" "$program" </dev/null | tr -d '\r')
[[ $(grep -c . <<<"$output") -eq 4 ]] || { echo "more than the banner from the null device:" >&2; echo "$output" >&2; status=1; }
[[ $status -ne 0 ]] || echo "$(basename "$program"): a file and the null device are read as on Linux"
exit $status
