#!/usr/bin/env bash
# Builds the Debian package in a release build directory and checks it: its name and fields, that it
# holds the engine in /usr/games, its manual page in section 6, its changelog, copyright file and lintian
# overrides and nothing else, that lintian reports no error and no warning but those the overrides name,
# that the changelog's version is the package's, that the packaged engine answers uci, and that the
# manual page formats without warnings and describes every option the engine offers.
# Usage: tools/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: tools/check_package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check_package: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/zephalin_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
[[ -f $deb ]] || fail "no $deb"

dpkg-deb --contents "$deb" | tee "$work/contents"
files=$(awk '$1 !~ /^d/ {print $NF}' "$work/contents")
expected=$'./usr/games/zephalin\n./usr/share/doc/zephalin/changelog.gz\n./usr/share/doc/zephalin/copyright'
expected+=$'\n./usr/share/lintian/overrides/zephalin\n./usr/share/man/man6/zephalin.6.gz'
[[ $files == "$expected" ]] || fail "the package holds"$'\n'"$files"$'\n'"instead of"$'\n'"$expected"
grep -q '^-rwxr-xr-x root/root .* \./usr/games/zephalin$' "$work/contents" || fail "the engine is not an executable of root"
for field in Package:zephalin "Version:$version" "Architecture:$arch" Section:games; do
    [[ $(dpkg-deb --field "$deb" "${field%%:*}") == "${field#*:}" ]] || fail "field ${field%%:*} is not ${field#*:}"
done

# Lintian's own summary goes to the log; an error or a warning not overridden makes it fail.
command -v lintian >/dev/null || fail "lintian is missing (bash tools/run_proof.sh install)"
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(grep -v '^running with root' "$work/lintian")"
echo "check_package: lintian reports no error and no warning but the overridden ones"

dpkg-deb -x "$deb" "$work/root"
changelog=$(gzip -dc "$work/root/usr/share/doc/zephalin/changelog.gz" | head -n 1)
[[ $changelog == "zephalin ($version) "* ]] || fail "the changelog's latest entry is not version $version: $changelog"
printf 'uci\nquit\n' | "$work/root/usr/games/zephalin" >"$work/uci" || fail "the packaged engine failed"
grep -q "^id name Zephalin $version " "$work/uci" || fail "the packaged engine is not Zephalin $version"
grep -q '^uciok$' "$work/uci" || fail "the packaged engine gave no uciok"

man="$work/zephalin.6"
gzip -dc "$work/root/usr/share/man/man6/zephalin.6.gz" >"$man"
warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "the manual page has warnings: $warnings"
grep -q '^zephalin \\- ' "$man" || fail "the manual page has no NAME line"
while read -r option; do
    grep -q "^\.B $option \\\\fR(" "$man" || fail "the manual page does not describe the option $option"
done < <(sed -n 's/^option name \(.*\) type .*/\1/p' "$work/uci")
echo "check_package: $(basename "$deb") holds the engine, its manual page, changelog and copyright"
