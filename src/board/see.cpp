#include "board/see.hpp"

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/movegen.hpp"

namespace zephalin {

namespace {

// Sliders of each line kind that take part in the exchange.
struct Sliders {
    uint64_t diagonal, orthogonal;
    uint64_t of_line(int line) const { return line <= LINE_DIAG_A1H8 ? diagonal : orthogonal; }
};

// Takes the least valuable attacker of side S out of the attacker set and returns its exchange value,
// adding the slider it uncovers behind it; 0 when S has no attacker left.
template <Colour S>
int take_least_valuable(BoardThread &t, uint64_t &attackers, uint64_t remaining, const Sliders &sliders,
                        int to, int king_value) {
    const uint64_t *pb = t.board.piece_bb;
    const PieceCode order[5] = {Side<S>::pawn, Side<S>::knight, Side<S>::light_bishop, Side<S>::rook,
                                Side<S>::queen};
    for (PieceCode code : order) {
        uint64_t set = pb[code];
        if (code == Side<S>::light_bishop) set |= pb[Side<S>::dark_bishop];
        set &= attackers;
        if (!set) continue;
        // Among equal attackers the one nearest the side's own first rank, then the lowest file, so that the
        // Black twin takes the mirror of White's choice (it decides which slider an x-ray uncovers).
        const int sq = S == White ? lowest_square(set) : lowest_square(__builtin_bswap64(set)) ^ 56;
        attackers &= square_clear[sq];
        if (code != Side<S>::pawn && code != Side<S>::knight) {
            const int line = direction[sq][to];
            attackers |= attacks_on_line(t, line, sq) & remaining & sliders.of_line(line);
        }
        return see_value[code];
    }
    if (attackers & pb[Side<S>::king]) return king_value; // the king stays in the set
    return 0;
}

} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL bool see_ok(BoardThread &t, uint32_t move) {
    constexpr Colour Them = Side<Us>::them;
    const uint64_t *pb = t.board.piece_bb;
    const PlyState &s = *t.board.state;
    const int from = move_from(move), to = move_to(move);
    const int their_king = Us == White ? t.board.black_king_square : t.board.white_king_square;
    const uint8_t *pin_source = Us == White ? t.pin_source_white : t.pin_source_black;

    // Their pieces pinned against their king by one of our sliders stay out, unless the move is made by
    // the pinning slider or lands on the pin line.
    uint64_t pinned = 0;
    for (uint64_t b = (Us == White ? s.white_xray_blockers : s.black_xray_blockers) & pb[Side<Us>::enemy_all];
         b; b &= b - 1) {
        const int p = lowest_square(b);
        if (from != pin_source[p] && direction[p][their_king] != direction[to][p]) pinned |= square_bit[p];
    }
    const uint64_t free = ~pinned;

    const int mover = see_value[t.board.mailbox[from]], victim = see_value[t.board.mailbox[to]];
    const int risk = mover - victim;
    const uint64_t their_pawn_attackers =
        (Us == White ? pawn_attackers_black[to] : pawn_attackers_white[to]) & pb[Side<Them>::pawn] & free;
    if (risk > see_value[W_PAWN] && their_pawn_attackers) return false;
    const uint64_t their_knights = knight_attacks[to] & pb[Side<Them>::knight] & free;
    if (risk > see_value[W_KNIGHT] && their_knights) return false;
    const uint64_t diagonal_from_to = bishop_attacks(t, to);
    if (risk > see_value[W_KNIGHT] &&
        (diagonal_from_to & (pb[Side<Them>::light_bishop] | pb[Side<Them>::dark_bishop]) & free))
        return false;

    const Sliders sliders = {
        pb[Side<Us>::light_bishop] | pb[Side<Us>::dark_bishop] | pb[Side<Us>::queen] |
            ((pb[Side<Them>::light_bishop] | pb[Side<Them>::dark_bishop] | pb[Side<Them>::queen]) & free),
        pb[Side<Us>::rook] | pb[Side<Us>::queen] | ((pb[Side<Them>::rook] | pb[Side<Them>::queen]) & free)};
    uint64_t remaining = ~(square_bit[from] | square_bit[to]);
    const uint64_t our_pawn_attackers =
        (Us == White ? pawn_attackers_white[to] : pawn_attackers_black[to]) & pb[Side<Us>::pawn];
    uint64_t attackers =
        remaining &
        ((knight_attacks[to] & pb[Side<Us>::knight]) | their_knights | (diagonal_from_to & sliders.diagonal) |
         (rook_attacks(t, to) & sliders.orthogonal) | (king_attacks[to] & (pb[W_KING] | pb[B_KING])) |
         our_pawn_attackers | their_pawn_attackers);
    // The slider the move uncovers behind the mover.
    if (const int line = direction[from][to]; line != LINE_NONE)
        attackers |= attacks_on_line(t, line, from) & sliders.of_line(line) & remaining;

    int gain = victim - mover;
    for (;;) {
        remaining &= ~attackers;
        const int theirs = take_least_valuable<Them>(t, attackers, remaining, sliders, to, SEE_KING_OPPONENT);
        if (!theirs) return true;
        gain += theirs;
        if (gain < SEE_THRESHOLD) return false;
        int ours = take_least_valuable<Us>(t, attackers, remaining, sliders, to, SEE_KING_MOVER);
        if (!ours) return false;
        if (ours == SEE_KING_MOVER && gain > SEE_KING_RECAPTURED) return true;
        gain -= ours;
        if (gain >= SEE_THRESHOLD) return true;
    }
}

template <Colour Us> ZEPHALIN_NODE_CALL bool move_valid(BoardThread &t, uint32_t move) {
    using P = PawnSide<Us>;
    const PlyState &s = *t.board.state;
    const int from = move_from(move), to = move_to(move);
    const uint32_t kind = move_kind(move);
    const PieceCode piece = t.board.mailbox[from], target = t.board.mailbox[to];
    const uint64_t enemy_attacks = Us == White ? s.black_attacks : s.white_attacks;

    if (!(t.board.piece_bb[Side<Us>::all] & square_bit[from])) return false;
    if (kind == MOVE_KIND_CASTLE) {
        // Only the king's castling from its start square to g1 or c1 (g8, c8), never out of check: after
        // the move the search could no longer see that the king was attacked. Its destination may hold
        // its own rook, or the king itself.
        const int right = castle_right_of<Us>(to);
        if (piece != Side<Us>::king || from != t.board.castle_layout.king_from[Us] ||
            to != castle_king_to(right) || (enemy_attacks & square_bit[from]))
            return false;
        return castling_allowed<Us>(t, right, enemy_attacks);
    }
    if (target &&
        (!(t.board.piece_bb[Side<Us>::enemy_all] & square_bit[to]) || target == Side<Side<Us>::them>::king))
        return false;

    if (piece == Side<Us>::pawn) {
        // The kind must fit the pawn move: promotion exactly on the last rank, en passant only onto the
        // en-passant square, nothing else special.
        const bool last_rank = (square_bit[to] & P::promotion_rank) != 0;
        if (last_rank != move_is_promotion(move)) return false;
        const bool diagonal_step =
            ((Us == White ? pawn_attackers_white[to] : pawn_attackers_black[to]) & square_bit[from]) != 0;
        if (kind == MOVE_KIND_EN_PASSANT) return diagonal_step && s.ep_square && to == s.ep_square;
        if (diagonal_step) return target != EMPTY;
        if (to - from == P::push) return target == EMPTY;
        if (to - from == 2 * P::push && (square_bit[from] & P::start_rank))
            return target == EMPTY && !t.board.mailbox[from + P::push];
        return false;
    }

    // Pieces other than pawns make only ordinary moves: a special kind would be misread by make and unmake.
    if (kind != MOVE_KIND_NORMAL) return false;

    switch (piece) {
    case Side<Us>::knight:
        return (knight_attacks[from] & square_bit[to]) != 0;
    case Side<Us>::light_bishop:
    case Side<Us>::dark_bishop:
        return (bishop_attacks(t, from) & square_bit[to]) != 0;
    case Side<Us>::rook:
        return (rook_attacks(t, from) & square_bit[to]) != 0;
    case Side<Us>::queen:
        return (queen_attacks(t, from) & square_bit[to]) != 0;
    case Side<Us>::king:
        return (king_attacks[from] & square_bit[to] & ~enemy_attacks) != 0;
    default:
        return false;
    }
}

template bool see_ok<White>(BoardThread &t, uint32_t);
template bool see_ok<Black>(BoardThread &t, uint32_t);
template bool move_valid<White>(BoardThread &t, uint32_t);
template bool move_valid<Black>(BoardThread &t, uint32_t);

} // namespace zephalin
