// The capture and quiet-move generators. Generation is pseudo-legal: the search takes back a move that
// leaves its own king attacked.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// A move list is an array of Move words ended by 0; every generator returns the address of that 0.
// Callers' arrays hold at least MOVE_LIST_SIZE words. The most moves any legal position has is 218,
// and the pseudo-legal surplus (pinned pieces, king captures of defended pieces) keeps well below this.
constexpr int MOVE_LIST_SIZE = 256;

// Pawn geometry of one side, in the sense of its own moves.
template <Colour Us> struct PawnSide;
template <> struct PawnSide<White> {
    static constexpr int push = 8;
    static constexpr int capture_lower_file = 7, capture_higher_file = 9; // destination - origin
    static constexpr uint64_t before_promotion = 0x00FF000000000000ULL;   // seventh rank
    static constexpr uint64_t pushing_ranks = 0x0000FFFFFFFFFF00ULL;      // ranks 2-6
    static constexpr uint64_t double_step_rank = 0x0000000000FF0000ULL; // third rank: single step lands here
    static constexpr uint64_t start_rank = 0x000000000000FF00ULL;
    static constexpr uint64_t promotion_rank = 0xFF00000000000000ULL;
    static constexpr uint64_t shift(uint64_t b, int delta) { return b << delta; }
};
template <> struct PawnSide<Black> {
    static constexpr int push = -8;
    static constexpr int capture_lower_file = -9, capture_higher_file = -7;
    static constexpr uint64_t before_promotion = 0x000000000000FF00ULL;
    static constexpr uint64_t pushing_ranks = 0x00FFFFFFFFFF0000ULL;
    static constexpr uint64_t double_step_rank = 0x0000FF0000000000ULL;
    static constexpr uint64_t start_rank = 0x00FF000000000000ULL;
    static constexpr uint64_t promotion_rank = 0x00000000000000FFULL;
    static constexpr uint64_t shift(uint64_t b, int delta) { return b >> -delta; }
};

// Captures of pieces in targets, en passant and promotions (queen, and knight when it checks), each with
// its capture_order value. Needs the attack set of Us from the attack pass.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_captures(BoardThread &t, Move *list, uint64_t targets);
// Castling, pawn pushes, piece and king moves, under-promotions, each with its history value and the
// check flag for direct checks. Not for a side in check.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_quiet(BoardThread &t, Move *list);

inline Move *gen_captures_white(BoardThread &t, Move *list, uint64_t targets) {
    return gen_captures<White>(t, list, targets);
}
inline Move *gen_captures_black(BoardThread &t, Move *list, uint64_t targets) {
    return gen_captures<Black>(t, list, targets);
}
inline Move *gen_quiet_white(BoardThread &t, Move *list) { return gen_quiet<White>(t, list); }
inline Move *gen_quiet_black(BoardThread &t, Move *list) { return gen_quiet<Black>(t, list); }

} // namespace zephalin
