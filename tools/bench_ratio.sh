#!/usr/bin/env bash
# Runs Zephalin's benchmark and Ethereal's one after the other on this machine and prints the ratio of
# their speeds (nodes per second). Usage: tools/bench_ratio.sh [BENCH] [DEPTH]
# BENCH defaults to build/release/tools/bench's zephalin-bench; DEPTH to the bench's own default.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release/zephalin-bench}
depth=${2:-}
ethereal=$(command -v ethereal-chess || echo /usr/games/ethereal-chess)
if [[ ! -x $bench ]]; then
    echo "bench_ratio: $bench not built (cmake --preset release && cmake --build --preset release)" >&2
    exit 2
fi
if [[ ! -x $ethereal ]]; then
    echo "bench_ratio: ethereal-chess not installed (apt-get install -y ethereal-chess)" >&2
    exit 2
fi
ours=$("$bench" bench $depth | grep "^bench: nodes" | tail -n 1)
theirs=$("$ethereal" bench 2>&1 | grep -E '^NPS *:' | tail -n 1)
ours_nps=$(sed -nE 's/^bench: nodes [0-9]+ time [0-9]+ nps ([0-9]+)$/\1/p' <<<"$ours")
theirs_nps=$(sed -nE 's/^NPS *: *([0-9]+).*/\1/p' <<<"$theirs")
if [[ -z $ours_nps || -z $theirs_nps || $theirs_nps -eq 0 ]]; then
    echo "bench_ratio: could not read the speeds: '$ours' / '$theirs'" >&2
    exit 1
fi
echo "$ours"
echo "ethereal-chess bench: nps $theirs_nps"
awk -v a="$ours_nps" -v b="$theirs_nps" 'BEGIN { printf "nps ratio zephalin / ethereal-chess: %.2f\n", a / b }'
