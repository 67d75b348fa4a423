#!/usr/bin/env bash
# Runs a Windows program under Wine in the repository's own prefix (build/wine unless WINEPREFIX says
# otherwise), making the prefix on first use. A prefix made before the 32-bit Wine was installed cannot
# run 32-bit programs, so the prefix lives in the build tree and goes with it.
# Usage: tools/wine/run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: the engine and its tests are console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
PATH=$PATH:/usr/lib/wine
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [[ -f $WINEPREFIX/system.reg ]] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
