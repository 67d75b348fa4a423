#!/usr/bin/env bash
# Builds the Windows archive (tools/windows_archive.sh), unpacks it and checks it: it holds one folder
# with the three programs, COPYING and README.txt and nothing else; README.txt has Windows line endings
# and names every option the programs offer; COPYING is the licence's text; and each program, run from
# the unpacked folder under Wine, answers uci with its name and uciok and a short search with a bestmove.
# Usage: tools/check_windows_archive.sh
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "check_windows_archive: $*" >&2
    exit 1
}
bash tools/windows_archive.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x64/CMakeCache.txt)
name=zephalin-$version-windows
archive=build/$name.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unzip -l "$archive"
unzip -q "$archive" -d "$work"
listing=$(cd "$work" && find . -mindepth 1 | LC_ALL=C sort)
expected=$(printf './%s\n' "$name" "$name/COPYING" "$name/README.txt" "$name/zephalin-w32-nosse2.exe" \
    "$name/zephalin-w32.exe" "$name/zephalin-x64.exe")
[[ $listing == "$expected" ]] || fail "the archive holds"$'\n'"$listing"$'\n'"instead of"$'\n'"$expected"
dir=$work/$name
cmp -s "$dir/COPYING" COPYING || fail "COPYING is not the licence's text"
readme=$dir/README.txt
# Every line ends in CR LF, the last one too (a substitution drops the final LF: nothing may be left).
! grep -q -v $'\r$' "$readme" && [[ -z $(tail -c 1 "$readme") ]] ||
    fail "README.txt has lines without Windows line endings"
grep -q "^Zephalin $version for Windows"$'\r$' "$readme" || fail "README.txt does not name version $version"

declare -A variant=([zephalin-x64.exe]="x64" [zephalin-w32.exe]="w32" [zephalin-w32-nosse2.exe]="w32 no SSE2")
# Runs a program from the archive, sends the commands and reads its answers up to its bestmove, then
# quits it: the input stays open until then, since its end would end the search before its answer.
session() {
    local line
    coproc ENGINE { exec timeout 120 bash tools/wine/run.sh "$1"; }
    printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 6\n' >&"${ENGINE[1]}"
    while IFS= read -r -t 120 line <&"${ENGINE[0]}"; do
        line=${line%$'\r'}
        printf '%s\n' "$line"
        [[ $line != bestmove* ]] || break
    done
    printf 'quit\n' >&"${ENGINE[1]}"
    wait "$ENGINE_PID"
}
for program in zephalin-x64.exe zephalin-w32.exe zephalin-w32-nosse2.exe; do
    out=$(session "$dir/$program") || fail "$program failed under Wine"$'\n'"$out"
    grep -qx "id name Zephalin $version ${variant[$program]}" <<<"$out" || fail "$program: no id name line"$'\n'"$out"
    grep -qx uciok <<<"$out" || fail "$program: no uciok"
    grep -q '^bestmove [a-h][1-8][a-h][1-8]' <<<"$out" || fail "$program: no bestmove after go depth 6"$'\n'"$out"
    while read -r option; do
        grep -q "^$option " "$readme" || fail "README.txt does not describe the option $option"
    done < <(sed -n 's/^option name \(.*\) type .*/\1/p' <<<"$out")
    echo "check_windows_archive: $program from the archive answers uci and searches"
done
echo "check_windows_archive: $archive holds the three programs, README.txt and COPYING"
