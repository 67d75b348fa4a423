// The material table: balance, endgame scaling and ending flags for every ordinary configuration.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

struct MaterialEntry {
    int16_t value; // White's view, already multiplied by the winning-chance factor
    uint8_t scale; // multiplier of the whole evaluation in 1/128
    uint8_t flags;
};

// The flags byte.
constexpr uint8_t FLAG_BLACK_PIECES = 0x01; // Black may make a null move
constexpr uint8_t FLAG_WHITE_PIECES = 0x02; // White may make a null move
constexpr uint8_t ENDING_KIND_MASK = 0x1C;
constexpr uint8_t ENDING_QUEENS = 0x04;
constexpr uint8_t ENDING_ROOKS = 0x08;
constexpr uint8_t ENDING_SAME_BISHOPS = 0x0C;
constexpr uint8_t ENDING_OPPOSITE_BISHOPS = 0x10;
constexpr uint8_t ENDING_KNIGHTS = 0x14;
constexpr uint8_t ENDING_BISHOP_KNIGHT = 0x18;
constexpr uint8_t ENDING_ONE_PAWN = 0x1C;
constexpr uint8_t FLAG_WHITE_LONE_MINOR = 0x20;
constexpr uint8_t FLAG_BLACK_LONE_MINOR = 0x40;
constexpr uint8_t FLAG_KBNK = 0x80;

constexpr uint8_t SCALE_UNCHANGED = 128;

// Mixed-radix weights of the material index and the number of values each count may take.
constexpr int MATERIAL_WEIGHT_W_QUEEN = 1, MATERIAL_WEIGHT_B_QUEEN = 2, MATERIAL_WEIGHT_W_ROOK = 4,
              MATERIAL_WEIGHT_B_ROOK = 12, MATERIAL_WEIGHT_W_LIGHT = 36, MATERIAL_WEIGHT_W_DARK = 72,
              MATERIAL_WEIGHT_B_LIGHT = 144, MATERIAL_WEIGHT_B_DARK = 288, MATERIAL_WEIGHT_W_KNIGHT = 576,
              MATERIAL_WEIGHT_B_KNIGHT = 1728, MATERIAL_WEIGHT_W_PAWN = 5184, MATERIAL_WEIGHT_B_PAWN = 46656;
constexpr int MAX_INDEXED_QUEENS = 1, MAX_INDEXED_ROOKS = 2, MAX_INDEXED_BISHOPS_PER_COLOUR = 1,
              MAX_INDEXED_KNIGHTS = 2, MAX_INDEXED_PAWNS = 8;
constexpr int MATERIAL_TABLE_SIZE = 419904; // 2 * 2 * 3 * 3 * 2 * 2 * 2 * 2 * 3 * 3 * 9 * 9

extern MaterialEntry material_table[MATERIAL_TABLE_SIZE];

// Fills every entry, in increasing order of the index.
void init_material_table();
// The entry of one index; the index must be below MATERIAL_TABLE_SIZE.
MaterialEntry compute_material_entry(int index);

// Material balance counted from the piece bitboards of the Board, White's view: the value of
// configurations the index cannot describe.
ZEPHALIN_NODE_CALL int32_t material_fallback(BoardThread &t);

// True when the Board's piece counts fit the index: per side at most one queen, two rooks, one bishop of
// each square colour, two knights and eight pawns. Material that does not fit is irregular (bit 31 of
// PlyState.material) and must never be looked up in material_table.
ZEPHALIN_NODE_CALL bool material_fits_index(BoardThread &t);
// Both at once, counting the pieces once: false when the Board's material fits the index, otherwise true
// with material_fallback() in `fallback`.
ZEPHALIN_NODE_CALL bool material_outside_index(BoardThread &t, int32_t &fallback);

} // namespace zephalin
