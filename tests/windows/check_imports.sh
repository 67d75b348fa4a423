#!/usr/bin/env bash
# Fails unless every program given imports nothing but Windows system DLLs (no C++, GCC or thread runtime).
# Usage: check_imports.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
    dlls=$("$objdump" -p "$program" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
    echo "$(basename "$program"): $(echo $dlls)"
    while read -r dll; do
        case ${dll,,} in
        kernel32.dll | msvcrt.dll | winmm.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
        api-ms-win-*) ;;
        *)
            echo "$(basename "$program") imports $dll, which is not a system DLL" >&2
            status=1
            ;;
        esac
    done <<<"$dlls"
done
exit $status
