#!/usr/bin/env bash
# Builds the three Windows programs (the presets windows-x64, windows-w32 and windows-w32-nosse2, the
# engine alone) and packs them, with a short text for Windows users (packaging/windows-readme.txt, with
# Windows line endings) and COPYING, into build/zephalin-VERSION-windows.zip, in one folder
# zephalin-VERSION-windows. Reproducible: every entry is dated the source's date (SOURCE_DATE_EPOCH or the
# last commit's; cmake/source_date_epoch.cmake) in UTC, has a fixed mode and no extra attributes, and the
# entries are in sorted order.
# Usage: tools/windows_archive.sh   (JOBS=N for the builds; the number of processors by default)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
command -v zip >/dev/null || { echo "windows_archive: zip is missing (apt-get install -y zip)" >&2; exit 2; }

programs=()
for preset in windows-x64 windows-w32 windows-w32-nosse2; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs" --target zephalin >/dev/null
    programs+=("build/$preset/zephalin-${preset#windows-}.exe")
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x64/CMakeCache.txt)
epoch=$(cmake -P cmake/source_date_epoch.cmake)

name=zephalin-$version-windows
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "${programs[@]}" COPYING "$stage/$name/"
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows-readme.txt >"$stage/$name/README.txt"
chmod 755 "$stage/$name" "$stage/$name"/*.exe
chmod 644 "$stage/$name/COPYING" "$stage/$name/README.txt"
TZ=UTC touch -h -d "@$epoch" "$stage/$name" "$stage/$name"/*

archive=$PWD/build/$name.zip
rm -f "$archive"
(cd "$stage" && LC_ALL=C find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$archive")
echo "windows_archive: $archive"
