#!/usr/bin/env bash
# Fails on any instruction of the program that works on an MMX (%mm) or SSE (%xmm) register: the program
# is meant for processors without them.
# Usage: check_no_sse.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
listing=$("$objdump" -d --no-show-raw-insn "$program")
[[ $(grep -c '^[[:space:]]*[0-9a-f]\+:' <<<"$listing") -gt 1000 ]] || { echo "no disassembly of $program" >&2; exit 1; }
if found=$(grep -E '%[xy]?mm[0-9]' <<<"$listing"); then
    echo "$(wc -l <<<"$found") instructions on MMX or SSE registers in $(basename "$program"), for example:" >&2
    head -20 <<<"$found" >&2
    exit 1
fi
echo "$(basename "$program"): no instruction on an MMX or SSE register"
