// Pawn structure, king shelters and the pawn hash.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;

// What depends only on the pawns, the kings and the castling rights; White's view.
struct PawnEntry {
    uint64_t key;              // the pawn key the entry was computed for
    uint8_t white_light_pawns; // weighted counts of pawns by square colour, for the bishop terms
    uint8_t white_dark_pawns;
    uint8_t black_light_pawns;
    uint8_t black_dark_pawns;
    uint8_t white_passed_files; // bit f: a passed pawn on file f
    uint8_t black_passed_files;
    uint8_t white_draw_weight; // 0-36: how much a thin pawn structure damps a material lead
    uint8_t black_draw_weight;
    PackedScore white_shelter; // king cover penalty, opening half only; larger is worse
    PackedScore black_shelter;
    PackedScore score;        // the pawn-structure score
    uint8_t white_pawn_files; // files holding a White pawn
    uint8_t black_pawn_files;
    uint8_t open_files; // files without any pawn
    uint8_t spare;      // never written
};

// 65536 entries, indexed by the low 16 bits of the pawn key; always replaced on a miss.
constexpr int PAWN_HASH_SIZE = 65536;
constexpr uint64_t PAWN_HASH_MASK = PAWN_HASH_SIZE - 1;

// Zeroes the calling thread's pawn hash (pawn_hash): at start-up, and in a helper after a new game.
void init_pawn_hash(EvalThread &t);

// Fills the entry for the current Board and PlyState (key included).
ZEPHALIN_NODE_CALL void evaluate_pawns(BoardThread &t, PawnEntry &entry);

// Penalty for a king of the colour standing on the square, with the current pawns.
ZEPHALIN_NODE_CALL int shelter_white(BoardThread &t, int king_square);
ZEPHALIN_NODE_CALL int shelter_black(BoardThread &t, int king_square);

} // namespace zephalin
