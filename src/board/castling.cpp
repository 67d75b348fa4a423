/*
 * Works out from the start squares of kings and rooks which squares a castling needs empty, which
 * unattacked, and which rights each square leaves standing. It reads between and square_bit, so
 * init_attack_tables must run first.
 */
#include "board/castling.hpp"

#include <cstring>

namespace zephalin {

namespace {

// The squares from a to b on one rank, both ends included.
uint64_t rank_span(int a, int b) { return between[a][b] | square_bit[a]; }

} // namespace

void set_castle_layout(BoardThread &t, const uint8_t rook_from[CASTLE_RIGHT_COUNT],
                       const uint8_t king_from[2]) {
    CastleLayout &c = t.board.castle_layout;
    std::memset(c.mask, 0x0F, sizeof c.mask);
    for (int colour = 0; colour < 2; ++colour) {
        c.king_from[colour] = king_from[colour];
        // The king's square drops both rights of its side: with White's king on e1, that entry
        // goes from 0x0F to 0x0C.
        c.mask[king_from[colour]] &= static_cast<uint8_t>(~(3u << (2 * colour)));
    }
    for (int right = 0; right < CASTLE_RIGHT_COUNT; ++right) {
        const int king = king_from[castle_right_colour(right)], rook = rook_from[right];
        const int king_to = castle_king_to(right), rook_to = castle_rook_to(right);
        c.rook_from[right] = rook_from[right];
        c.mask[rook] &= static_cast<uint8_t>(~castle_right_bit(right));
        // King and rook do not block themselves. Standard White queen side: path is b1, c1, d1,
        // but guard is c1, d1, e1, so an attack on b1 does not matter.
        c.path[right] =
            (rank_span(king, king_to) | rank_span(rook, rook_to)) & square_clear[king] & square_clear[rook];
        c.guard[right] = rank_span(king, king_to);
    }
}

} // namespace zephalin
