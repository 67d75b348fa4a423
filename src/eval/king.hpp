// King safety: attack tally against each king, pawn shelter, trapped rooks, loose pawns, edge-file kings.
#pragma once

#include "board/types.hpp"
#include "eval/pieces.hpp"

namespace zephalin {

// The safety of the side's own king and its pressure on an enemy king on the edge file, from the side's
// view. The attack sets of both sides must be complete, king zones included.
template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_king(BoardThread &t, const EvalWork &w, const PawnEntry &pawns);

// Danger to a king from the attack tally against it: scale[count] * weight / 8, counts from 15 on read the
// last entry.
int king_attack_danger(int attackers, int weight);

} // namespace zephalin
