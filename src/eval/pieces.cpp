/*
 * Scores queens, rooks, bishops and knights from their attack sets and collects the facts about
 * checks, x-rays, threats and king attacks that other terms need. init_eval_work has to run first,
 * because it resets the shared work record and fills in the pawn attacks and king zones that the
 * piece pass reads. evaluate_pieces then runs once per colour, and each run writes to counters of
 * both sides. It also reads the pawn entry's square-colour counts, so that entry must be filled
 * beforehand. threat_term belongs after both colour passes, when the threat counts are final.
 */
#include "eval/pieces.hpp"

#include <bit>
#include <initializer_list>
#include <utility>

#include "board/attacks.hpp"
#include "eval/pawns.hpp"

namespace zephalin {

namespace {

constexpr PackedScore BLOCKED_PAWN = make_score(3, 10);

constexpr int QUEEN_KING_WEIGHT = 40, ROOK_KING_WEIGHT = 25, BISHOP_KING_WEIGHT = 15, KNIGHT_KING_WEIGHT = 15;

// X-ray values by the code of the single piece between a White slider and the Black king; a Black slider
// reads the entry of the code with its colour swapped.
struct XrayTable {
    PackedScore value[16];
};

// Codes that are not listed keep a zero value: such a blocker is still recorded by the x-ray step
// but scores nothing. In the tables below, W_ entries are the slider's own pieces, which could
// move away with a discovered check, and B_ entries are enemy pieces standing in front of their
// king.
constexpr XrayTable make_xray(std::initializer_list<std::pair<PieceCode, PackedScore>> entries) {
    XrayTable t{};
    for (auto [code, value] : entries) t.value[code] = value;
    return t;
}

constexpr XrayTable XRAY_BISHOP = make_xray({{W_PAWN, make_score(3, 5)},
                                             {W_KNIGHT, make_score(3, 5)},
                                             {W_KING, make_score(3, 5)},
                                             {W_ROOK, make_score(3, 5)},
                                             {B_PAWN, make_score(2, 5)},
                                             {B_KNIGHT, make_score(2, 5)},
                                             {B_ROOK, make_score(15, 25)},
                                             {B_QUEEN, make_score(10, 20)}});
constexpr XrayTable XRAY_ROOK = make_xray({{W_KNIGHT, make_score(3, 5)},
                                           {W_KING, make_score(3, 5)},
                                           {W_LIGHT_BISHOP, make_score(3, 5)},
                                           {W_DARK_BISHOP, make_score(3, 5)},
                                           {B_PAWN, make_score(2, 5)},
                                           {B_KNIGHT, make_score(2, 5)},
                                           {B_LIGHT_BISHOP, make_score(2, 5)},
                                           {B_DARK_BISHOP, make_score(2, 5)},
                                           {B_QUEEN, make_score(10, 20)}});
constexpr XrayTable XRAY_QUEEN_DIAGONAL = make_xray({{W_PAWN, make_score(1, 2)},
                                                     {W_KNIGHT, make_score(2, 4)},
                                                     {W_KING, make_score(2, 4)},
                                                     {W_ROOK, make_score(2, 4)},
                                                     {B_KNIGHT, make_score(2, 5)},
                                                     {B_ROOK, make_score(2, 5)}});
constexpr XrayTable XRAY_QUEEN_STRAIGHT = make_xray({{W_KNIGHT, make_score(2, 4)},
                                                     {W_KING, make_score(2, 4)},
                                                     {W_LIGHT_BISHOP, make_score(2, 4)},
                                                     {W_DARK_BISHOP, make_score(2, 4)},
                                                     {B_KNIGHT, make_score(2, 5)},
                                                     {B_LIGHT_BISHOP, make_score(2, 5)},
                                                     {B_DARK_BISHOP, make_score(2, 5)}});

// Squares where enemy pawns shut a bishop in: the first and the second trap square, 64 = none. The table is
// its own mirror, so Black bishops read it unchanged against White pawns.
struct BishopTrap {
    uint8_t first = 64, second = 64;
};
struct BishopTrapTable {
    BishopTrap at[64];
};
constexpr BishopTrapTable make_bishop_traps() {
    BishopTrapTable t{};
    const int entries[][3] = {{B1, C2, D1}, {G1, F2, E1}, {A2, B3, C2}, {H2, G3, F2},
                              {A3, B4, C3}, {H3, G4, F3}, {A6, B5, C6}, {H6, G5, F6},
                              {A7, B6, C7}, {H7, G6, F7}, {B8, C7, D8}, {G8, F7, E8}};
    for (const auto &e : entries) t.at[e[0]] = {static_cast<uint8_t>(e[1]), static_cast<uint8_t>(e[2])};
    return t;
}
constexpr BishopTrapTable BISHOP_TRAP = make_bishop_traps();

// Files b-g of the side's fourth, fifth and sixth ranks.
template <Colour Us>
constexpr uint64_t OUTPOST_ZONE = Us == White ? 0x00007E7E7E000000ULL : 0x0000007E7E7E0000ULL;

} // namespace

template <Colour Us> inline uint64_t forward_ranks(int sq) {
    return Us == White ? ranks_above[rank_of(sq)] : ranks_below[rank_of(sq)];
}
template <Colour Us> inline uint64_t backward_ranks(int sq) {
    return Us == White ? ranks_below[rank_of(sq)] : ranks_above[rank_of(sq)];
}
template <Colour Us> inline uint64_t front_span(int sq) {
    return Us == White ? front_span_white[sq] : front_span_black[sq];
}
// The square of the set nearest to the side's first rank (a non-empty set).
template <Colour Us> inline int nearest_square(uint64_t set) {
    return Us == White ? lowest_square(set) : highest_square(set);
}

// Prepares the record for both colours at once. attacks, checkers, xray_blockers and threats are
// indexed by the side that makes them, but king_attackers and king_attack_weight by the side whose
// king is under fire.
ZEPHALIN_NODE_CALL void init_eval_work(BoardThread &t, EvalWork &w) {
    const uint64_t white_pawns = t.board.piece_bb[W_PAWN], black_pawns = t.board.piece_bb[B_PAWN];
    w.pawn_attacks[White] = pawn_attack_set<White>(white_pawns);
    w.pawn_attacks[Black] = pawn_attack_set<Black>(black_pawns);
    // The mask keeps the table index within 0 to 63.
    w.king_zone[White] = king_attacks[t.board.white_king_square & 63];
    w.king_zone[Black] = king_attacks[t.board.black_king_square & 63];
    // The attack sets start from the pawns, and evaluate_pieces ORs in the squares of queens,
    // rooks, bishops and knights. King attacks are not added here.
    w.attacks[White] = w.pawn_attacks[White];
    w.attacks[Black] = w.pawn_attacks[Black];
    // A pawn checks when a pawn of the other colour on the king's square would attack it.
    w.checkers[White] = pawn_attack_set<Black>(t.board.piece_bb[B_KING]) & white_pawns;
    w.checkers[Black] = pawn_attack_set<White>(t.board.piece_bb[W_KING]) & black_pawns;
    w.xray_blockers[White] = w.xray_blockers[Black] = 0;
    // Pawns reaching the king zone count as one attacker of weight 0.
    w.king_attackers[Black] = (w.pawn_attacks[White] & w.king_zone[Black]) != 0;
    w.king_attackers[White] = (w.pawn_attacks[Black] & w.king_zone[White]) != 0;
    w.king_attack_weight[White] = w.king_attack_weight[Black] = 0;
    w.threats[White] = w.threats[Black] = 0;
}

// The result is from the view of Us, with positive values good for that side, so the two colours'
// results must be subtracted to get one view. Calling it twice for the same colour without a fresh
// init_eval_work would count attackers and threats twice.
template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_pieces(BoardThread &t, EvalWork &w, const PawnEntry &pawns) {
    using S = Side<Us>;
    constexpr Colour Them = S::them;
    constexpr int ours_off = S::offset, theirs_off = Side<Them>::offset;
    // Zero for White. For Black, the XOR in the x-ray step turns a piece code into that of the
    // other colour, so one table serves both sides.
    constexpr int colour_swap = BLACK_OFFSET * (Us == Black);
    const uint64_t *bb = t.board.piece_bb;

    const uint64_t ours = bb[S::all], theirs = bb[S::enemy_all];
    const uint64_t our_pawns = bb[W_PAWN + ours_off], their_pawns = bb[W_PAWN + theirs_off];
    const uint64_t our_king = bb[W_KING + ours_off], their_king = bb[W_KING + theirs_off];
    const uint64_t our_rooks = bb[W_ROOK + ours_off], our_queens = bb[W_QUEEN + ours_off];
    const uint64_t their_knights = bb[W_KNIGHT + theirs_off];
    const uint64_t their_bishops = bb[W_LIGHT_BISHOP + theirs_off] | bb[W_DARK_BISHOP + theirs_off];
    const uint64_t their_heavies = bb[W_ROOK + theirs_off] | bb[W_QUEEN + theirs_off];
    const uint64_t their_queens = bb[W_QUEEN + theirs_off];
    const uint64_t their_pawn_attacks = w.pawn_attacks[Them];
    const uint64_t own_zone = w.king_zone[Us], enemy_zone = w.king_zone[Them];
    // Squares under enemy pawn attack do not count as mobility for queens and rooks. A rook,
    // unlike a queen, also gets credit for squares held by its own pieces, as only its own pawns
    // are excluded. Minor pieces additionally count enemy pieces that a pawn defends.
    const uint64_t queen_area = ~ours & ~their_pawn_attacks;
    const uint64_t rook_area = ~our_pawns & ~their_pawn_attacks;
    const uint64_t minor_area = queen_area | (theirs & ~their_pawns);
    // Enemy men that no enemy pawn defends; other defenders are ignored.
    const uint64_t loose = theirs & ~their_pawn_attacks;
    const uint64_t undefended_pawns = their_pawns & ~their_pawn_attacks;
    const uint64_t their_pawns_or_king = their_pawns | their_king;
    const uint64_t their_last_two_ranks = relative_rank_mask<Us>(6) | relative_rank_mask<Us>(7);
    const int their_king_square = (Us == White ? t.board.black_king_square : t.board.white_king_square) & 63;
    uint8_t *const pin_source = Us == White ? t.pin_source_white : t.pin_source_black;

    PackedScore score = 0;
    // A pawn is blocked by a man of either colour directly in front of it.
    const uint64_t squares_in_front = Us == White ? our_pawns << 8 : our_pawns >> 8;
    score -= popcount(squares_in_front & t.board.occupied) * BLOCKED_PAWN;

    // The single piece between a slider and the enemy king: both attack sets along that line meet on it.
    auto xray = [&](int from, uint64_t slider_line, uint64_t king_line, const XrayTable &table) {
        // With two or more men in between, the slider's attacks and the king's end on different
        // squares, so the intersection is empty. Callers rule out a direct check and test that
        // both stand on one line; without that line test, the two sets could cross on unrelated
        // squares.
        const uint64_t blocker = slider_line & king_line;
        if (!blocker) return;
        const int sq = lowest_square(blocker);
        w.xray_blockers[Us] |= blocker;
        // init_eval_work clears the blocker mask but leaves pin_source alone, so the mask tells
        // which entries belong to the current position.
        pin_source[sq] = static_cast<uint8_t>(from);
        score += table.value[t.board.mailbox[sq] ^ colour_swap];
    };
    auto hit_king_zone = [&](uint64_t attacks, int weight) {
        if (attacks & enemy_zone) {
            // Each piece adds one attacker plus its weight, however many zone squares it hits. A
            // queen and a knight give 2 attackers and weight 40 + 15 = 55, and pawns reaching the
            // zone raise the count to 3.
            ++w.king_attackers[Them];
            w.king_attack_weight[Them] += weight;
        }
    };
    auto outpost_free = [&](int sq) {
        return (OUTPOST_ZONE<Us> & bit_of(sq)) &&
               !(adjacent_files[file_of(sq)] & forward_ranks<Us>(sq) & their_pawns);
    };

    // Clearing the lowest set bit steps through the pieces one by one, and an empty set skips the
    // loop.
    for (uint64_t b = our_queens; b; b &= b - 1) {
        const int sq = lowest_square(b);
        const uint64_t diagonal = bishop_attacks(t, sq), straight = rook_attacks(t, sq),
                       a = diagonal | straight;
        w.attacks[Us] |= a;
        // A direct check must be handled first, since the x-ray step assumes at least one man in
        // between. Diagonal and straight attacks are kept apart so that a queen's x-ray uses only
        // the line it shares with the king.
        if (a & their_king)
            w.checkers[Us] |= bit_of(sq);
        else if (diagonal_lines[sq] & their_king)
            xray(sq, diagonal, bishop_attacks(t, their_king_square), XRAY_QUEEN_DIAGONAL);
        else if (orthogonal_lines[sq] & their_king)
            xray(sq, straight, rook_attacks(t, their_king_square), XRAY_QUEEN_STRAIGHT);
        hit_king_zone(a, QUEEN_KING_WEIGHT);
        if (a & own_zone) score += make_score(5, 2);
        score += popcount(a & queen_area) * make_score(2, 2);
        if (a & loose) score += make_score(4, 4);
        if (bit_of(sq) & their_pawn_attacks) {
            score += make_score(-8, -12);
            // The threat is credited to the opponent, whose pawn attacks the queen. The rook,
            // bishop and knight loops do the same.
            ++w.threats[Them];
        }
        if (S::relative_rank(sq) == 6 && (their_pawns_or_king & their_last_two_ranks)) {
            // The larger bonus needs a rook that the queen sees along the seventh rank and the
            // enemy king on its back rank; otherwise an enemy pawn or king on the last two ranks
            // earns the smaller one.
            if ((straight & our_rooks & relative_rank_mask<Us>(6)) &&
                (their_king & relative_rank_mask<Us>(7)))
                score += make_score(15, 40);
            else
                score += make_score(5, 25);
        }
    }

    for (uint64_t b = our_rooks; b; b &= b - 1) {
        const int sq = lowest_square(b);
        const uint64_t a = rook_attacks(t, sq);
        w.attacks[Us] |= a;
        if (a & their_king)
            w.checkers[Us] |= bit_of(sq);
        else if (orthogonal_lines[sq] & their_king)
            xray(sq, a, rook_attacks(t, their_king_square), XRAY_ROOK);
        hit_king_zone(a, ROOK_KING_WEIGHT);
        if (a & own_zone) score += make_score(3, 1);
        score += popcount(a & rook_area) * make_score(2, 3);
        if (a & undefended_pawns) score += make_score(2, 3);
        if (a & (their_knights | their_bishops) & ~their_pawn_attacks) score += make_score(4, 5);
        if (a & their_queens) {
            score += make_score(5, 5);
            ++w.threats[Us];
        }
        if (bit_of(sq) & their_pawn_attacks) {
            score += make_score(-7, -10);
            ++w.threats[Them];
        }

        const uint64_t front = front_span<Us>(sq);
        // Only own pawns ahead of the rook close the file; one behind it does not matter.
        if (!(front & our_pawns)) {
            if (!(front & their_pawns)) {
                // An enemy minor piece defended by a pawn lowers the open-file bonus of (23, 16).
                // If an own pawn on a neighbouring file stands behind that piece and may still
                // challenge it, the rook keeps (18, 11), otherwise (13, 6).
                const uint64_t anchored = front & (their_knights | their_bishops) & their_pawn_attacks;
                if (!anchored) {
                    score += make_score(23, 16);
                } else {
                    const int t = nearest_square<Us>(anchored);
                    if (!(adjacent_files[file_of(t)] & backward_ranks<Us>(t) & our_pawns))
                        score += make_score(13, 6);
                    else
                        score += make_score(18, 11);
                }
            } else {
                const int t = nearest_square<Us>(front & their_pawns);
                // Seen from this side, enemy pawns beyond the target on neighbouring files are the
                // ones that could come to defend it. Without them the target is a lasting weakness
                // and the pressure is worth more.
                if (!(adjacent_files[file_of(t)] & forward_ranks<Us>(t) & their_pawns))
                    score += make_score(8, 11);
                else
                    score += make_score(3, 6);
            }
            // Added on top of the file bonus even when other men stand between rook and king.
            if (front & their_king) score += make_score(15, 0);
        }

        if (outpost_free(sq) && (w.pawn_attacks[Us] & bit_of(sq))) {
            // Only sideways attacks count, as the file is already scored above.
            if (a & rank_mask(rank_of(sq)) & (loose | enemy_zone))
                score += make_score(4, 6);
            else
                score += make_score(1, 2);
        }
        switch (S::relative_rank(sq)) {
        case 7:
            if (their_king & relative_rank_mask<Us>(7)) score += make_score(5, 10);
            break;
        case 6:
            if (their_pawns_or_king & their_last_two_ranks) {
                // Attack sets include the first own piece met, so two rooks side by side on the
                // seventh see each other and each gets (20, 50), or (40, 100) together.
                if ((their_king & relative_rank_mask<Us>(7)) &&
                    (a & (our_rooks | our_queens) & relative_rank_mask<Us>(6)))
                    score += make_score(20, 50);
                else
                    score += make_score(10, 30);
            }
            break;
        case 5:
            // Unlike the seventh-rank case, enemy pawns on the sixth rank itself also count as
            // targets.
            if (their_pawns_or_king & (their_last_two_ranks | relative_rank_mask<Us>(5)))
                score += make_score(5, 15);
            break;
        default:
            break;
        }
    }

    for (uint64_t b = bb[W_LIGHT_BISHOP + ours_off] | bb[W_DARK_BISHOP + ours_off]; b; b &= b - 1) {
        const int sq = lowest_square(b);
        const uint64_t a = bishop_attacks(t, sq);
        w.attacks[Us] |= a;
        if (a & their_king)
            w.checkers[Us] |= bit_of(sq);
        else if (diagonal_lines[sq] & their_king)
            xray(sq, a, bishop_attacks(t, their_king_square), XRAY_BISHOP);
        hit_king_zone(a, BISHOP_KING_WEIGHT);
        if (a & own_zone) score += make_score(2, 1);
        // Only squares ahead of the bishop count, so retreat squares earn no mobility.
        score += popcount(a & minor_area & forward_ranks<Us>(sq)) * make_score(5, 5);
        if (a & undefended_pawns) score += make_score(3, 4);
        if (a & their_knights & ~their_pawn_attacks) score += make_score(5, 5);
        if (a & their_heavies) {
            score += make_score(7, 10);
            ++w.threats[Us];
        }
        if (bit_of(sq) & their_pawn_attacks) {
            score += make_score(-5, -7);
            ++w.threats[Them];
        }

        const bool dark = (bit_of(sq) & DARK_SQUARES) != 0;
        const uint64_t colour = dark ? DARK_SQUARES : ~DARK_SQUARES;
        // Undefended enemy pawns of the bishop's colour that it has already passed are endgame
        // targets, whether or not it attacks them now.
        score += popcount(undefended_pawns & colour & backward_ranks<Us>(sq)) * make_score(0, 2);
        const int own_weight = Us == White ? (dark ? pawns.white_dark_pawns : pawns.white_light_pawns)
                                           : (dark ? pawns.black_dark_pawns : pawns.black_light_pawns);
        const int their_weight = Us == White ? (dark ? pawns.black_dark_pawns : pawns.black_light_pawns)
                                             : (dark ? pawns.white_dark_pawns : pawns.white_light_pawns);
        // Pawns on the bishop's own square colour hinder it, enemy ones half as much, rounded
        // down. An own weight of 9 and an enemy weight of 5 give k = 9 + 2 = 11, taken off both
        // halves.
        const int k = own_weight + their_weight / 2;
        score -= make_score(k, k);

        if (outpost_free(sq) && (w.pawn_attacks[Us] & bit_of(sq)))
            score += (a & (loose | enemy_zone)) ? make_score(4, 6) : make_score(1, 2);

        const BishopTrap trap = BISHOP_TRAP.at[sq];
        // The range test must come before bit_of, because 64 marks a square without a trap and is
        // no valid bit number.
        if (trap.first < 64 && (their_pawns & bit_of(trap.first)))
            score += (their_pawns & bit_of(trap.second)) ? make_score(-80, -80) : make_score(-40, -40);
    }

    for (uint64_t b = bb[W_KNIGHT + ours_off]; b; b &= b - 1) {
        const int sq = lowest_square(b);
        const uint64_t a = knight_attacks[sq];
        w.attacks[Us] |= a;
        if (a & their_king) w.checkers[Us] |= bit_of(sq);
        // The king's square is included because a knight can check without touching the zone: from
        // c7 it attacks a king on e8 but none of d8, d7, e7, f7 and f8.
        if (a & (enemy_zone | their_king)) {
            ++w.king_attackers[Them];
            w.king_attack_weight[Them] += KNIGHT_KING_WEIGHT;
        }
        if (a & (own_zone | our_king)) score += make_score(4, 2);
        score += popcount(a & minor_area & forward_ranks<Us>(sq)) * make_score(6, 8);
        if (a & undefended_pawns) score += make_score(3, 4);
        if (a & their_bishops & ~their_pawn_attacks) score += make_score(5, 5);
        if (a & their_heavies) {
            score += make_score(7, 10);
            ++w.threats[Us];
        }
        if (bit_of(sq) & their_pawn_attacks) {
            score += make_score(-5, -7);
            ++w.threats[Them];
        }
        if (outpost_free(sq)) {
            // Three steps: an unsupported outpost, one held by a pawn, and one held by a pawn with
            // something to attack. In the last case a White knight on d5 gets (11, 13) for its
            // rank plus (3, 3) for the central file, (14, 16) in all.
            if (!(w.pawn_attacks[Us] & bit_of(sq))) {
                score += make_score(2, 3);
            } else if (!(a & (loose | enemy_zone))) {
                score += make_score(4, 6);
            } else {
                score += S::relative_rank(sq) == 4 ? make_score(11, 13) : make_score(9, 11);
                if (file_of(sq) == 3 || file_of(sq) == 4) score += make_score(3, 3);
            }
        }
    }
    return score;
}

// The template body is visible only in this source file, so both colours are instantiated here for
// callers elsewhere to link against.
template PackedScore evaluate_pieces<White>(BoardThread &t, EvalWork &, const PawnEntry &);
template PackedScore evaluate_pieces<Black>(BoardThread &t, EvalWork &, const PawnEntry &);

// White's view. A single threat scores nothing and a third adds nothing to the second; when both
// sides have two or more, the terms cancel out.
PackedScore threat_term(const EvalWork &w) {
    PackedScore score = 0;
    if (w.threats[White] >= 2) score += make_score(15, 25);
    if (w.threats[Black] >= 2) score -= make_score(15, 25);
    return score;
}

} // namespace zephalin
