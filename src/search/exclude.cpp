/*
 * Searches a position against beta with one move left out, to learn whether the rest can hold beta
 * without it. The deep cut node calls it with a lowered beta for its hash move and extends that
 * move when the rest fail low. The course is that of the all node: clamp, draw test, table probe,
 * null move, then the picker loop. The probe and all stores take the key from exclusion_key, not
 * the node's own.
 */
#include "search/exclude.hpp"

#include "board/keys.hpp"
#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int CHILD_WINDOW = 300;  // the child's evaluation window around beta
constexpr int PRUNING_DEPTH = 19;  // futility and exchange pruning stop above this depth
constexpr int FUTILITY_BASE = 192; // beta - eval >= 48d - 192: captures and checks only
constexpr int MARGIN_BASE = 30;    // m starts at beta + 2f + 30
constexpr int LATE_COUNT = 6;
constexpr int LATE_MARGIN_FACTOR = 6;
constexpr int CHILD_FUTILITY_BASE = 15;
constexpr int EXCHANGE_MARGIN = 125;
constexpr int HISTORY_MARGIN = 50;
} // namespace

// Only the two squares enter the key, so moves that share them, such as the promotions of one pawn
// step, share table entries.
template <Colour Us> ZEPHALIN_NODE_CALL uint64_t exclusion_key(BoardThread &t, uint32_t excluded) {
    constexpr PieceCode our_king = Side<Us>::king, their_king = Side<Side<Us>::them>::king;
    return here(t).key ^ piece_square_keys[our_king][move_from(excluded)] ^
           piece_square_keys[their_king][move_to(excluded)];
}

template <Colour Us>
ZEPHALIN_NODE_CALL int search_exclude(SearchThread &t, int beta, int depth, uint32_t excluded) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    const uint32_t x = move15(excluded);
    if (beta < -ZERO_WINDOW_LIMIT) return -ZERO_WINDOW_LIMIT;
    if (beta > ZERO_WINDOW_LIMIT) return ZERO_WINDOW_LIMIT;
    PlyState &node_state = here(t);
    if (at_ply_limit(t)) return ply_limit_score(t);
    best_move_field(t) = 0;
    if (is_draw(t)) return 0;
    count_node_entry(t);

    const uint64_t key = exclusion_key<Us>(t, x);
    const TransProbe probe = trans_probe<ProbeKind::Exclude>(key, d, beta - 1, beta, has_piece<Us>(t));
    if (probe.cutoff) return probe.value;
    const uint32_t hash_move = probe.move;
    const int eval = node_state.eval;

    if (eval >= beta && has_piece<Us>(t)) {
        null_move_make(t);
        const int score = -zero_window_child<Them, Deep::Cut>(t, 1 - beta, null_move_depth(d, eval, beta));
        null_move_undo(t);
        if (score >= beta) {
            if (!hash_move) trans_store_lower(key, 0, d, score);
            return score;
        }
    }

    MovePicker picker;
    const int f = set_up_deep_picker<Us>(t, picker, hash_move, beta, eval, d, FUTILITY_BASE);

    // At the top of the loop l is k + 1 and m is beta + 30 + 2k. With d = 8 and six moves counted,
    // a late quiet move is dropped when gain + 24 + eval < beta + 42.
    int k = f, l = f + 1, m = beta + 2 * f + MARGIN_BASE;
    const uint64_t blockers = xray_blockers<Us>(t);
    while (const uint32_t w = next_move<Us>(t, picker)) {
        const uint32_t mv = move15(w);
        // Skipped before any counting, so the other moves are reduced as if it were not in the
        // list.
        if (mv == x) continue;
        const int from = move_from(mv), to = move_to(mv);
        const int piece = t.board.mailbox[from];
        const bool from_blocker = (blockers & bit_of(from)) != 0;
        const bool quiet_stage = picker.stage == STAGE_QUIET;
        if (moves_back(t, mv, beta) ||
            (d <= PRUNING_DEPTH && quiet_stage && !from_blocker &&
             ((k >= LATE_COUNT && !(w & SPECIAL_OR_CHECK) &&
               gain_of(t, piece, mv) + LATE_MARGIN_FACTOR * pow2(d - 6) + eval < m) ||
              (pow2(d - 5) + eval < beta + EXCHANGE_MARGIN && piece != Side<Us>::king &&
               !(w & MOVE_CHECK_FLAG) && !see_ok<Us>(t, mv))))) {
            k += 1;
            l += 1;
            m += 2;
            continue;
        }
        const bool quiet = is_quiet(t, mv);
        const bool capture = is_capture(t, mv);
        if (!make_legal<Us>(t, mv, beta - CHILD_WINDOW, beta + CHILD_WINDOW)) continue;
        // Raised here for every move made, which is why the paths below step only k and l.
        m += 2;
        const int p =
            piece == Side<Us>::pawn && Side<Us>::relative_rank(to) >= 5 && passed_on<Us>(t, to) ? 1 : 0;

        int score;
        if (gives_check<Us>(t)) {
            score = -search_cut_check<Them>(t, 1 - beta, d - 1);
        } else if (k > 5 && d <= PRUNING_DEPTH && !capture &&
                   pow2(d - 5) - here(t).eval < beta + k - CHILD_FUTILITY_BASE) {
            // The child's eval is the opponent's view, hence the minus sign in the test. With d =
            // 8 and k = 6 the move is dropped when that negated eval is under beta - 17.
            unmake_move<Us>(t, mv);
            k += 1;
            l += 1;
            continue;
        } else {
            const int full = d + p - 2;
            // With d = 8, k = 3, l = 4 and no passed pawn, full is 6 and the reduced depth 4.
            score =
                reduced_then_full<Them, Deep::Cut>(t, beta, quiet_stage && k > 2, full - log2_floor(l), full);
        }
        unmake_move<Us>(t, mv);
        if (score >= beta) {
            if (quiet) reward_quiet(t, mv, d);
            trans_store_lower(key, mv, d, score);
            return score;
        }
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(t, mv, d);
        k += 1;
        l += 1;
    }
    // An empty loop is not stalemate here: the excluded move still exists, so having no other move
    // counts as a fail low.
    trans_store_upper(key, d, beta - 1);
    return beta - 1;
}

template uint64_t exclusion_key<White>(BoardThread &t, uint32_t);
template uint64_t exclusion_key<Black>(BoardThread &t, uint32_t);
template int search_exclude<White>(SearchThread &t, int, int, uint32_t);
template int search_exclude<Black>(SearchThread &t, int, int, uint32_t);

} // namespace zephalin
