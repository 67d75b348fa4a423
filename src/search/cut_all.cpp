#include "search/cut_all.hpp"

#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int CHILD_WINDOW = 300; // the child's evaluation window around beta
constexpr int IID_MIN_DEPTH = 5;  // a cut node without hash move searches d - 4 first above this
constexpr int IID_STEP = 4;
constexpr int IID_CUT_DEPTH = 11;      // above this the first search is a cut node, else a shallow one
constexpr int SINGULAR_DEPTH = 15;     // the hash move is tested for singularity above this
constexpr int PRUNING_DEPTH = 19;      // futility and exchange pruning stop above this depth
constexpr int CUT_FUTILITY_BASE = 240; // beta - eval >= 48d - 240: captures and checks only
constexpr int ALL_FUTILITY_BASE = 192;
constexpr int MARGIN_BASE = 35;    // m starts at beta + 2f + 35
constexpr int LATE_COUNT = 6;      // late-move futility from the sixth counted move on
constexpr int ALL_LATE_FACTOR = 5; // the all node's late-move margin is 5 * 2^(d-6)
constexpr int CHILD_FUTILITY_BASE = 15;
constexpr int EXCHANGE_MARGIN = 125;
constexpr int HISTORY_MARGIN = 50;
// A pawn that arrives passed is extended from this rank on (0 is the side's own first rank): the hash move
// from the fourth, any other move from the sixth.
constexpr int HASH_PASSED_RANK = 3;
constexpr int OTHER_PASSED_RANK = 5;
constexpr int SINGULAR_MAX_SHORTENING = 12; // the exclusion searches look d - min(d / 2, 12) deep

inline bool quiet_stage(const MovePicker &picker) { return picker.stage == STAGE_QUIET; }

// A pawn of Us that arrived on `to` and is passed there, on the rank `rank` or beyond.
template <Colour Us> inline bool passed_arrival(BoardThread &t, int piece, int to, int rank) {
    return piece == Side<Us>::pawn && Side<Us>::relative_rank(to) >= rank && passed_on<Us>(t, to);
}

// How a cut or all node begins: the window clamp, the ply bound, the draw tests, the table probe by the
// node's own rules, and the null move, which the other kind answers. A null move that fails high is
// stored, without a move and marked by the node's kind, only when the node has no hash move.
struct Opening {
    bool done; // the node ends with `value`
    int value;
    uint32_t hash_move;
};
template <Colour Us, Deep Kind> inline Opening open_deep_node(SearchThread &t, int beta, int d) {
    constexpr Colour Them = Side<Us>::them;
    constexpr Deep Other = Kind == Deep::Cut ? Deep::All : Deep::Cut;
    constexpr ProbeKind Probe = Kind == Deep::Cut ? ProbeKind::Cut : ProbeKind::All;
    if (beta < -ZERO_WINDOW_LIMIT) return {true, -ZERO_WINDOW_LIMIT, 0};
    if (beta > ZERO_WINDOW_LIMIT) return {true, ZERO_WINDOW_LIMIT, 0};
    if (at_ply_limit(t)) return {true, ply_limit_score(t), 0};
    best_move_field(t) = 0;
    if (is_draw(t)) return {true, 0, 0};
    count_node_entry(t);

    const PlyState &node_state = here(t);
    prefetch_null_child<Us>(t, node_state.eval, beta);
    const TransProbe probe = trans_probe<Probe>(node_state.key, d, beta - 1, beta, has_piece<Us>(t));
    best_move_field(t) = static_cast<uint16_t>(probe.move);
    if (probe.cutoff) return {true, probe.value, 0};

    const int eval = node_state.eval;
    if (eval >= beta && has_piece<Us>(t)) {
        null_move_make(t);
        const int score = -zero_window_child<Them, Other>(t, 1 - beta, null_move_depth(d, eval, beta));
        null_move_undo(t);
        if (score >= beta) {
            if (!probe.move) {
                if constexpr (Kind == Deep::Cut)
                    trans_store_lower(node_state.key, 0, d, score);
                else
                    trans_store_all_lower(t, 0, d, score);
            }
            return {true, score, 0};
        }
    }
    return {false, 0, probe.move};
}

