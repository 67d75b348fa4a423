// Piece terms of the full evaluation: mobility, attacks on enemy pieces, outposts, placement, x-rays.
#pragma once

#include <bit>
#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

struct PawnEntry;

// What the piece walk gathers for the king, threat and passed-pawn terms; arrays by Colour.
struct EvalWork {
    uint64_t king_zone[2];     // king_attacks of each king's square
    uint64_t pawn_attacks[2];  // squares attacked by each side's pawns
    uint64_t attacks[2];       // everything each side attacks so far
    uint64_t checkers[2];      // pieces of each side attacking the enemy king
    uint64_t xray_blockers[2]; // single pieces between each side's sliders and the enemy king
    int king_attackers[2];     // attackers counted against the king of each colour
    int king_attack_weight[2]; // and the sum of their weights
    int threats[2];            // threats for each side
};

constexpr uint64_t RANK_1 = 0xFFULL;
constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t FILE_H = FILE_A << 7;
constexpr uint64_t rank_mask(int rank) { return RANK_1 << (8 * rank); }
constexpr uint64_t file_mask(int file) { return FILE_A << file; }

// Rank r counted from the side's own first rank.
template <Colour Us> constexpr uint64_t relative_rank_mask(int r) {
    return rank_mask(Us == White ? r : 7 - r);
}

template <Colour Us> inline uint64_t pawn_attack_set(uint64_t pawns) {
    if constexpr (Us == White)
        return ((pawns & FILES_A_TO_G) << 9) | ((pawns & FILES_B_TO_H) << 7);
    else
        return ((pawns & FILES_B_TO_H) >> 9) | ((pawns & FILES_A_TO_G) >> 7);
}

// Sets the pawn part of the work record: pawn attacks, pawn checks and the king zones.
ZEPHALIN_NODE_CALL void init_eval_work(BoardThread &t, EvalWork &w);

// The blocked-pawn and piece terms of one side, from that side's view; fills its attack, checker and x-ray
// sets, the king-attack tally against the enemy king and both sides' threat counts.
template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_pieces(BoardThread &t, EvalWork &w, const PawnEntry &pawns);

// (15, 25) for two or more threats for White, (-15, -25) for two or more for Black.
PackedScore threat_term(const EvalWork &w);

} // namespace zephalin
