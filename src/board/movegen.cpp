/*
 * Writes pseudo-legal moves into the caller's list in two complementary parts. gen_captures yields
 * captures, en passant, queen promotions and checking knight promotions; gen_quiet yields
 * everything else, including under-promotions that capture. Each word holds an ordering value in
 * the upper bits and the move in the lower 15, with bit 15 as check flag on quiet moves. Both read
 * attack sets from the current PlyState, so these must be computed for the position first. Each
 * ends the list with 0 and returns that place, so a second part can be appended there.
 */
#include "board/movegen.hpp"

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/ordering.hpp"

namespace zephalin {

namespace {

// Shifted left by 16, the queen push becomes 0xD8000000, above the best plain capture (pawn takes
// queen, 0xD0200000). The knight push, 0xC2000000, falls between the captures of bishops and those
// of rooks.
constexpr uint32_t PUSH_QUEEN_VALUE = 0xD800;
constexpr uint32_t PUSH_KNIGHT_VALUE = 0xC200;
// Added to the pawn's capture value without overflowing 32 bits: capturing a queen and promoting
// to one gives 0xD0200000 + 0x28000000 = 0xF8200000. Even the lowest such move, taking a knight,
// gives 0xE0200000 and sorts before a promotion by push.
constexpr uint32_t CAPTURE_QUEEN_BONUS = 0x28000000;
constexpr uint32_t CAPTURE_KNIGHT_BONUS = 0x1A000000;

// Brings the destination's bit down to 0 or 1 and places it just above the 15-bit move.
constexpr uint32_t check_flag(uint64_t checking, int to) {
    return static_cast<uint32_t>((checking >> to) & 1) << 15;
}

constexpr Move word(int from, int to, uint32_t kind = MOVE_KIND_NORMAL) {
    return make_move_word(from, to, kind);
}

// Quiet moves of one piece onto the destination set, each with its history value and the check flag
// when the destination lies in the checking set.
inline Move *quiet_moves(BoardThread &t, Move *list, PieceCode piece, int from, uint64_t destinations,
                         uint64_t checking) {
    // Each round takes the lowest set bit, and b &= b - 1 removes it. The 16-bit history counter
    // is widened before the shift, so that large values do not run into a sign bit.
    for (uint64_t b = destinations; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = (uint32_t{t.history[piece][to]} << 16) | check_flag(checking, to) | word(from, to);
    }
    return list;
}

// row is the table index of the attacker with victim 0, so adding the victim's code completes it:
// a white knight (2) has row 16, and a black rook (14) gives entry 30. The destinations must hold
// enemy pieces only.
inline Move *captures(BoardThread &t, Move *list, int row, int from, uint64_t destinations) {
    for (uint64_t b = destinations; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = capture_order[row + t.board.mailbox[to]] | word(from, to);
    }
    return list;
}

// The castlings of Us, king side first, with their history values. Out of line: only positions with a
// right come here. The rights alone do not prove that king and rook stand on their squares (a set-up
// position may claim rights it lacks), so both are looked at too.
template <Colour Us>
[[gnu::noinline]] Move *gen_castlings(BoardThread &t, Move *list, uint64_t enemy_attacks) {
    const int king = t.board.castle_layout.king_from[Us];
    for (const bool king_side : {true, false}) {
        const int right = castle_right_index(Us, king_side);
        if (!castling_allowed<Us>(t, right, enemy_attacks)) continue;
        // The word carries no check flag, even if the rook will attack the enemy king from its new
        // square.
        const int to = castle_king_to(right);
        *list++ = (uint32_t{t.history[Side<Us>::king][to]} << 16) | word(king, to, MOVE_KIND_CASTLE);
    }
    return list;
}

} // namespace

// targets limits ordinary captures and capturing promotions; en passant and promotion by push are
// generated whatever it holds.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_captures(BoardThread &t, Move *list, uint64_t targets) {
    using P = PawnSide<Us>;
    constexpr PieceCode pawn = Side<Us>::pawn;
    const PlyState &s = *t.board.state;
    const uint64_t pawns = t.board.piece_bb[pawn];
    const uint64_t own_attacks = Us == White ? s.white_attacks : s.black_attacks;
    const uint64_t enemy_king = t.board.piece_bb[Side<Side<Us>::them>::king];

    // The origin is the destination minus the pawn's step. For White and e = d6 (43) the
    // candidates are e5 (43 - 7 = 36) and c5 (43 - 9 = 34). The file test stops wrapping: from h6
    // (47) the first formula would reach a6 (40).
    if (const int e = s.ep_square) {
        // The pawn on the higher file first.
        if (file_of(e) != 7 && t.board.mailbox[e - P::capture_lower_file] == pawn)
            *list++ = capture_order[capture_index(pawn, Side<Side<Us>::them>::pawn)] |
                      word(e - P::capture_lower_file, e, MOVE_KIND_EN_PASSANT);
        if (file_of(e) != 0 && t.board.mailbox[e - P::capture_higher_file] == pawn)
            *list++ = capture_order[capture_index(pawn, Side<Side<Us>::them>::pawn)] |
                      word(e - P::capture_higher_file, e, MOVE_KIND_EN_PASSANT);
    }

