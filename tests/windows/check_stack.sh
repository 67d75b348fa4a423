#!/usr/bin/env bash
# The program's main-thread stack holds a search at the ply bound: the ply bound times the largest frame
# of any search routine (from the compiler's frame sizes), twice over for what the evaluation, the move
# generators and an abort unwinding through every frame add, plus 256 KB for the shell below the root.
# Usage: check_stack.sh OBJDUMP PROGRAM.exe SEARCH_OBJECT_DIR CONVENTIONS_HEADER
set -euo pipefail
objdump=$1
program=$2
frames=$3
header=$4
reserve=$(( 16#$("$objdump" -p "$program" | sed -nE 's/^SizeOfStackReserve\s+([0-9a-fA-F]+)$/\1/p') ))
ply_bound=$(sed -nE 's/^constexpr int MAX_SEARCH_PLY = ([0-9]+);.*/\1/p' "$header")
largest=$(cat "$frames"/*.su | awk -F'\t' '$2 > m { m = $2 } END { print m + 0 }')
[[ $reserve -gt 0 && $ply_bound -gt 0 && $largest -gt 0 ]] || { echo "cannot read the sizes" >&2; exit 1; }
need=$((2 * ply_bound * largest + 262144))
echo "$(basename "$program"): stack $reserve bytes; a search at ply $ply_bound with frames of $largest bytes needs $need"
[[ $reserve -ge $need ]]
