#!/usr/bin/env bash
# Builds the same commit twice, in two scratch directories one after the other, and fails unless the two
# give the same Linux engine, Debian package, three Windows programs and Windows archive, byte for byte,
# and the engine's banner shows the commit's date; and that a tree without git history is dated by its
# changelog. Only the engines are built (no tests, no bench).
# The commit is HEAD (each build in a worktree of its own); in a tree without git history the tree's
# files are copied instead, and the date is the changelog's (see cmake/source_date_epoch.cmake).
# Usage: tools/check_reproducible.sh   (JOBS=N for the builds; the number of processors by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The date must come from the tree, not from the environment of the test command.
unset SOURCE_DATE_EPOCH
scratch=$(mktemp -d)
git_tree=
git rev-parse --verify -q HEAD >/dev/null 2>&1 && [[ $(git rev-parse --show-toplevel) == "$root" ]] && git_tree=1
cleanup() {
    if [[ -n $git_tree ]]; then
        for tree in a b; do git worktree remove --force "$scratch/$tree" >/dev/null 2>&1 || true; done
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "check_reproducible: $*" >&2
    exit 1
}

outputs=(build/release/zephalin build/windows-x64/zephalin-x64.exe build/windows-w32/zephalin-w32.exe
         build/windows-w32-nosse2/zephalin-w32-nosse2.exe)
build() {
    local tree=$scratch/$1
    if [[ -n $git_tree ]]; then
        git worktree add --detach "$tree" HEAD >/dev/null 2>&1 || fail "no worktree of HEAD in $tree"
    else
        mkdir "$tree"
        tar --exclude=./build --exclude=./tools/match/node_modules -cf - . | tar -C "$tree" -xf -
    fi
    (
        cd "$tree"
        cmake --preset release -DZEPHALIN_TESTS=OFF >/dev/null
        cmake --build --preset release -j "$jobs" --target zephalin zephalin_man_page >/dev/null
        (cd build/release && cpack -G DEB >/dev/null 2>&1)
        # The archive builds the Windows programs, without their tests.
        for preset in windows-x64 windows-w32 windows-w32-nosse2; do
            cmake --preset "$preset" -DZEPHALIN_TESTS=OFF >/dev/null
        done
        JOBS=$jobs bash tools/windows_archive.sh >/dev/null
        sha256sum "${outputs[@]}" build/release/zephalin_*.deb build/zephalin-*-windows.zip
    ) >"$scratch/$1.sums" || fail "the build in $tree failed"
}
build a
build b
echo "first build ($scratch/a):"
sed 's/^/  /' "$scratch/a.sums"
echo "second build ($scratch/b):"
sed 's/^/  /' "$scratch/b.sums"
diff=$(diff "$scratch/a.sums" "$scratch/b.sums") || fail "the two builds differ:"$'\n'"$diff"

epoch=$(cd "$scratch/a" && cmake -P cmake/source_date_epoch.cmake)
date=$(LC_ALL=C TZ=UTC date -d "@$epoch" '+%b %d %Y %H:%M:%S')
banner=$(printf 'quit\n' | "$scratch/a/build/release/zephalin" | sed -n 2p)
[[ $banner == "$date" ]] || fail "the banner's date is '$banner', not the source's '$date'"

# A tree without git history takes the date of the changelog's latest entry.
mkdir "$scratch/no-git"
cp -r cmake packaging "$scratch/no-git/"
changelog_date=$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n 1)
[[ $(cmake -P "$scratch/no-git/cmake/source_date_epoch.cmake") == "$(date -u -d "$changelog_date" +%s)" ]] ||
    fail "a tree without git history does not take the changelog's date ($changelog_date)"
echo "check_reproducible: the two builds are the same, byte for byte; the banner's date is $date"
echo "check_reproducible: without git history the date is the changelog's, $changelog_date"
