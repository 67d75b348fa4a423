#!/usr/bin/env bash
# Fails on any instruction of the program that works on an MMX (%mm) or SSE (%xmm) register: the program
# is meant for processors without them.
# Usage: check_no_sse.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
# The linker puts some tables in the code section (the exception tables, the constructor and destructor
# lists); their bytes are data, and may happen to read as an SSE instruction, so their blocks are left out.
listing=$("$objdump" -d --no-show-raw-insn "$program" | awk '
    /^[0-9a-f]+ <.*>:$/ { data = ($2 ~ /^<(\.gcc_except_table|\.ctors|\.dtors|__CTOR_LIST__|__DTOR_LIST__)/) }
    !data')
[[ $(grep -c '^[[:space:]]*[0-9a-f]\+:' <<<"$listing") -gt 1000 ]] || { echo "no disassembly of $program" >&2; exit 1; }
if found=$(grep -E '%[xy]?mm[0-9]' <<<"$listing"); then
    echo "$(wc -l <<<"$found") instructions on MMX or SSE registers in $(basename "$program"), for example:" >&2
    head -20 <<<"$found" >&2
    exit 1
fi
echo "$(basename "$program"): no instruction on an MMX or SSE register"
