// Castling by one rule for standard chess and Chess960: the king ends on g1 or c1 and the rook on f1 or
// d1 (g8, c8, f8, d8 for Black) from wherever they start, and the start squares are the board's
// castling layout, fixed when the position is set up.
#pragma once

#include <cstdint>

#include "board/attacks.hpp"
#include "board/types.hpp"

namespace zephalin {

constexpr uint8_t castle_right_bit(int right) { return static_cast<uint8_t>(1u << right); }
constexpr bool castle_right_is_king_side(int right) { return (right & 1) == 0; }
constexpr Colour castle_right_colour(int right) { return right < 2 ? White : Black; }

// Where a castling puts the king and the rook.
constexpr int castle_king_to(int right) {
    const int home = castle_right_colour(right) == White ? A1 : A8;
    return home + (castle_right_is_king_side(right) ? 6 : 2);
}
constexpr int castle_rook_to(int right) {
    const int home = castle_right_colour(right) == White ? A1 : A8;
    return home + (castle_right_is_king_side(right) ? 5 : 3);
}
// The right of a castling move, from the king's destination on the side's first rank.
template <Colour Us> constexpr int castle_right_of(int king_to) {
    return castle_right_index(Us, file_of(king_to) == 6);
}

// The standard start squares.
inline constexpr uint8_t STANDARD_CASTLE_ROOKS[CASTLE_RIGHT_COUNT] = {H1, A1, H8, A8};
inline constexpr uint8_t STANDARD_CASTLE_KINGS[2] = {E1, E8};

// Fills board.castle_layout from the start squares of each right's rook and of each side's king. A
// right that the position lacks should be given the standard squares, which then clear only rights
// that are not there.
void set_castle_layout(BoardThread &t, const uint8_t rook_from[CASTLE_RIGHT_COUNT],
                       const uint8_t king_from[2]);

// Whether Us may castle with the right now: the right is held, king and rook stand on their squares, the
// ways are empty and no square of the king's way (its own and its destination included) is attacked.
// The attack sets were made with the king and the rook on the board: a rook may shield its king along
// the first rank from a rook or queen beyond it, so those are looked at again with both lifted.
template <Colour Us> inline bool castling_allowed(BoardThread &t, int right, uint64_t enemy_attacks) {
    constexpr Colour Them = Side<Us>::them;
    const CastleLayout &c = t.board.castle_layout;
    const int king = c.king_from[Us], rook = c.rook_from[right];
    if (!(t.board.state->castling & castle_right_bit(right)) || t.board.mailbox[king] != Side<Us>::king ||
        t.board.mailbox[rook] != Side<Us>::rook)
        return false;
    if ((t.board.occupied & c.path[right]) || (enemy_attacks & c.guard[right])) return false;
    constexpr uint64_t first_rank = Us == White ? 0x00000000000000FFULL : 0xFF00000000000000ULL;
    const uint64_t rank_sliders =
        (t.board.piece_bb[Side<Them>::rook] | t.board.piece_bb[Side<Them>::queen]) & first_rank;
    if (!rank_sliders) return true;
    const uint64_t lifted = t.board.occupied & square_clear[king] & square_clear[rook];
    for (uint64_t b = rank_sliders; b; b &= b - 1) {
        const int s = lowest_square(b);
        if (rank_attacks[s][line_pattern(lifted, line_shift[LINE_RANK][s])] & c.guard[right]) return false;
    }
    return true;
}

} // namespace zephalin
