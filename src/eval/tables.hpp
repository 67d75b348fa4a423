// Piece-square and king-shelter tables, built once at start-up.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// By PieceCode and square, every value from White's view; rows 0 and 8 stay zero.
extern PackedScore piece_square_table[16][64];

// The three files of a king's shelter zone, in this order.
constexpr int ZONE_EDGE_SIDE = 0, ZONE_MIDDLE = 1, ZONE_CENTRE_SIDE = 2;
constexpr int SHELTER_ZONE_FILES = 3;

// Pawn cover for a king on one file. The byte tables are indexed by the rank index of the nearest pawn
// counted from the king's own side (0 = no pawn on that file).
struct ShelterEntry {
    uint64_t zone_files[SHELTER_ZONE_FILES];
    uint8_t shelter[SHELTER_ZONE_FILES][8];
    uint8_t storm[SHELTER_ZONE_FILES][8];
    uint8_t king_diagonal[8];
    uint8_t no_luft_sum;     // the shelter sum of three unmoved pawns on the second rank
    uint8_t no_luft_penalty; // what such a pawn wall without an air square costs instead
};

// By the file of the king.
extern ShelterEntry shelter_table[8];

void init_piece_square_table();
void init_shelter_table();

} // namespace zephalin
