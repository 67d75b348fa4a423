#!/usr/bin/env bash
# Runs the benchmark twice and fails unless both runs searched the same number of nodes: the node total
# is the engine's bench signature and may depend on nothing but the code.
# Usage: tools/bench_signature.sh BENCH [DEPTH]
set -euo pipefail
bench=$1
depth=${2:-}
total() { "$bench" bench $depth | tee /dev/stderr | sed -nE 's/^bench: nodes ([0-9]+) time .*/\1/p'; }
first=$(total)
second=$(total)
if [[ -z $first || $first -eq 0 ]]; then
    echo "bench signature: no node total" >&2
    exit 1
fi
if [[ $first != "$second" ]]; then
    echo "bench signature differs between runs: $first and $second nodes" >&2
    exit 1
fi
echo "bench signature: $first nodes"
