#!/usr/bin/env bash
# Runs the benchmark at its default depth and fails unless it searched exactly the pinned number of nodes
# in tools/bench/signature.txt, the engine's bench signature. A change meant only for speed keeps that
# number; a change to the search or the evaluation updates the file in the same commit.
# Usage: tools/bench_signature.sh BENCH-COMMAND...
#   e.g. tools/bench_signature.sh build/release/zephalin-bench
#        tools/bench_signature.sh wine build/windows-x64/zephalin-bench.exe
# The words given are the command; "bench" is appended to them.
set -euo pipefail
if (($# == 0)); then
    echo "usage: tools/bench_signature.sh BENCH-COMMAND..." >&2
    exit 2
fi
file="$(dirname "$0")/bench/signature.txt"
pinned=$(tr -d ' \r\n' <"$file")
if [[ ! $pinned =~ ^[0-9]+$ ]]; then
    echo "bench signature: $file does not hold a node total" >&2
    exit 2
fi
# A Windows bench under Wine ends its lines with CR LF.
if ! output=$("$@" bench); then
    echo "bench signature: the bench command failed: $* bench" >&2
    exit 1
fi
output=$(tr -d '\r' <<<"$output")
printf '%s\n' "$output"
nodes=$(sed -nE 's/^bench: nodes ([0-9]+) time .*/\1/p' <<<"$output")
if [[ -z $nodes ]]; then
    echo "bench signature: the bench printed no node total (pinned: $pinned nodes)" >&2
    exit 1
fi
if [[ $nodes != "$pinned" ]]; then
    echo "bench signature: the bench searched $nodes nodes, the pinned signature is $pinned nodes" >&2
    exit 1
fi
echo "bench signature: $nodes nodes, as pinned"