    // One test skips all the piece loops when nothing in targets is attacked. An attack set left
    // from another position would lose captures here.
    if (targets & own_attacks) {
        // Pawns about to promote are left out; the last loop handles them with promotion kinds.
        const uint64_t movers = pawns & P::pushing_ranks;
        const int pawn_row = capture_index(pawn, EMPTY);
        // The whole set of pawns is shifted at once and each origin recovered from its
        // destination. Without the file mask a pawn on a2 (8) would appear to capture on h2 (15).
        for (uint64_t b = P::shift(movers & FILES_B_TO_H, P::capture_lower_file) & targets; b; b &= b - 1) {
            const int to = lowest_square(b);
            *list++ = capture_order[pawn_row + t.board.mailbox[to]] | word(to - P::capture_lower_file, to);
        }
        for (uint64_t b = P::shift(movers & FILES_A_TO_G, P::capture_higher_file) & targets; b; b &= b - 1) {
            const int to = lowest_square(b);
            *list++ = capture_order[pawn_row + t.board.mailbox[to]] | word(to - P::capture_higher_file, to);
        }
        const int knight_row = capture_index(Side<Us>::knight, EMPTY);
        for (uint64_t b = t.board.piece_bb[Side<Us>::knight]; b; b &= b - 1) {
            const int from = lowest_square(b);
            list = captures(t, list, knight_row, from, knight_attacks[from] & targets);
        }
        // One row serves both bishop codes, because the table gives them equal values.
        const int bishop_row = capture_index(Side<Us>::light_bishop, EMPTY);
        for (uint64_t b = t.board.piece_bb[Side<Us>::light_bishop] | t.board.piece_bb[Side<Us>::dark_bishop];
             b; b &= b - 1) {
            const int from = lowest_square(b);
            list = captures(t, list, bishop_row, from, bishop_attacks(t, from) & targets);
        }
        const int rook_row = capture_index(Side<Us>::rook, EMPTY);
        for (uint64_t b = t.board.piece_bb[Side<Us>::rook]; b; b &= b - 1) {
            const int from = lowest_square(b);
            list = captures(t, list, rook_row, from, rook_attacks(t, from) & targets);
        }
        const int queen_row = capture_index(Side<Us>::queen, EMPTY);
        for (uint64_t b = t.board.piece_bb[Side<Us>::queen]; b; b &= b - 1) {
            const int from = lowest_square(b);
            list = captures(t, list, queen_row, from, queen_attacks(t, from) & targets);
        }
        const int king = Us == White ? t.board.white_king_square : t.board.black_king_square;
        // Defended pieces are not excluded, so the king may step into attack here.
        list = captures(t, list, capture_index(Side<Us>::king, EMPTY), king, king_attacks[king] & targets);
    }

    for (uint64_t b = pawns & P::before_promotion; b; b &= b - 1) {
        const int p = lowest_square(b);
        const int ahead = p + P::push;
        if (!t.board.mailbox[ahead]) {
            *list++ = (PUSH_QUEEN_VALUE << 16) | word(p, ahead, MOVE_KIND_PROMO_QUEEN);
            // A knight's moves are symmetric, so the new knight gives check exactly when the king
            // lies in its attack set. Other knight promotions are left to gen_quiet.
            if (knight_attacks[ahead] & enemy_king)
                *list++ = (PUSH_KNIGHT_VALUE << 16) | word(p, ahead, MOVE_KIND_PROMO_KNIGHT);
        }
        // Towards file a, then towards file h.
        const int sides[2] = {file_of(p) != 0 ? p + P::push - 1 : -1, file_of(p) != 7 ? p + P::push + 1 : -1};
        for (int to : sides) {
            // -1 marks a step off the board's edge and must be tested before it is used as an
            // index.
            if (to < 0 || !(targets & square_bit[to])) continue;
            const uint32_t value = capture_order[capture_index(pawn, t.board.mailbox[to])];
            *list++ = (value + CAPTURE_QUEEN_BONUS) | word(p, to, MOVE_KIND_PROMO_QUEEN);
            if (knight_attacks[to] & enemy_king)
                *list++ = (value + CAPTURE_KNIGHT_BONUS) | word(p, to, MOVE_KIND_PROMO_KNIGHT);
        }
    }
    *list = 0;
    return list;
}

