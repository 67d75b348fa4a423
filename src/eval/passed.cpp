/*
 * Scores passed pawns for the full evaluation and evaluates positions with only kings and pawns
 * from start to finish. Both parts walk the passed files of the pawn entry and judge the most
 * advanced own pawn on each. The pawn-ending path scales material plus pawn terms, adds a bonus
 * for a won race, then lets draw rules and the king-and-pawn tables override the sum before it
 * writes the current PlyState. Those tables and the unstoppable-pawn sets must be filled
 * beforehand.
 */
#include "eval/passed.hpp"

#include <algorithm>
#include <bit>

#include "board/attacks.hpp"
#include "eval/eval_thread.hpp"
#include "eval/kpk.hpp"
#include "eval/material.hpp"
#include "eval/pawns.hpp"

namespace zephalin {

namespace {

// By the pawn's rank counted from its own side; 0 where a pawn gains nothing.
constexpr PackedScore PASSED_FREE_SQUARE[8] = {
    0, 0, 0, make_score(1, 2), make_score(2, 3), make_score(3, 5), make_score(5, 10), 0};
constexpr PackedScore PASSED_NO_OWN_BLOCKER[8] = {0, 0, 0, 0, 0, make_score(3, 5), make_score(5, 10), 0};
constexpr PackedScore PASSED_NO_ENEMY_BLOCKER[8] = {
    0, 0, 0, 0, make_score(5, 10), make_score(15, 30), make_score(25, 50), 0};
constexpr PackedScore PASSED_SAFE_PATH[8] = {
    0, 0, 0, 0, make_score(5, 10), make_score(10, 20), make_score(20, 40), 0};
constexpr PackedScore PASSED_QUEEN_ENDING[8] = {
    0, 0, 0, make_score(5, 5), make_score(10, 10), make_score(20, 20), make_score(40, 40), 0};

constexpr uint64_t FILE_B = FILE_A << 1, FILE_G = FILE_A << 6;

// A pawn race won by the rule of the square is worth this much on top of the pawn's rank.
constexpr int RACE_BASE = 150, RACE_PER_RANK = 50;
// A won king-and-pawn ending: the pawn's rank and the piece-square endgame on top of this.
constexpr int KPK_WIN_BASE = 250, KPK_WIN_PER_RANK = 75;

// The set must not be empty, so callers test the file first. Squares count up from White's first
// rank, which makes Black's most advanced pawn the lowest one.
template <Colour Us> inline int most_advanced(uint64_t pawns) {
    return Us == White ? highest_square(pawns) : lowest_square(pawns);
}

inline uint64_t king_corner(int corner) { return bit_of(corner) | king_attacks[corner]; }

// The rank of the side's most advanced passed pawn that the enemy king cannot stop, 0 if none.
template <Colour Us> int best_unstoppable(BoardThread &t, const PawnEntry &pawns, bool us_to_move) {
    using S = Side<Us>;
    const uint64_t *bb = t.board.piece_bb;
    const uint64_t our_pawns = bb[S::pawn];
    const int our_king = (Us == White ? t.board.white_king_square : t.board.black_king_square) & 63;
    const int their_king = (Us == White ? t.board.black_king_square : t.board.white_king_square) & 63;
    const uint64_t *escort = Us == White ? king_escort_white : king_escort_black;
    const uint64_t *far = Us == White ? (us_to_move ? square_far_mover_white : square_far_waiter_white)
                                      : (us_to_move ? square_far_mover_black : square_far_waiter_black);
    const uint64_t *front = Us == White ? front_span_white : front_span_black;
    int best = 0;
    for (uint64_t files = Us == White ? pawns.white_passed_files : pawns.black_passed_files; files;
         files &= files - 1) {
        const uint64_t on_file = our_pawns & file_mask(lowest_square(files));
        if (!on_file) continue;
        const int s = most_advanced<Us>(on_file);
        // Either the own king guards the whole path, wherever the enemy king stands, or the path
        // holds no own piece and the enemy king is too far away. The second test depends on who is
        // to move.
        const bool unstoppable =
            (escort[s] & bit_of(our_king)) || (!(front[s] & bb[S::all]) && (far[s] & bit_of(their_king)));
        if (unstoppable) best = std::max(best, S::relative_rank(s));
    }
    return best;
}

template <Colour StM> void evaluate_pawn_ending(EvalThread &t, int material, int scale) {
    PlyState &st = *t.board.state;
    PawnEntry &pawns = pawn_hash_entry(t, st.pawn_key);
    // A different key means the slot holds another pawn structure. It is refilled before the score
    // and the passed files are read.
    if (pawns.key != st.pawn_key) evaluate_pawns(t, pawns);

    const uint64_t white_pawns = t.board.piece_bb[W_PAWN], black_pawns = t.board.piece_bb[B_PAWN];
    const int wk = t.board.white_king_square & 63, bk = t.board.black_king_square & 63;
    const int e = endgame(pawns.score + st.pst);
    const int best_white = best_unstoppable<White>(t, pawns, StM == White);
    const int best_black = best_unstoppable<Black>(t, pawns, StM == Black);

    // Pawns at or beyond a rank (counted from their own side) that could still race.
    auto white_from = [&](int r) { return white_pawns & (ALL_SQUARES << (8 * r)); };
    // For r = 5 the shift by 40 leaves squares 0 to 23, which are Black's relative ranks 5 and
    // beyond.
    auto black_from = [&](int r) { return black_pawns & (ALL_SQUARES >> (8 * r)); };

    int v = (material + e) * scale / 128;
    // The side to move needs a lead of one rank, the other side two, since it is a move behind.
    // With White to move, ranks 5 for White and 4 for Black add 50 * 5 + 150 = 400; with Black to
    // move they add nothing. An enemy pawn on the tested ranks cancels the bonus even if it is not
    // passed.
    if constexpr (StM == White) {
        if (best_black < best_white && !black_from(best_white)) v += RACE_PER_RANK * best_white + RACE_BASE;
        if (best_white + 1 < best_black && !white_from(best_black - 1))
            v -= RACE_PER_RANK * best_black + RACE_BASE;
    } else {
        if (best_black + 1 < best_white && !black_from(best_white - 1))
            v += RACE_PER_RANK * best_white + RACE_BASE;
        if (best_white < best_black && !white_from(best_black)) v -= RACE_PER_RANK * best_black + RACE_BASE;
    }

    const uint64_t white_zone = king_attacks[wk], black_zone = king_attacks[bk];
    const uint64_t white_king = t.board.piece_bb[W_KING], black_king = t.board.piece_bb[B_KING];
    st.white_attacks = pawn_attack_set<White>(white_pawns) | white_zone;
    st.black_attacks = pawn_attack_set<Black>(black_pawns) | black_zone;
    // A Black pawn on the Black king's square would attack exactly the squares from which White
    // pawns attack that king, so the lookup uses the opposite colour.
    st.white_checkers = pawn_attack_set<Black>(black_king) & white_pawns;
    st.black_checkers = pawn_attack_set<White>(white_king) & black_pawns;
    if (white_zone & black_king) {
        st.white_checkers |= white_king;
        st.black_checkers |= black_king;
    }
    // With no sliding pieces on the board, nothing can stand between one and a king.
    st.white_xray_blockers = st.black_xray_blockers = 0;

    const bool one_pawn = (st.flags & ENDING_KIND_MASK) == ENDING_ONE_PAWN;
    // The side ahead must be able to win. Having no pawns, or only pawns on one edge file with the
    // enemy king in the promotion corner, makes it a draw; the table then settles a single pawn.
    if (v > 0) {
        if (!white_pawns) {
            v = 0;
        } else if ((!(white_pawns & ~FILE_H) && (black_king & king_corner(H8))) ||
                   (!(white_pawns & ~FILE_A) && (black_king & king_corner(A8)))) {
            v = 0;
        } else if (one_pawn) {
            // A pawn on its first or last rank (a hand-made position) is never a table win.
            const int pawn = lowest_square(white_pawns);
            const bool win = StM == White ? kpk_mover_wins(wk, bk, pawn) : kpk_waiter_wins(wk, bk, pawn);
            // Replaces the whole sum, race bonus included. A winning pawn on the sixth rank has
            // rank index 5 and scores 75 * 5 + 250 = 625 plus the piece-square part.
            v = win ? KPK_WIN_PER_RANK * rank_of(pawn) + KPK_WIN_BASE + endgame(st.pst) : 0;
        }
    } else if (v < 0) {
        if (!black_pawns) {
            v = 0;
        } else if ((!(black_pawns & ~FILE_H) && (white_king & king_corner(H1))) ||
                   (!(black_pawns & ~FILE_A) && (white_king & king_corner(A1)))) {
            v = 0;
        } else if (one_pawn) {
            // The board turned by 180 degrees with the colours swapped gives a White pawn.
            const int pawn = 63 - lowest_square(black_pawns);
            // A Black pawn on e3, square 20, turns into 43, d6, with rank index 5. Both kings must
            // be turned too, and Black's goes first as the pawn side's king.
            const bool win = StM == Black ? kpk_mover_wins(63 - bk, 63 - wk, pawn)
                                          : kpk_waiter_wins(63 - bk, 63 - wk, pawn);
            v = win ? endgame(st.pst) - KPK_WIN_PER_RANK * rank_of(pawn) - KPK_WIN_BASE : 0;
        }
    }

    // Only eval is turned to the side to move; positional stays in White's view, like material.
    st.eval = StM == White ? v : -v;
    // The next position's lazy estimate and gain update start from these two, so they must describe this
    // position rather than whatever an earlier line left in the record.
    st.positional = v - material;
    st.lazy_count = 0;
}

} // namespace

template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_passed_pawns(BoardThread &t, const EvalWork &w,
                                                     const PawnEntry &pawns, uint8_t flags) {
    using S = Side<Us>;
    constexpr Colour Them = S::them;
    const uint64_t *bb = t.board.piece_bb;
    const uint64_t our_pawns = bb[S::pawn];
    const uint8_t ending = flags & ENDING_KIND_MASK;
    PackedScore score = 0;
    for (uint64_t files = Us == White ? pawns.white_passed_files : pawns.black_passed_files; files;
         files &= files - 1) {
        const uint64_t on_file = our_pawns & file_mask(lowest_square(files));
        if (!on_file) continue;
        const int s = most_advanced<Us>(on_file);
        const int r = S::relative_rank(s);
        // The bonus tables are 0 below rank 3, but the king penalty further down is not: at rank 2
        // it would still take 2.
        if (r < 3) continue;
        const uint64_t front = Us == White ? front_span_white[s] : front_span_black[s];

        if (ending == ENDING_ROOKS) {
            if (front & bb[S::rook]) {
                if (r == 6) score -= make_score(100, 100);
                if (r == 5) score -= make_score(25, 25);
            }
            if (front & bb[S::king]) {
                const uint64_t their_rooks = bb[Side<Them>::rook];
                const uint64_t king = bb[S::king];
                // The rook on the next file shuts the king in ahead of its own pawn. The cost
                // doubles with each rank, from 4 at rank 3 to 32 at rank 6.
                if (((king & FILE_A) && (their_rooks & FILE_B)) ||
                    ((king & FILE_H) && (their_rooks & FILE_G)))
                    score -= make_score(0, 1 << (r - 1));
            }
        }
        // From the last rank the shift leaves the board and gives an empty set; the tables are 0
        // at index 7, so such a pawn gains nothing.
        const uint64_t stop = Us == White ? bit_of(s) << 8 : bit_of(s) >> 8;
        if (!(stop & t.board.occupied)) score += PASSED_FREE_SQUARE[r];
        if (!(front & bb[S::all])) score += PASSED_NO_OWN_BLOCKER[r];
        if (!(front & bb[S::enemy_all])) score += PASSED_NO_ENEMY_BLOCKER[r];
        // An attacked square does no harm if the own side covers it too. If enemy attacks were
        // still missing from the set, the bonus would be given wrongly. A rank 6 pawn that earns
        // all four terms collects make_score(55, 110).
        if (!(front & w.attacks[Them] & ~w.attacks[Us])) score += PASSED_SAFE_PATH[r];
        if (ending == ENDING_QUEENS) {
            if (r == 6 && (front & bb[S::queen])) score -= make_score(10, 10);
            score += PASSED_QUEEN_ENDING[r];
        }
    }
    return score;
}

// The template body is in this source file, so these instantiations are what other sources
// including the header link against.
template PackedScore evaluate_passed_pawns<White>(BoardThread &t, const EvalWork &, const PawnEntry &,
                                                  uint8_t);
template PackedScore evaluate_passed_pawns<Black>(BoardThread &t, const EvalWork &, const PawnEntry &,
                                                  uint8_t);

ZEPHALIN_NODE_CALL void evaluate_pawn_ending_white(EvalThread &t, int material, int scale) {
    evaluate_pawn_ending<White>(t, material, scale);
}
ZEPHALIN_NODE_CALL void evaluate_pawn_ending_black(EvalThread &t, int material, int scale) {
    evaluate_pawn_ending<Black>(t, material, scale);
}

} // namespace zephalin
