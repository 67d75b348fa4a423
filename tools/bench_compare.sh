#!/usr/bin/env bash
# Builds the bench of a given commit and of the working tree, runs the two alternately RUNS times each (5
# by default) and prints the ratio of their median speeds: working tree / commit. Both must search the
# same number of nodes, or the speeds compare different searches and the script fails.
# Usage: tools/bench_compare.sh COMMIT [RUNS]
# The commit's bench is built once in a temporary worktree and kept in build/bench-compare/.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 1)); then
    echo "usage: tools/bench_compare.sh COMMIT [RUNS]" >&2
    exit 2
fi
sha=$(git rev-parse --verify "$1^{commit}")
runs=${2:-5}
jobs=${JOBS:-4}
old_bench=build/bench-compare/zephalin-bench-${sha:0:12}

if [[ ! -x $old_bench ]]; then
    tmp=$(mktemp -d)
    trap 'git worktree remove --force "$tmp/src" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
    git worktree add --detach "$tmp/src" "$sha" >/dev/null 2>&1
    cmake -S "$tmp/src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" \
        -DZEPHALIN_TESTS=OFF >/dev/null
    cmake --build "$tmp/build" -j "$jobs" --target zephalin-bench >/dev/null
    mkdir -p build/bench-compare
    cp "$tmp/build/zephalin-bench" "$old_bench"
fi
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target zephalin-bench >/dev/null
new_bench=build/release/zephalin-bench

# Prints "NODES NPS" from one bench run.
run() { "$1" bench | sed -nE 's/^bench: nodes ([0-9]+) time [0-9]+ nps ([0-9]+)$/\1 \2/p'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

old_nps=() new_nps=()
for ((i = 1; i <= runs; ++i)); do
    read -r old_nodes nps < <(run "$old_bench")
    old_nps+=("$nps")
    read -r new_nodes nps < <(run "$new_bench")
    new_nps+=("$nps")
    echo "run $i: ${sha:0:7} nodes $old_nodes nps ${old_nps[-1]}   working tree nodes $new_nodes nps ${new_nps[-1]}"
    if [[ $old_nodes != "$new_nodes" ]]; then
        echo "bench_compare: the two benches search different trees ($old_nodes and $new_nodes nodes)" >&2
        exit 1
    fi
done
old_median=$(median "${old_nps[@]}")
new_median=$(median "${new_nps[@]}")
echo "median nps: ${sha:0:7} $old_median, working tree $new_median"
awk -v a="$new_median" -v b="$old_median" 'BEGIN { printf "speed ratio working tree / %s: %.3f\n", "'"${sha:0:7}"'", a / b }'
