#!/usr/bin/env bash
# The makefile at the root as testing frameworks use it, in a fresh copy of the tree (the files git tracks
# or would track, no build folder): make -j EXE=NAME CXX=COMPILER with g++ and with clang++ must each leave
# the program NAME there, whose bench gives the pinned signature (tools/bench_signature.sh, which reads
# tools/bench/signature.txt), the g++ one the release preset's engine byte for byte; plain make builds
# zephalin with g++; EXE may be a path in another folder, spaces and all; and a make that cannot build (EXE
# in a folder that does not exist, a compiler that fails) must fail and leave nothing under the name but
# what was there before.
# Usage: tools/check_makefile.sh   (JOBS=N for the builds; the number of processors by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "check_makefile: $*" >&2
    exit 1
}

tree=$scratch/tree
mkdir "$tree"
if git rev-parse --verify -q HEAD >/dev/null 2>&1 && [[ $(git rev-parse --show-toplevel) == "$root" ]]; then
    # The working tree's files, changes included; a file deleted but not yet committed is left out.
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -C "$tree" -xf -
else
    tar --exclude=./build --exclude=./tools/match/node_modules -cf - . | tar -C "$tree" -xf -
fi
# The variables a client sets are on the command line, not in the environment.
in_tree() { (cd "$tree" && env -u CXX -u EXE "$@"); }

for cxx in g++ clang++; do
    in_tree make -j"$jobs" EXE="zephalin-$cxx" CXX="$cxx" >"$scratch/make-$cxx.log" 2>&1 ||
        { cat "$scratch/make-$cxx.log"; fail "make EXE=zephalin-$cxx CXX=$cxx failed"; }
    [[ -x $tree/zephalin-$cxx ]] || fail "make EXE=zephalin-$cxx CXX=$cxx left no program zephalin-$cxx"
    bash "$tree/tools/bench_signature.sh" "$tree/zephalin-$cxx" | tail -n 1 | sed "s/^/zephalin-$cxx: /"
done

# The makefile's build is the project's: its g++ program is the release preset's engine, byte for byte.
in_tree cmake --preset release -DZEPHALIN_TESTS=OFF >/dev/null
in_tree cmake --build --preset release -j "$jobs" --target zephalin >/dev/null
cmp -s "$tree/zephalin-g++" "$tree/build/release/zephalin" ||
    fail "make with g++ built another program than the release preset (cmake --preset release)"

in_tree make -j"$jobs" >/dev/null 2>&1 || fail "plain make failed"
cmp -s "$tree/zephalin" "$tree/zephalin-g++" || fail "plain make did not build zephalin with g++"
mkdir "$scratch/out dir"
in_tree make -j"$jobs" EXE="$scratch/out dir/my engine" >/dev/null 2>&1 || fail "make EXE='.../out dir/my engine' failed"
cmp -s "$scratch/out dir/my engine" "$tree/zephalin-g++" || fail "make EXE='.../out dir/my engine' built no engine there"

# What a make that cannot build leaves: its reason, and the name as it was.
if in_tree make EXE="$scratch/missing/zephalin" >/dev/null 2>"$scratch/err"; then
    fail "make EXE in a folder that does not exist succeeded"
fi
grep -q "no folder" "$scratch/err" || { cat "$scratch/err"; fail "make EXE in a missing folder did not say why"; }
[[ ! -e $scratch/missing ]] || fail "make EXE in a missing folder made it"
echo "an earlier build" >"$tree/kept"
if in_tree make EXE=kept CXX=false >/dev/null 2>&1; then fail "make with a failing compiler succeeded"; fi
[[ $(cat "$tree/kept") == "an earlier build" ]] || fail "make with a failing compiler replaced kept"
leftovers=$(find "$tree" "$scratch/out dir" -maxdepth 1 -type f \( -name '.zephalin*.*' -o -name '.kept.*' -o -name '.my engine.*' \))
[[ -z $leftovers ]] || fail "temporary programs left behind: $leftovers"
echo "check_makefile: the g++ and clang++ programs give the signature, the g++ one is the release preset's;"
echo "check_makefile: plain make, a path with spaces and the refusals as expected"