// The move counters of a cut or all node: `k` counts the moves, `l` drives the reductions and `m` is the
// late-move futility threshold.
struct Counters {
    int k, l, m;
    void count() {
        k += 1;
        l += 1;
        m += 2;
    }
};
} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL int search_cut(SearchThread &t, int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    const Opening opening = open_deep_node<Us, Deep::Cut>(t, beta, d);
    if (opening.done) return opening.value;
    const PlyState &node_state = here(t);
    const int eval = node_state.eval;
    uint32_t hash_move = opening.hash_move;

    if (!hash_move && d > IID_MIN_DEPTH) {
        const int v = d > IID_CUT_DEPTH ? search_cut<Us>(t, beta, d - IID_STEP)
                                        : search_shallow<Us>(t, beta, d - IID_STEP);
        if (v >= beta) hash_move = best_move_field(t);
    }

    int singular = 0;
    if (d > SINGULAR_DEPTH && hash_move && move_valid<Us>(t, hash_move)) {
        const int sd = d - std::min(d / 2, SINGULAR_MAX_SHORTENING);
        const int node_ply = search_ply(t);
        if (search_exclude<Us>(t, beta - d, sd, hash_move) < beta - d) {
            singular = d < 4 * node_ply ? 1 : 2;
            if (search_exclude<Us>(t, beta - 2 * d, sd, hash_move) < beta - 2 * d)
                singular += d < 8 * node_ply ? 1 : 2;
        }
    }

    MovePicker picker;
    const int f = set_up_deep_picker<Us>(t, picker, hash_move, beta, eval, d, CUT_FUTILITY_BASE);

    // The opponent's last move captured here; the hash move retaking on that square is extended. A null
    // move captures nothing: its record carries the capture of the move before it.
    const int recapture_square =
        node_state.move != 0 && node_state.captured != EMPTY ? move_to(node_state.move) : -1;
    Counters c{f, 4 + f, beta + 2 * f + MARGIN_BASE};
    const uint64_t blockers = xray_blockers<Us>(t);
    while (const uint32_t w = next_move<Us>(t, picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        const int piece = t.board.mailbox[from];
        if (moves_back(t, mv, beta) || (c.k >= LATE_COUNT && quiet_stage(picker) && !(w & SPECIAL_OR_CHECK) &&
                                        !(blockers & bit_of(from)) && d <= PRUNING_DEPTH &&
                                        gain_of(t, piece, mv) + pow2(d - 6) + eval < c.m)) {
            c.count();
            continue;
        }
        const bool quiet = is_quiet(t, mv);
        const bool capture = is_capture(t, mv);
        if (!make_legal<Us>(t, mv, beta - CHILD_WINDOW, beta + CHILD_WINDOW)) continue;
        const bool is_hash = mv == hash_move;
        const bool passed_advance =
            passed_arrival<Us>(t, piece, to, is_hash ? HASH_PASSED_RANK : OTHER_PASSED_RANK);
        int e = is_hash ? singular : 0;
        if (passed_advance) e = std::max(e, 1);
        if (is_hash && to == recapture_square && here(t).captured != EMPTY)
            e = std::max(e, passed_advance ? 2 : 1);

        int score;
        if (gives_check<Us>(t)) {
            score = -search_all_check<Them>(t, 1 - beta, d + std::max(e, 1) - 2);
        } else if (c.k > 2 && d <= PRUNING_DEPTH && !capture &&
                   pow2(d - 5) - here(t).eval < beta + c.k - CHILD_FUTILITY_BASE) {
            unmake_move<Us>(t, mv);
            c.count();
            continue;
        } else {
            // A move of the quiet-move stage without extension is searched reduced first.
            score = reduced_then_full<Them, Deep::All>(t, beta, quiet_stage(picker) && e == 0,
                                                       d - 6 - log2_floor(c.l), d + e - 2);
        }
        unmake_move<Us>(t, mv);
        if (score >= beta) {
            if (quiet) reward_quiet(t, mv, d);
            trans_store_lower(node_state.key, mv, d, score);
            return score;
        }
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(t, mv, d);
        c.count();
    }
    if (c.k == 0 && f == 0) return 0;
    trans_store_cut_upper(t, d, beta - 1);
    return beta - 1;
}

template <Colour Us> ZEPHALIN_NODE_CALL int search_all(SearchThread &t, int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    const Opening opening = open_deep_node<Us, Deep::All>(t, beta, d);
    if (opening.done) return opening.value;
    const PlyState &node_state = here(t);
    const int eval = node_state.eval;

    MovePicker picker;
    const int f = set_up_deep_picker<Us>(t, picker, opening.hash_move, beta, eval, d, ALL_FUTILITY_BASE);

    Counters c{f, 1 + f, beta + 2 * f + MARGIN_BASE};
    const uint64_t blockers = xray_blockers<Us>(t);
    while (const uint32_t w = next_move<Us>(t, picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        const int piece = t.board.mailbox[from];
        if (moves_back(t, mv, beta) ||
            (d <= PRUNING_DEPTH && quiet_stage(picker) && !(blockers & bit_of(from)) &&
             ((c.k >= LATE_COUNT && !(w & SPECIAL_OR_CHECK) &&
               gain_of(t, piece, mv) + ALL_LATE_FACTOR * pow2(d - 6) + eval < c.m) ||
              (pow2(d - 5) + eval < beta + EXCHANGE_MARGIN && piece != Side<Us>::king &&
               !(w & MOVE_CHECK_FLAG) && !see_ok<Us>(t, mv))))) {
            c.count();
            continue;
        }
        const bool quiet = is_quiet(t, mv);
        const bool capture = is_capture(t, mv);
        if (!make_legal<Us>(t, mv, beta - CHILD_WINDOW, beta + CHILD_WINDOW)) continue;
        const int p = passed_arrival<Us>(t, piece, to, OTHER_PASSED_RANK) ? 1 : 0;

        int score;
        if (gives_check<Us>(t)) {
            score = -search_cut_check<Them>(t, 1 - beta, d - 1);
        } else if (c.k > 5 && d <= PRUNING_DEPTH && !capture &&
                   pow2(d - 5) - here(t).eval < beta + c.k - CHILD_FUTILITY_BASE) {
            unmake_move<Us>(t, mv);
            c.count();
            continue;
        } else {
            const int full = d + p - 2;
            score = reduced_then_full<Them, Deep::Cut>(t, beta, quiet_stage(picker) && c.k > 2,
                                                       full - log2_floor(c.l), full);
        }
        unmake_move<Us>(t, mv);
        if (score >= beta) {
            if (quiet) reward_quiet(t, mv, d);
            trans_store_all_lower(t, mv, d, score);
            return score;
        }
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(t, mv, d);
        c.count();
    }
    if (c.k == 0 && f == 0) return 0;
    trans_store_upper(node_state.key, d, beta - 1);
    return beta - 1;
}

template int search_cut<White>(SearchThread &t, int, int);
template int search_cut<Black>(SearchThread &t, int, int);
template int search_all<White>(SearchThread &t, int, int);
template int search_all<Black>(SearchThread &t, int, int);

} // namespace zephalin
