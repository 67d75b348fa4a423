// Win, draw and loss chances of a score, from a model fitted to the engine's own games (tools/wdl).
#pragma once

#include "board/types.hpp"

namespace zephalin {

// Per mille, from the side to move's view; the three add up to 1000.
struct WdlChances {
    int win, draw, loss;
};

// The material on the board, both sides: pawn 1, knight and bishop 3, rook 5, queen 9 (78 at the start).
int material_left(const Board &b);
// The chances of a search score (centipawns or a mate score) with this much material left.
WdlChances wdl_chances(int score, int material);

} // namespace zephalin
