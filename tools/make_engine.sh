#!/bin/sh
# The recipe of the makefile at the root: builds the release engine with the compiler CXX through the
# release preset (the tests left out, so GoogleTest need not be installed), in a build folder of that
# compiler's own (build/make-COMPILER), and puts it at EXE, a path from the folder make runs in. The program
# is copied beside EXE under a temporary name and then renamed, so that EXE is never a partial program: a
# failed build leaves whatever was there before.
set -eu
fail() {
    echo "make: $*" >&2
    exit 2
}
exe=${EXE-zephalin}
cxx=${CXX:-g++}
[ -n "$exe" ] || fail "EXE is empty: name the program to build, as in EXE=zephalin"
case $exe in
*/) fail "EXE=$exe names a folder, not a program" ;;
esac
dir=$(dirname -- "$exe")
name=$(basename -- "$exe")
[ -d "$dir" ] || fail "EXE=$exe: there is no folder $dir to put the program in"
[ ! -d "$exe" ] || fail "EXE=$exe is a folder, not a program"
[ -w "$dir" ] || fail "EXE=$exe: the folder $dir cannot be written"
dir=$(cd -- "$dir" && pwd)
command -v "$cxx" >/dev/null 2>&1 || fail "CXX=$cxx: no such compiler"
command -v cmake >/dev/null 2>&1 || fail "no cmake: the build needs CMake 3.25 or later (apt-get install cmake)"

cd "$(dirname -- "$0")/.."
build=build/make-$(printf '%s' "$cxx" | tr -c 'A-Za-z0-9.+-' _)
# A fresh cache each time (the object files are kept): when CMake finds that the compiler in a cache has
# changed (the same name found elsewhere on the PATH) it throws the cache away and configures without the
# preset's settings, a build without -O3 and with the tests.
rm -f "$build/CMakeCache.txt"
cmake --preset release -B "$build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER="$cxx" -DZEPHALIN_TESTS=OFF >/dev/null
cmake --build "$build" --target zephalin

tmp=$(mktemp "$dir/.$name.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
cp -- "$build/zephalin" "$tmp"
chmod 755 "$tmp"
mv -f -- "$tmp" "$dir/$name"
trap - EXIT
echo "make: built $dir/$name with $cxx"
