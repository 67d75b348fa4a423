#!/usr/bin/env bash
# The proof beyond the unit tests: what it needs from Debian and npm, the bounded fuzz run, and the
# speed set beside Ethereal's. The match and bench-signature CTests (labels match, bench) run with the
# rest of the tests in tools/run_tests.sh once `install` has been done.
# Usage: tools/run_proof.sh install | fuzz [SECONDS] | speed | all
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH=$PATH:/usr/games

install() {
    local missing=()
    # The unit and end-to-end tests of the Linux builds; without it their configure leaves them out.
    [[ -f /usr/include/gtest/gtest.h ]] || missing+=(libgtest-dev)
    command -v ethereal-chess >/dev/null || missing+=(ethereal-chess)
    command -v clang++ >/dev/null || missing+=(clang)
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
    # The package test: cpack's dependency list, the manual page's formatter and Debian's package checker.
    command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
    command -v groff >/dev/null || missing+=(groff-base)
    command -v lintian >/dev/null || missing+=(lintian)
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
        missing+=(libclang-rt-14-dev)
    # The Windows programs: the mingw-w64 cross compilers (win32 thread model), googletest's sources for
    # their unit tests, and Wine to run them, the 32-bit Wine from the i386 architecture.
    command -v x86_64-w64-mingw32-g++-win32 >/dev/null || missing+=(g++-mingw-w64-x86-64-win32)
    command -v i686-w64-mingw32-g++-win32 >/dev/null || missing+=(g++-mingw-w64-i686-win32)
    [[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=(googletest)
    command -v python3 >/dev/null || missing+=(python3) # the console test types into a pseudo-terminal
    # The Windows archive is packed and unpacked with zip; the reproducibility check builds a commit twice
    # from its git history.
    command -v zip >/dev/null || missing+=(zip)
    command -v unzip >/dev/null || missing+=(unzip)
    command -v git >/dev/null || missing+=(git)
    dpkg -s wine64 >/dev/null 2>&1 || missing+=(wine wine64)
    local i386=()
    dpkg -s wine32:i386 >/dev/null 2>&1 || { missing+=(wine32:i386); i386=(i386); }
    if ((${#missing[@]})); then
        local sudo=()
        [[ $(id -u) -eq 0 ]] || sudo=(sudo)
        if ((${#i386[@]})) && ! dpkg --print-foreign-architectures | grep -qx i386; then
            "${sudo[@]}" dpkg --add-architecture i386
        fi
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    (cd tools/match && npm ci --no-audit --no-fund --silent)
}

fuzz() { bash fuzz/run.sh "${1:-60}"; }

speed() {
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target zephalin-bench >/dev/null
    bash tools/bench_ratio.sh build/release/zephalin-bench
}

case ${1:-all} in
install) install ;;
fuzz) fuzz "${2:-60}" ;;
speed) speed ;;
all)
    install
    fuzz 60
    speed
    ;;
*)
    echo "usage: tools/run_proof.sh install | fuzz [SECONDS] | speed | all" >&2
    exit 2
    ;;
esac
