#!/usr/bin/env bash
# Fails when a source file includes a header of a floor above its own. The floors, from the bottom:
# platform and board, then eval, search and shell; main.cpp, the tests and the tools stand above all.
# The one way up that the board is allowed: it reads what the evaluation keeps for it (the piece-square
# sums that make-move updates, the gain table that move generation orders by, and the attack pass that
# fills the attack sets the legality tests read).
# Usage: tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

declare -A allowed=(
    [platform]="platform"
    [board]="board"
    [eval]="board eval"
    [search]="board eval search"
    [shell]="platform board eval search shell"
)
board_reads_from_eval="eval/tables.hpp eval/evaluate.hpp eval/attack_pass.hpp"

status=0
for floor in "${!allowed[@]}"; do
    [[ -d $src/$floor ]] || continue
    while IFS=: read -r file line header; do
        used=${header%%/*}
        [[ " ${allowed[$floor]} " == *" $used "* ]] && continue
        [[ $floor == board && " $board_reads_from_eval " == *" $header "* ]] && continue
        echo "layering: ${file#"$src"/}:$line includes $header, a floor above $floor" >&2
        status=1
    done < <(grep -rnoE '^#include "[a-z_]+/[^"]+"' "$src/$floor" | sed -E 's/#include "([^"]+)"/\1/')
done
if ((status == 0)); then echo "layering: every include looks down"; fi
exit $status
