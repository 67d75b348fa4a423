#include "search/pv.hpp"

#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int IID_MIN_DEPTH = 5;   // without a hash move, search d - 4 first above this depth
constexpr int IID_DEEP_DEPTH = 9;  // and d - 8 before it above this one
constexpr int IID_SHALLOW_GAP = 8; // a hash move from a search more than 8 half plies shallower is redone
constexpr int IID_FAR_STEP = 8;    // the two searches look d - 8 and d - 4 deep
constexpr int IID_NEAR_STEP = 4;
constexpr int SINGULAR_MAX_SHORTENING = 12; // the exclusion searches look d - min(d / 2, 12) deep
constexpr int SINGULAR_DEPTH = 15;
constexpr int SINGULAR_REDUCTION = 10;
constexpr int HISTORY_MARGIN = 50;

// Internal iterative deepening: searches at d - 8 (when d > 9) and d - 4 with the widened window and
// returns the best move they leave behind, or `hash_move` when neither scores above the window.
// A position without a legal move stores nothing and has no hash move, so every search of it runs both
// searches again, twice as many at each level down: once the first has found no legal move, the second,
// with the same window on the same position, could only find that again, and is left out.
template <Colour Us>
uint32_t iterative_deepening(SearchThread &t, int alpha, int beta, int d, bool in_check, uint32_t hash_move) {
    const int a = alpha - d, b = beta + d;
    bool deeper = true;
    if (d > IID_DEEP_DEPTH) {
        t.no_legal_move_ply = -1;
        const int v = search_pv<Us>(t, a, b, d - IID_FAR_STEP, in_check);
        if (t.no_legal_move_ply == search_ply(t)) return hash_move;
        deeper = v > a;
        if (deeper) hash_move = best_move_field(t);
    }
    if (deeper && search_pv<Us>(t, a, b, d - IID_NEAR_STEP, in_check) > a) hash_move = best_move_field(t);
    return hash_move;
}

// The evasions in the order of the principal-variation node: the hash move on top, then killers,
// then by history. Returns the number of generated evasions.
template <Colour Us> int order_pv_evasions(BoardThread &t, Move *list, uint32_t hash_move) {
    Move *end = gen_evasions<Us>(t, list, ALL_SQUARES);
    const int count = static_cast<int>(end - list);
    *order_evasions(t, list, end, hash_move, true, false) = 0;
    return count;
}
} // namespace

template <Colour Us>
ZEPHALIN_NODE_CALL int search_pv(SearchThread &t, int alpha, int beta, int depth, bool in_check) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    if (beta < -PV_WINDOW_LIMIT) return -PV_WINDOW_LIMIT;
    if (alpha > PV_WINDOW_LIMIT) return PV_WINDOW_LIMIT;
    if (d <= 1) return in_check ? qsearch_pv_check<Us>(t, alpha, beta, 1) : qsearch_pv<Us>(t, alpha, beta, 1);
    PlyState &node_state = here(t);
    if (at_ply_limit(t)) return ply_limit_score(t);
    if (is_draw(t)) return 0;
    count_node_entry(t);

    best_move_field(t) = 0;
    const TransProbe probe =
        trans_probe<ProbeKind::Pv>(node_state.key, d, alpha, beta, has_piece<Us>(t), analysis_mode);
    best_move_field(t) = static_cast<uint16_t>(probe.move);
    if (probe.cutoff) return probe.value;
    uint32_t hash_move = probe.move;

    if (!hash_move && d > IID_MIN_DEPTH)
        hash_move = iterative_deepening<Us>(t, alpha, beta, d, in_check, hash_move);
    else if (d > IID_DEEP_DEPTH && probe.max_depth + IID_SHALLOW_GAP < d)
        hash_move = iterative_deepening<Us>(t, alpha, beta, d, in_check, hash_move);

    MovePicker picker;
    picker_init(picker, STAGE_HASH, hash_move);
    int se = 0;
    if (in_check) {
        const int n = order_pv_evasions<Us>(t, picker.moves, hash_move);
        se = n <= 1 ? 2 : n == 2 ? 1 : 0;
        picker.stage = STAGE_LIST;
    } else {
        picker.stage = STAGE_HASH;
    }

    if (d > SINGULAR_DEPTH && hash_move && se < 2 && move_valid<Us>(t, hash_move)) {
        if (make_legal<Us>(t, hash_move, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) {
            const int v = -search_pv<Them>(t, -beta, -alpha, d - SINGULAR_REDUCTION, gives_check<Us>(t));
            unmake_move<Us>(t, hash_move);
            const int sd = d - std::min(d / 2, SINGULAR_MAX_SHORTENING);
            const auto exclude = [&](int bound) {
                return in_check ? search_exclude_check<Us>(t, bound, sd, hash_move)
                                : search_exclude<Us>(t, bound, sd, hash_move);
            };
            if (exclude(v - d / 2) < v - d / 2) {
                se = 1;
                if (exclude(v - d) < v - d) se = 2;
            }
        }
    }

    int best = NO_SCORE;
    uint32_t best_move = 0;
    bool best_quiet = false;
    const int eval = node_state.eval;
    t.no_legal_move_ply = -1;
    while (const uint32_t w = next_move<Us>(t, picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        if (moves_back(t, mv, alpha)) {
            best = std::max(best, 0);
            continue;
        }
        const int piece = t.board.mailbox[from];
        const bool quiet = is_quiet(t, mv);
        const bool capture = is_capture(t, mv);
        if (!make_legal<Us>(t, mv, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) continue;
        const bool check = gives_check<Us>(t);
        int x = 0;
        const bool passed_pawn = piece == Side<Us>::pawn && passed_on<Us>(t, to);
        const int rank = Side<Us>::relative_rank(to);
        if (passed_pawn && rank >= 5)
            x = 2;
        else if (capture || check || (in_check && material_phase(here(t).material) > 17) ||
                 (passed_pawn && rank >= 3))
            x = 1;
        const bool is_hash = hash_move && mv == hash_move;
        if (!is_hash) se = 0;
        const int nd = d + std::max(x, se) - 2;

        int score;
        if (nd <= 1 || is_hash) {
            score = -search_pv<Them>(t, -beta, -alpha, nd, check);
        } else {
            score = check ? -deep_or_shallow_check<Them, Deep::Cut>(t, -alpha, nd)
                          : -deep_or_shallow<Them, Deep::Cut>(t, -alpha, nd);
            if (score > alpha) score = -search_pv<Them>(t, -beta, -alpha, nd, check);
        }
        unmake_move<Us>(t, mv);
        if (score <= alpha && quiet && alpha - HISTORY_MARGIN < eval) penalise_quiet(t, mv, d);
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = mv;
                best_quiet = quiet;
                trans_store_lower(node_state.key, mv, d, score);
                if (score >= beta) {
                    if (quiet) reward_quiet(t, mv, d);
                    return score;
                }
                alpha = score;
            }
        }
    }
    best_move_field(t) = static_cast<uint16_t>(best_move);
    if (best == NO_SCORE) {
        t.no_legal_move_ply = search_ply(t);
        return in_check ? mated_score(search_ply(t)) : 0;
    }
    if (!best_move) {
        trans_store_upper(node_state.key, d, best);
        return best;
    }
    if (best_quiet) reward_quiet(t, best_move, d);
    trans_store_exact(t, best_move, d, best);
    return best;
}

template int search_pv<White>(SearchThread &t, int, int, int, bool);
template int search_pv<Black>(SearchThread &t, int, int, int, bool);

} // namespace zephalin
