// King and pawn against king: the exact win tables and the unstoppable-pawn sets.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// The win tables hold a White pawn on ranks 2-7. Byte index: (pawn side's king * 64 + lone king) * 6 +
// (pawn rank index - 1); bit f set when a pawn on file f wins. Winning means promoting so that the new
// queen is not taken at once; stalemate and the loss of the pawn are draws. Impossible placements (kings
// on one square or side by side, a king on the pawn, the lone king in check with the pawn side to move)
// are never wins.
constexpr int KPK_PAWN_RANKS = 6;
constexpr int KPK_TABLE_SIZE = 64 * 64 * KPK_PAWN_RANKS;
extern uint8_t kpk_mover[KPK_TABLE_SIZE];  // the pawn side to move
extern uint8_t kpk_waiter[KPK_TABLE_SIZE]; // the lone king to move

constexpr int kpk_index(int pawn_king, int lone_king, int pawn) {
    return (pawn_king * 64 + lone_king) * KPK_PAWN_RANKS + (rank_of(pawn) - 1);
}
// Whether the position wins for the side of the White pawn. A pawn on the first or last rank (only a
// hand-made position has one) lies outside the tables and is never a win.
constexpr bool kpk_pawn_in_tables(int pawn) { return pawn >= A2 && pawn <= H7; }
inline bool kpk_mover_wins(int pawn_king, int lone_king, int pawn) {
    return kpk_pawn_in_tables(pawn) &&
           ((kpk_mover[kpk_index(pawn_king, lone_king, pawn)] >> file_of(pawn)) & 1);
}
inline bool kpk_waiter_wins(int pawn_king, int lone_king, int pawn) {
    return kpk_pawn_in_tables(pawn) &&
           ((kpk_waiter[kpk_index(pawn_king, lone_king, pawn)] >> file_of(pawn)) & 1);
}

// Computes both win tables by a retrograde analysis from the safe promotions.
void init_kpk_tables();

// Unstoppable-pawn sets by the pawn's square (ranks 2-7 for its side; other entries are empty):
// square_far_mover: squares of an enemy king that cannot catch the pawn when the pawn's side is to move;
// square_far_waiter: the same when the enemy is to move;
// king_escort: squares of the own king from which it guards every square the pawn still has to cross.
extern uint64_t square_far_mover_white[64], square_far_mover_black[64];
extern uint64_t square_far_waiter_white[64], square_far_waiter_black[64];
extern uint64_t king_escort_white[64], king_escort_black[64];

template <Colour Us> inline const uint64_t *square_far_mover() {
    return Us == White ? square_far_mover_white : square_far_mover_black;
}
template <Colour Us> inline const uint64_t *square_far_waiter() {
    return Us == White ? square_far_waiter_white : square_far_waiter_black;
}
template <Colour Us> inline const uint64_t *king_escort() {
    return Us == White ? king_escort_white : king_escort_black;
}

void init_unstoppable_pawn_sets();

} // namespace zephalin
