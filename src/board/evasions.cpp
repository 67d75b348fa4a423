#include "board/evasions.hpp"

#include "board/attacks.hpp"
#include "board/movegen.hpp"
#include "board/ordering.hpp"

namespace zephalin {

namespace {

constexpr uint32_t EVASION_QUEEN_CAPTURE_BONUS = 0x20000000;

constexpr Move word(int from, int to, uint32_t kind = MOVE_KIND_NORMAL) {
    return make_move_word(from, to, kind);
}

inline Move *moves_into(Move *list, int row, int from, uint64_t destinations) {
    for (uint64_t b = destinations; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = capture_order[row + board.mailbox[to]] | word(from, to);
    }
    return list;
}

// The queen promotion with its value, then the knight, rook and bishop promotions with none.
inline Move *promotions(Move *list, int from, int to, uint32_t queen_value) {
    *list++ = queen_value | word(from, to, MOVE_KIND_PROMO_QUEEN);
    *list++ = word(from, to, MOVE_KIND_PROMO_KNIGHT);
    *list++ = word(from, to, MOVE_KIND_PROMO_ROOK);
    *list++ = word(from, to, MOVE_KIND_PROMO_BISHOP);
    return list;
}

} // namespace

template <Colour Us> Move *gen_evasions(Move *list, uint64_t targets) {
    using P = PawnSide<Us>;
    constexpr Colour Them = Side<Us>::them;
    constexpr PieceCode pawn = Side<Us>::pawn, their_pawn = Side<Them>::pawn;
    const PlyState &st = *board.state;
    const int k = Us == White ? board.white_king_square : board.black_king_square;
    const uint64_t checkers = Us == White ? st.black_checkers : st.white_checkers;
    const uint64_t enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    const int s = lowest_square(checkers);

    uint64_t free = (board.mailbox[s] == their_pawn ? king_attacks[k] : king_escape[k][s]) & ~enemy_attacks &
                    ~board.piece_bb[Side<Us>::all] & targets;
    const int king_row = capture_index(Side<Us>::king, EMPTY);

    if (checkers & (checkers - 1)) {
        const int s2 = lowest_square(checkers & (checkers - 1));
        if (board.mailbox[s2] != their_pawn) free &= king_escape[k][s2];
        list = moves_into(list, king_row, k, free);
        *list = 0;
        return list;
    }

    list = moves_into(list, king_row, k, free);
    const uint64_t blocks = targets & between[k][s];
    if (!blocks) {
        *list = 0;
        return list;
    }

    const uint64_t pawns = board.piece_bb[pawn];
    const int pawn_row = capture_index(pawn, EMPTY);
    if (blocks & square_bit[s]) {
        // From the lower file first (the capture towards the higher file), then from the higher file.
        const int origins[2] = {s - P::capture_higher_file, s - P::capture_lower_file};
        const uint64_t attackers = (Us == White ? pawn_attackers_white[s] : pawn_attackers_black[s]) & pawns;
        for (int from : origins) {
            if (from < 0 || from > 63 || !(attackers & square_bit[from])) continue;
            const uint32_t value = capture_order[pawn_row + board.mailbox[s]];
            if (square_bit[s] & P::promotion_rank)
                list = promotions(list, from, s, value + EVASION_QUEEN_CAPTURE_BONUS);
            else
                *list++ = value | word(from, s);
        }
    }

    if (const int e = st.ep_square; e && (blocks & square_bit[e - P::push])) {
        const uint64_t takers = (Us == White ? pawn_attackers_white[e] : pawn_attackers_black[e]) & pawns;
        const int origins[2] = {e - P::capture_higher_file, e - P::capture_lower_file};
        for (int from : origins) {
            if (from >= 0 && from < 64 && (takers & square_bit[from]))
                *list++ = capture_order[pawn_row + their_pawn] | word(from, e, MOVE_KIND_EN_PASSANT);
        }
    }

    // Interpositions by pawns, onto the empty squares of the check line.
    const uint64_t empty_blocks = blocks & ~board.occupied;
    const uint32_t push_value = capture_order[pawn_row];
    for (uint64_t b = P::shift(pawns, P::push) & empty_blocks; b; b &= b - 1) {
        const int to = lowest_square(b);
        if (square_bit[to] & P::promotion_rank)
            list = promotions(list, to - P::push, to, push_value);
        else
            *list++ = push_value | word(to - P::push, to);
    }
    // A double step needs both squares ahead empty; the checker's own square is no landing square.
    const uint64_t first_steps = P::shift(pawns & P::start_rank, P::push) & ~board.occupied;
    for (uint64_t b = P::shift(first_steps, P::push) & empty_blocks; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = push_value | word(to - 2 * P::push, to);
    }

    const int knight_row = capture_index(Side<Us>::knight, EMPTY);
    for (uint64_t b = board.piece_bb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(list, knight_row, from, knight_attacks[from] & blocks);
    }
    const int bishop_row = capture_index(Side<Us>::light_bishop, EMPTY);
    for (uint64_t b = board.piece_bb[Side<Us>::light_bishop] | board.piece_bb[Side<Us>::dark_bishop]; b;
         b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(list, bishop_row, from, bishop_attacks(from) & blocks);
    }
    const int rook_row = capture_index(Side<Us>::rook, EMPTY);
    for (uint64_t b = board.piece_bb[Side<Us>::rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(list, rook_row, from, rook_attacks(from) & blocks);
    }
    const int queen_row = capture_index(Side<Us>::queen, EMPTY);
    for (uint64_t b = board.piece_bb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(list, queen_row, from, queen_attacks(from) & blocks);
    }
    *list = 0;
    return list;
}

template Move *gen_evasions<White>(Move *, uint64_t);
template Move *gen_evasions<Black>(Move *, uint64_t);

} // namespace zephalin
