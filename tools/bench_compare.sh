#!/usr/bin/env bash
# Builds the bench of a given commit and of the working tree, runs the two alternately RUNS times each (5
# by default) and prints the ratio of their median speeds: working tree / commit. Both must search the
# same number of nodes, or the speeds compare different searches and the script fails.
# Usage: [PRESET=P] [CORES="A B"] tools/bench_compare.sh COMMIT [RUNS]
# PRESET is the build to compare: release (the default), or one of the Windows programs (windows-x64,
# windows-w32, windows-w32-nosse2), whose benches then run under Wine. With CORES the two benches of a
# round run at the same time, each on one of the two cores, and change cores every round: a machine whose
# speed drifts from minute to minute then slows both alike; give an even RUNS, so that each bench runs as
# often on either core. The commit's bench is built once in a
# temporary worktree and kept in build/bench-compare/.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 1)); then
    echo "usage: [PRESET=P] [CORES=\"A B\"] tools/bench_compare.sh COMMIT [RUNS]" >&2
    exit 2
fi
sha=$(git rev-parse --verify "$1^{commit}")
runs=${2:-5}
jobs=${JOBS:-4}
preset=${PRESET:-release}
read -r -a cores <<<"${CORES:-}"
if ((${#cores[@]} != 0 && ${#cores[@]} != 2)); then
    echo "bench_compare: CORES names two cores, as in CORES=\"2 3\"" >&2
    exit 2
fi
case $preset in
release) exe= runner=() ;;
windows-x64 | windows-w32 | windows-w32-nosse2) exe=.exe runner=(bash tools/wine/run.sh) ;;
*)
    echo "bench_compare: PRESET is release, windows-x64, windows-w32 or windows-w32-nosse2" >&2
    exit 2
    ;;
esac
# The release benches keep the name they always had here.
tag=${sha:0:12}
[[ $preset == release ]] || tag=$preset-$tag
old_bench=build/bench-compare/zephalin-bench-$tag$exe

# The runs' figures, and the commit's worktree while its bench is built.
out=$(mktemp -d) tmp=
cleanup() {
    rm -rf "$out"
    [[ -z $tmp ]] || { git worktree remove --force "$tmp/src" >/dev/null 2>&1 || true; rm -rf "$tmp"; }
}
trap cleanup EXIT

if [[ ! -x $old_bench ]]; then
    tmp=$(mktemp -d)
    git worktree add --detach "$tmp/src" "$sha" >/dev/null 2>&1
    if [[ $preset == release ]]; then
        cmake -S "$tmp/src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" \
            -DZEPHALIN_TESTS=OFF >/dev/null
    else
        (cd "$tmp/src" && cmake --preset "$preset" -B "$tmp/build" -DZEPHALIN_TESTS=OFF >/dev/null)
    fi
    cmake --build "$tmp/build" -j "$jobs" --target zephalin-bench >/dev/null
    mkdir -p build/bench-compare
    cp "$tmp/build/zephalin-bench$exe" "$old_bench"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target zephalin-bench >/dev/null
new_bench=build/$preset/zephalin-bench$exe

# Writes "NODES NPS" from one bench run to FILE, on CORE when one is given. Under Wine each core has a
# prefix of its own, so that two benches running at the same time share no Wine state.
run() {
    local pin=()
    [[ -z $3 ]] || pin=(taskset -c "$3")
    [[ -z $3 || -z $exe ]] || export WINEPREFIX=$PWD/build/wine-core-$3
    "${pin[@]}" "${runner[@]}" "$1" bench | tr -d '\r' |
        sed -nE 's/^bench: nodes ([0-9]+) time [0-9]+ nps ([0-9]+)$/\1 \2/p' >"$2"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

old_nps=() new_nps=() ratios=()
for ((i = 1; i <= runs; ++i)); do
    if ((${#cores[@]} == 2)); then
        run "$old_bench" "$out/old" "${cores[i % 2]}" &
        run "$new_bench" "$out/new" "${cores[(i + 1) % 2]}" &
        wait
    else
        run "$old_bench" "$out/old" ""
        run "$new_bench" "$out/new" ""
    fi
    read -r old_nodes nps <"$out/old"
    old_nps+=("$nps")
    read -r new_nodes nps <"$out/new"
    new_nps+=("$nps")
    ratios+=("$(awk -v a="${new_nps[-1]}" -v b="${old_nps[-1]}" 'BEGIN { printf "%.4f", a / b }')")
    echo "run $i: ${sha:0:7} nodes $old_nodes nps ${old_nps[-1]}   working tree nodes $new_nodes nps ${new_nps[-1]}"
    if [[ $old_nodes != "$new_nodes" ]]; then
        echo "bench_compare: the two benches search different trees ($old_nodes and $new_nodes nodes)" >&2
        exit 1
    fi
done
old_median=$(median "${old_nps[@]}")
new_median=$(median "${new_nps[@]}")
echo "median nps: ${sha:0:7} $old_median, working tree $new_median"
# Each round's ratio, averaged geometrically: over an even number of rounds the two cores' difference
# cancels out.
echo "geometric mean of the runs' ratios: $(printf '%s\n' "${ratios[@]}" | awk '{ s += log($1) } END { printf "%.4f", exp(s / NR) }')"
awk -v a="$new_median" -v b="$old_median" 'BEGIN { printf "speed ratio working tree / %s: %.3f\n", "'"${sha:0:7}"'", a / b }'
