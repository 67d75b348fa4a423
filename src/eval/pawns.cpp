/*
 * Turns the pawns, king squares and castling rights of a position into one pawn entry.
 * evaluate_pawns first clears the entry's running counts, then runs the same templated pass over
 * each colour's pawns and subtracts Black's result from White's. Both passes lower one shared
 * record of how near the kings stand to a pawn, and that record is scored only after the second
 * pass. The king shelters are worked out last and stored beside the structure score, which does
 * not contain them.
 */
#include "eval/pawns.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/attacks.hpp"
#include "eval/eval_thread.hpp"
#include "eval/tables.hpp"

namespace zephalin {

namespace {

// Terms by the pawn's rank index counted from its own side (0 = first rank).
using RankScores = PackedScore[8];
constexpr RankScores PASSED_BASE = {
    0, 0, 0, make_score(10, 10), make_score(20, 25), make_score(40, 50), make_score(60, 75), 0};
constexpr RankScores PASSED_PROTECTED = {
    0, 0, 0, 0, make_score(5, 10), make_score(10, 15), make_score(15, 25), 0};
constexpr RankScores PASSED_ONE_WING = {0, 0, 0, 0, make_score(2, 5), make_score(5, 10), make_score(10, 20),
                                        0};
constexpr RankScores PASSED_CONNECTED = {
    0, 0, 0, 0, make_score(5, 10), make_score(10, 15), make_score(20, 30), 0};
constexpr RankScores CANDIDATE_BONUS = {0, 0, 0, make_score(5, 5), make_score(10, 12), make_score(20, 25),
                                        0, 0};
constexpr int PASSER_OWN_KING[8] = {0, 0, 0, 1, 2, 3, 5, 0}; // endgame, per unit of king distance
constexpr int PASSER_ENEMY_KING[8] = {0, 0, 0, 2, 4, 6, 10, 0};
constexpr int FIRST_KING_TERM_RANK = 3, LAST_KING_TERM_RANK = 6;

constexpr uint8_t DRAW_WEIGHT[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0}; // by a number of files

// By square: pawns in the centre weigh more in the bishop terms.
constexpr uint8_t PAWN_SQUARE_WEIGHT[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    1, 1, 2, 2, 2, 2, 1, 1, //
    1, 2, 3, 3, 3, 3, 2, 1, //
    1, 2, 3, 5, 5, 3, 2, 1, //
    1, 2, 3, 5, 5, 3, 2, 1, //
    1, 2, 3, 3, 3, 3, 2, 1, //
    1, 1, 2, 2, 2, 2, 1, 1, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};

constexpr PackedScore PAWN_ISLAND = make_score(0, -3);
constexpr PackedScore PAWN_GAP = make_score(-1, -2);
// A pawn with no pawn in front of it on its file...
constexpr PackedScore DOUBLED_OPEN = make_score(-4, -8);
constexpr PackedScore DOUBLED_ISOLATED_OPEN = make_score(-10, -18);
constexpr PackedScore ISOLATED_OPEN = make_score(-15, -20);
constexpr PackedScore BACKWARD_OPEN = make_score(-10, -15);
// ...and one that has a pawn in front of it.
constexpr PackedScore DOUBLED_CLOSED = make_score(-2, -4);
constexpr PackedScore DOUBLED_ISOLATED_CLOSED = make_score(-4, -8);
constexpr PackedScore ISOLATED_CLOSED = make_score(-5, -8);
constexpr PackedScore BACKWARD_CLOSED = make_score(-5, -5);
constexpr PackedScore CASTLING_RIGHT = make_score(5, 0);
constexpr PackedScore KING_ATTACKS_LOOSE_PAWN = make_score(0, 5);

constexpr int CASTLED_SHELTER_MARGIN = 5; // a castling square's shelter counts only when this much better
constexpr int FAR_DISTANCE = 30000;
constexpr int CONNECTED_PASSERS_REMEMBERED = 2;
constexpr uint64_t FILE_A = 0x0101010101010101ULL;

template <Colour Us> constexpr uint64_t shift_up(uint64_t b) { return Us == White ? b << 8 : b >> 8; }
template <Colour Us> constexpr uint64_t pawn_attack_set(uint64_t b) {
    return Us == White ? ((b & FILES_A_TO_G) << 9) | ((b & FILES_B_TO_H) << 7)
                       : ((b & FILES_A_TO_G) >> 7) | ((b & FILES_B_TO_H) >> 9);
}
// The pawn of the set nearest to the side's own first rank, on the lowest file among those of that rank:
// Black's ranks are walked down from the eighth, its files from a to h as White's are.
template <Colour Us> int rearmost(uint64_t b) {
    return Us == White ? lowest_square(b) : lowest_square(__builtin_bswap64(b)) ^ 56;
}
template <Colour Us> int pawn_king(BoardThread &t, bool own) {
    return (Us == White) == own ? t.board.white_king_square : t.board.black_king_square;
}

// The three folds OR the eight ranks into the lowest byte, so bit f is set when file f holds at
// least one pawn: pawns on a2, a5 and c4 give 0b101.
uint8_t file_set(uint64_t b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return static_cast<uint8_t>(b & 0xFF);
}

// Rank steps count half when the king stands ahead of the pawn (or its front square) in its direction of
// travel.
template <Colour PawnColour> int king_pawn_distance(int king, int sq) {
    // A file step costs 6, so that half a rank step is still a whole number. For a White pawn on
    // e4, a king on e6 is at 3 * 2 = 6 and a king on e2 at 6 * 2 = 12. On equal ranks the test can
    // go either way, but the rank difference is then zero.
    bool ahead = PawnColour == White ? sq < king : sq > king;
    int rank_weight = ahead ? 3 : 6;
    return std::max(6 * std::abs(file_of(king) - file_of(sq)),
                    rank_weight * std::abs(rank_of(king) - rank_of(sq)));
}

// The least distance from each king to a pawn of either colour. Both score_side calls lower the
// same object, so it is complete only after the second one.
struct KingDistances {
    int white = FAR_DISTANCE, black = FAR_DISTANCE;
};

// References into the entry being filled. score_side adds to the counts and ORs into the file mask
// without resetting them, so they must be zero beforehand.
template <Colour Us> struct PawnSide {
    uint8_t &light;
    uint8_t &dark;
    uint8_t &passed_files;
};

// The structure terms of one side's pawns, from that side's view.
template <Colour Us> PackedScore score_side(BoardThread &t, PawnSide<Us> out, KingDistances &nearest) {
    using S = Side<Us>;
    constexpr Colour Them = S::them;
    const uint64_t own = t.board.piece_bb[S::pawn], enemy = t.board.piece_bb[Side<Them>::pawn];
    const uint64_t enemy_attacks = pawn_attack_set<Them>(enemy);
    const uint64_t *front_span = Us == White ? front_span_white : front_span_black;
    const uint64_t *support_span = Us == White ? support_span_white : support_span_black;
    const uint64_t *passed_mask = Us == White ? passed_pawn_mask_white : passed_pawn_mask_black;
    const uint64_t *defender_squares = Us == White ? pawn_attackers_white : pawn_attackers_black;
    const uint64_t *ranks_not_behind = Us == White ? ranks_from : ranks_up_to;
    const int own_king = pawn_king<Us>(t, true), enemy_king = pawn_king<Us>(t, false);

    const uint8_t files = file_set(own);
    // A file starts an island when the file to its left has no own pawn. Pawns on a, b and d give
    // 0b1011, of which bits 0 and 3 survive the mask: two islands, -6 in the endgame.
    PackedScore score = PAWN_ISLAND * popcount(files & ~(files << 1) & 0xFF);
    int passers[CONNECTED_PASSERS_REMEMBERED];
    int passer_count = 0;

    uint64_t rest = own;
    // Pawns are taken from the rear forward, so the passers remembered below are the two rearmost,
    // and a connected pair is scored once, when its later pawn is reached.
    while (rest) {
        const int s = rearmost<Us>(rest);
        rest ^= bit_of(s);
        const uint64_t sb = bit_of(s);
        const int f = file_of(s), r = S::relative_rank(s);

        nearest.white = std::min(nearest.white, king_pawn_distance<Us>(t.board.white_king_square, s));
        nearest.black = std::min(nearest.black, king_pawn_distance<Us>(t.board.black_king_square, s));

        // A pawn directly facing an enemy pawn counts double. Eight pawns of at most 5 * 2 add up
        // to no more than 80, which fits the eight-bit counters.
        const int weight = PAWN_SQUARE_WEIGHT[s] * ((shift_up<Us>(sb) & enemy) ? 2 : 1);
        uint8_t &colour_count = (sb & DARK_SQUARES) ? out.dark : out.light;
        colour_count = static_cast<uint8_t>(colour_count + weight);

        // The neighbour test must stay first: on the a-file f - 1 is negative and not a valid
        // shift, so the code relies on left2_neighbour being empty there.
        if ((left2_neighbour[s] & own) && !(own & (FILE_A << (f - 1)) & ranks_not_behind[rank_of(s)]))
            score += PAWN_GAP;

        const bool doubled = (file_without_square[s] & own) != 0;
        const bool isolated = !(adjacent_files[f] & own);
        bool backward = false;
        if (!isolated && !(support_span[s] & own)) {
            // The square the pawn must reach before a neighbour can cover it; off the board nothing attacks
            // it.
            uint64_t stop = shift_up<Us>(sb);
            // For a White pawn on e3 with a neighbour on d4, the stop square is e4; with the
            // neighbour on d5 it is e5, and failing both it is e6. The pawn is backward when an
            // enemy pawn attacks that square.
            if (!(pawn_attack_set<Us>(sb) & own)) {
                stop = shift_up<Us>(stop);
                if (!(pawn_attack_set<Us>(shift_up<Us>(sb)) & own)) stop = shift_up<Us>(stop);
            }
            backward = (stop & enemy_attacks) != 0;
        }

        if (!(front_span[s] & (own | enemy))) {
            // Doubled and isolated terms add up. For isolated White pawns on c2 and c3 with no
            // enemy pawn ahead, c3 gets (-10, -18) + (-15, -20), while c2, behind its twin, gets
            // (-4, -8) + (-5, -8) from the closed branch.
            if (doubled) score += isolated ? DOUBLED_ISOLATED_OPEN : DOUBLED_OPEN;
            if (isolated)
                score += ISOLATED_OPEN;
            else if (backward)
                score += BACKWARD_OPEN;

            const uint64_t blockers = passed_mask[s] & enemy;
            const uint64_t defenders = defender_squares[s] & own;
            // A pawn also counts as passed when it could capture each of its blockers and has at
            // least as many pawn defenders. A White pawn on e5 defended from d4 is passed against
            // a lone black pawn on d6, but not against pawns on d6 and f6.
            const bool passed = !blockers || (!(blockers & ~pawn_attack_set<Us>(sb)) &&
                                              popcount(blockers) <= popcount(defenders));
            if (!passed) {
                // A candidate skips the passer terms and is not entered in passed_files or among
                // the remembered passers.
                score += CANDIDATE_BONUS[r];
                continue;
            }
            score += PASSED_BASE[r];
            if (defenders) score += PASSED_PROTECTED[r];
            if (!(files_left_of[f] & enemy) || !(files_right_of[f] & enemy)) score += PASSED_ONE_WING[r];
            // The pair earns the values of both ranks: connected passers on rank indices 4 and 5
            // add (5, 10) + (10, 15) = (15, 25).
            for (int i = 0; i < passer_count; ++i)
                if (adjacent_files_near[s] & bit_of(passers[i]))
                    score += PASSED_CONNECTED[S::relative_rank(passers[i])] + PASSED_CONNECTED[r];
            if (passer_count < CONNECTED_PASSERS_REMEMBERED) passers[passer_count++] = s;
            out.passed_files |= static_cast<uint8_t>(1u << f);
            if (r >= FIRST_KING_TERM_RANK && r <= LAST_KING_TERM_RANK) {
                // This t is the square in front of the pawn and hides the board parameter, which
                // is why both king squares were read before the loop. At rank index 5, with the
                // enemy king at distance 12 and the own king at 6, the term is 6 * 12 - 3 * 6 =
                // 54.
                const int t = s + S::up;
                score += make_score(0, PASSER_ENEMY_KING[r] * king_pawn_distance<Us>(enemy_king, t) -
                                           PASSER_OWN_KING[r] * king_pawn_distance<Us>(own_king, t));
            }
        } else {
            if (doubled) score += isolated ? DOUBLED_ISOLATED_CLOSED : DOUBLED_CLOSED;
            if (isolated)
                score += ISOLATED_CLOSED;
            else if (backward)
                score += BACKWARD_CLOSED;
        }
    }
    return score;
}

template <Colour Us> int shelter(BoardThread &t, int king_square) {
    using S = Side<Us>;
    const ShelterEntry &entry = shelter_table[file_of(king_square)];
    const uint64_t own = t.board.piece_bb[S::pawn], enemy = t.board.piece_bb[Side<S::them>::pawn];
    // Own pawns behind the king give no cover and are masked out; the storming pawns below are
    // taken from the whole file.
    const uint64_t considered = own & (Us == White ? ranks_from : ranks_up_to)[rank_of(king_square)];
    int cover[SHELTER_ZONE_FILES];
    int sum = 0;
    for (int j = 0; j < SHELTER_ZONE_FILES; ++j) {
        const uint64_t on_file = considered & entry.zone_files[j];
        // Zero can stand for "no pawn" because a pawn never stands on its own first rank.
        cover[j] = on_file ? S::relative_rank(rearmost<Us>(on_file)) : 0;
        sum += entry.shelter[j][cover[j]];
    }
    // This compares the sum of the file terms alone, so it must run before the diagonal and storm
    // terms are added.
    if (sum == entry.no_luft_sum) sum = entry.no_luft_penalty;
    const uint64_t on_diagonal = considered & king_centre_rays[king_square];
    sum += entry.king_diagonal[on_diagonal ? S::relative_rank(rearmost<Us>(on_diagonal)) : 0];
    for (int j = 0; j < SHELTER_ZONE_FILES; ++j) {
        const uint64_t stormers = enemy & entry.zone_files[j];
        // The enemy pawn's rank is also counted from this side's first rank, so it compares
        // directly with cover[j]: a shelter pawn at index 1 stops a stormer at index 2.
        const int q = stormers ? S::relative_rank(rearmost<Us>(stormers)) : 0;
        int storm = entry.storm[j][q];
        if (q == cover[j] + 1) storm /= 2; // the storming pawn is stopped by the shelter pawn
        sum += storm;
    }
    return sum;
}

// The king's shelter, or a castling square's when the right is kept and it shelters clearly better.
template <Colour Us> PackedScore king_shelter(BoardThread &t, uint8_t castling) {
    constexpr bool white = Us == White;
    // Smaller is better here. With a current penalty of 20, a castled one of 12 gives min(20, 17)
    // = 17, while one of 16 becomes 21 and changes nothing. Only the right to castle is consulted,
    // not whether the path is clear.
    int best = shelter<Us>(t, white ? t.board.white_king_square : t.board.black_king_square);
    const uint8_t king_side = white ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
    const uint8_t queen_side = white ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
    if (castling & king_side) best = std::min(best, shelter<Us>(t, white ? G1 : G8) + CASTLED_SHELTER_MARGIN);
    if (castling & queen_side)
        best = std::min(best, shelter<Us>(t, white ? C1 : C8) + CASTLED_SHELTER_MARGIN);
    return make_score(best, 0);
}

} // namespace

void init_pawn_hash(EvalThread &t) { std::memset(t.pawn_hash, 0, sizeof t.pawn_hash); }

ZEPHALIN_NODE_CALL int shelter_white(BoardThread &t, int king_square) {
    return shelter<White>(t, king_square);
}
ZEPHALIN_NODE_CALL int shelter_black(BoardThread &t, int king_square) {
    return shelter<Black>(t, king_square);
}

ZEPHALIN_NODE_CALL void evaluate_pawns(BoardThread &t, PawnEntry &e) {
    const PlyState &st = *t.board.state;
    const uint64_t white_pawns = t.board.piece_bb[W_PAWN], black_pawns = t.board.piece_bb[B_PAWN];
    e.white_light_pawns = e.white_dark_pawns = e.black_light_pawns = e.black_dark_pawns = 0;
    e.white_passed_files = e.black_passed_files = 0;

    KingDistances nearest;
    PackedScore score =
        score_side<White>(t, {e.white_light_pawns, e.white_dark_pawns, e.white_passed_files}, nearest);
    score -= score_side<Black>(t, {e.black_light_pawns, e.black_dark_pawns, e.black_passed_files}, nearest);

    const uint8_t white_files = file_set(white_pawns), black_files = file_set(black_pawns);
    e.white_pawn_files = static_cast<uint8_t>(popcount(white_files));
    e.black_pawn_files = static_cast<uint8_t>(popcount(black_files));
    e.open_files = static_cast<uint8_t>(8 - popcount(white_files | black_files));
    // Both factors grow as the pawns thin out. White pawns on a, b and c against Black's on b and
    // c give 3 files and 1 unopposed file, so 3 * 5 = 15.
    e.white_draw_weight =
        static_cast<uint8_t>(DRAW_WEIGHT[e.white_pawn_files] *
                             DRAW_WEIGHT[popcount(static_cast<uint8_t>(white_files & ~black_files))]);
    e.black_draw_weight =
        static_cast<uint8_t>(DRAW_WEIGHT[e.black_pawn_files] *
                             DRAW_WEIGHT[popcount(static_cast<uint8_t>(black_files & ~white_files))]);

    // The sign favours the closer king: Black at 18 and White at 6 give White 12 in the endgame.
    if (white_pawns | black_pawns) score += make_score(0, nearest.black - nearest.white);

    const uint64_t loose_black = black_pawns & ~pawn_attack_set<Black>(black_pawns);
    const uint64_t loose_white = white_pawns & ~pawn_attack_set<White>(white_pawns);
    // The bonus is flat, however many undefended pawns the king touches.
    if (king_attacks[t.board.white_king_square] & loose_black) score += KING_ATTACKS_LOOSE_PAWN;
    if (king_attacks[t.board.black_king_square] & loose_white) score -= KING_ATTACKS_LOOSE_PAWN;

    score += CASTLING_RIGHT * popcount(st.castling & (CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN));
    score -= CASTLING_RIGHT * popcount(st.castling & (CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN));

    e.score = score;
    // The stored terms also depend on the kings and castling rights, so reusing an entry by this
    // key is right only if the key changes with them.
    e.key = st.pawn_key;
    e.white_shelter = king_shelter<White>(t, st.castling);
    e.black_shelter = king_shelter<Black>(t, st.castling);
}

} // namespace zephalin
