// Passed pawns with the pieces, and the evaluation of positions with kings and pawns only.
#pragma once

#include <cstdint>

#include "board/types.hpp"
#include "eval/pieces.hpp"

namespace zephalin {

struct EvalThread;

// The passed-pawn terms of the full evaluation from the side's view; the attack sets must be complete.
template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_passed_pawns(BoardThread &t, const EvalWork &w,
                                                     const PawnEntry &pawns, uint8_t flags);

// Kings and pawns only, the side to move fixed in the name: races by the rule of the square, rook-pawn
// draws and the exact king-and-pawn table. material/scale are the material entry's value and scale. Writes
// eval (side to move's view) and the attack sets of the current state.
ZEPHALIN_NODE_CALL void evaluate_pawn_ending_white(EvalThread &t, int material, int scale);
ZEPHALIN_NODE_CALL void evaluate_pawn_ending_black(EvalThread &t, int material, int scale);

} // namespace zephalin