template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_quiet(BoardThread &t, Move *list) {
    using P = PawnSide<Us>;
    constexpr PieceCode pawn = Side<Us>::pawn, king_code = Side<Us>::king, rook = Side<Us>::rook;
    const PlyState &s = *t.board.state;
    const uint64_t occupied = t.board.occupied;
    const uint64_t enemy_attacks = Us == White ? s.black_attacks : s.white_attacks;
    // The enemy king's square, from which the checking sets below are worked out.
    const int k = Us == White ? t.board.black_king_square : t.board.white_king_square;

    // Castling, king side first.
    constexpr uint8_t both_sides =
        castle_right_bit(castle_right_index(Us, true)) | castle_right_bit(castle_right_index(Us, false));
    // Tests the rights here to spare most positions the out-of-line call.
    if (s.castling & both_sides) list = gen_castlings<Us>(t, list, enemy_attacks);

    // Looking outward from the enemy king gives the squares from which a rook would check it, with
    // the present occupancy. Without a rook or queen the set has no use and the lookup is skipped.
    const uint64_t rook_lines =
        (t.board.piece_bb[rook] | t.board.piece_bb[Side<Us>::queen]) ? rook_attacks(t, k) : 0;
    const uint64_t bishop_lines =
        (t.board.piece_bb[Side<Us>::light_bishop] | t.board.piece_bb[Side<Us>::dark_bishop] |
         t.board.piece_bb[Side<Us>::queen])
            ? bishop_attacks(t, k)
            : 0;
    // The squares from which a pawn of Us attacks the enemy king.
    const uint64_t pawn_checks = Us == White ? pawn_attackers_white[k] : pawn_attackers_black[k];

    const uint64_t pawns = t.board.piece_bb[pawn];
    for (uint64_t b = P::shift(pawns & P::pushing_ranks, P::push) & ~occupied; b; b &= b - 1) {
        const int d = lowest_square(b);
        const int further = d + P::push;
        // A single step landing on this rank began on the start rank, so a second step is allowed:
        // e2 to e3 (20), then e4 (28). The first square is known to be empty, because the loop
        // holds only empty destinations.
        if ((square_bit[d] & P::double_step_rank) && !t.board.mailbox[further])
            *list++ = (uint32_t{t.history[pawn][further]} << 16) | check_flag(pawn_checks, further) |
                      word(d - P::push, further);
        *list++ = (uint32_t{t.history[pawn][d]} << 16) | check_flag(pawn_checks, d) | word(d - P::push, d);
    }

    const uint64_t empty = ~occupied;
    for (uint64_t b = t.board.piece_bb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = quiet_moves(t, list, Side<Us>::queen, from, queen_attacks(t, from) & empty,
                           rook_lines | bishop_lines);
    }
    for (uint64_t b = t.board.piece_bb[rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = quiet_moves(t, list, rook, from, rook_attacks(t, from) & empty, rook_lines);
    }
    for (uint64_t b = t.board.piece_bb[Side<Us>::light_bishop] | t.board.piece_bb[Side<Us>::dark_bishop]; b;
         b &= b - 1) {
        const int from = lowest_square(b);
        // The mailbox supplies the light or dark code, since the two bishops have separate history
        // rows.
        list =
            quiet_moves(t, list, t.board.mailbox[from], from, bishop_attacks(t, from) & empty, bishop_lines);
    }
    const int own_king = Us == White ? t.board.white_king_square : t.board.black_king_square;
    // Attacked squares are removed here, unlike in gen_captures. The checking set is 0 because a
    // king cannot itself give check.
    list = quiet_moves(t, list, king_code, own_king, king_attacks[own_king] & ~enemy_attacks & empty, 0);
    for (uint64_t b = t.board.piece_bb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = quiet_moves(t, list, Side<Us>::knight, from, knight_attacks[from] & empty, knight_attacks[k]);
    }

    const uint64_t enemies = t.board.piece_bb[Side<Us>::enemy_all];
    for (uint64_t b = pawns & P::before_promotion; b; b &= b - 1) {
        const int p = lowest_square(b);
        // The push needs an empty square and the side steps an enemy piece; -1 marks a destination
        // that is not available. Captures are included, as gen_captures adds no rook or bishop
        // promotions.
        const int destinations[3] = {
            !t.board.mailbox[p + P::push] ? p + P::push : -1,
            file_of(p) != 0 && (enemies & square_bit[p + P::push - 1]) ? p + P::push - 1 : -1,
            file_of(p) != 7 && (enemies & square_bit[p + P::push + 1]) ? p + P::push + 1 : -1};
        for (int to : destinations) {
            if (to < 0) continue;
            const uint32_t value = uint32_t{t.history[pawn][to]} << 16;
            // A knight promotion that checks comes from gen_captures, so emitting it here too
            // would search it twice. Capturing ones fit together this way only if targets there
            // held the captured piece.
            if (!(knight_attacks[to] & square_bit[k])) *list++ = value | word(p, to, MOVE_KIND_PROMO_KNIGHT);
            *list++ = value | word(p, to, MOVE_KIND_PROMO_ROOK);
            *list++ = value | word(p, to, MOVE_KIND_PROMO_BISHOP);
        }
    }
    *list = 0;
    return list;
}

template Move *gen_captures<White>(BoardThread &t, Move *, uint64_t);
template Move *gen_captures<Black>(BoardThread &t, Move *, uint64_t);
template Move *gen_quiet<White>(BoardThread &t, Move *);
template Move *gen_quiet<Black>(BoardThread &t, Move *);

} // namespace zephalin
