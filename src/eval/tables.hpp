// Piece-square and king-shelter tables, built once at start-up.
#pragma once

#include "board/types.hpp"

namespace zephalin {

// By PieceCode and square; rows 0 and 8 stay zero.
extern PackedScore piece_square_table[16][64];

void init_piece_square_table();
void init_shelter_table();

} // namespace zephalin
