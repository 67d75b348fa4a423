#include "search/cut_all.hpp"

#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int CHILD_WINDOW = 300; // the child's evaluation window around beta
constexpr int DEEP_DEPTH = 8;     // children of this depth or more are cut or all nodes
constexpr int NULL_REDUCTION = 8; // the null move searches d - 8 - min((eval - beta) / 32, 3)
constexpr int NULL_EXTRA_STEP = 32;
constexpr int NULL_EXTRA_MAX = 3;
constexpr int IID_MIN_DEPTH = 5; // a cut node without hash move searches d - 4 first above this
constexpr int IID_STEP = 4;
constexpr int IID_CUT_DEPTH = 11;  // above this the first search is a cut node, else a shallow one
constexpr int SINGULAR_DEPTH = 15; // the hash move is tested for singularity above this
constexpr int PRUNING_DEPTH = 19;  // futility and exchange pruning stop above this depth
constexpr int FUTILITY_PER_DEPTH = 48;
constexpr int CUT_FUTILITY_BASE = 240; // beta - eval >= 48d - 240: captures and checks only
constexpr int ALL_FUTILITY_BASE = 192;
constexpr int PAWN_FUTILITY_BASE = 96; // beta - eval >= 48d - 96: pawns are not taken either
constexpr int MARGIN_BASE = 35;        // m starts at beta + 2f + 35
constexpr int LATE_COUNT = 6;          // late-move futility from the sixth counted move on
constexpr int CHILD_FUTILITY_BASE = 15;
constexpr int EXCHANGE_MARGIN = 125;
constexpr int HISTORY_MARGIN = 50;

inline bool quiet_stage(const MovePicker &picker) { return picker.stage == STAGE_QUIET; }

template <Colour Us> inline void drop_pawn_targets(MovePicker &picker) {
    picker.targets &= ~enemy_pawns<Us>();
}

// The null move of the cut and all nodes, searched by the other kind. Returns whether it failed high.
template <Colour Us, Deep ChildKind> inline bool null_move_fails_high(int beta, int d, int eval, int &score) {
    constexpr Colour Them = Side<Us>::them;
    const int nd = d - NULL_REDUCTION - std::min((eval - beta) / NULL_EXTRA_STEP, NULL_EXTRA_MAX);
    null_move_make();
    score = -zero_window_child<Them, ChildKind>(1 - beta, nd);
    null_move_undo();
    return score >= beta;
}
} // namespace

template <Colour Us> int search_cut(int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    if (beta < -ZERO_WINDOW_LIMIT) return -ZERO_WINDOW_LIMIT;
    if (beta > ZERO_WINDOW_LIMIT) return ZERO_WINDOW_LIMIT;
    PlyState &node_state = here();
    if (at_ply_limit()) return ply_limit_score();
    best_move_field() = 0;
    if (is_draw()) return 0;

    const TransProbe probe = trans_probe<ProbeKind::Cut>(node_state.key, d, beta - 1, beta, has_piece<Us>());
    best_move_field() = static_cast<uint16_t>(probe.move);
    if (probe.cutoff) return probe.value;
    uint32_t hash_move = probe.move;
    const int eval = node_state.eval;

    if (eval >= beta && has_piece<Us>()) {
        int score;
        if (null_move_fails_high<Us, Deep::All>(beta, d, eval, score)) {
            if (!hash_move) trans_store_lower(node_state.key, 0, d, score);
            return score;
        }
    }

    if (!hash_move && d > IID_MIN_DEPTH) {
        const int v =
            d > IID_CUT_DEPTH ? search_cut<Us>(beta, d - IID_STEP) : search_shallow<Us>(beta, d - IID_STEP);
        if (v >= beta) hash_move = best_move_field();
    }

    int singular = 0;
    if (d > SINGULAR_DEPTH && hash_move && move_valid<Us>(hash_move)) {
        const int sd = d - std::min(d / 2, 12);
        const int node_ply = search_ply();
        if (search_exclude<Us>(beta - d, sd, hash_move) < beta - d) {
            singular = d < 4 * node_ply ? 1 : 2;
            if (search_exclude<Us>(beta - 2 * d, sd, hash_move) < beta - 2 * d)
                singular += d < 8 * node_ply ? 1 : 2;
        }
    }

    MovePicker picker;
    picker_init(picker, STAGE_HASH, hash_move);
    picker.targets = enemy_pieces<Us>();
    int f = 0;
    if (d <= PRUNING_DEPTH && beta - eval >= FUTILITY_PER_DEPTH * d - CUT_FUTILITY_BASE) {
        picker.stage = STAGE_TACTICAL_HASH;
        if (beta - eval >= FUTILITY_PER_DEPTH * d - PAWN_FUTILITY_BASE) drop_pawn_targets<Us>(picker);
        f = 1;
    }

    // The opponent's last move captured here; the hash move retaking on that square is extended. A null
    // move captures nothing: its record carries the capture of the move before it.
    const int recapture_square =
        node_state.move != 0 && node_state.captured != EMPTY ? move_to(node_state.move) : -1;
    int k = f, l = 4 + f, m = beta + 2 * f + MARGIN_BASE;
    const auto count = [&] {
        k += 1;
        l += 1;
        m += 2;
    };
    const uint64_t blockers = xray_blockers<Us>();
    while (const uint32_t w = next_move<Us>(picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        const int piece = board.mailbox[from];
        if (moves_back(mv, beta)) {
            count();
            continue;
        }
        if (k >= LATE_COUNT && quiet_stage(picker) && !(w & SPECIAL_OR_CHECK) && !(blockers & bit_of(from)) &&
            d <= PRUNING_DEPTH && gain_of(piece, mv) + pow2(d - 6) + eval < m) {
            count();
            continue;
        }
        const bool quiet = is_quiet(mv);
        const bool capture = is_capture(mv);
        make_child<Us>(mv);
        evaluate(beta - CHILD_WINDOW, beta + CHILD_WINDOW, mv);
        if (left_in_check<Us>()) {
            unmake_move<Us>(mv);
            continue;
        }
        int e = 0;
        const bool is_hash = mv == hash_move;
        if (is_hash) e = singular;
        const bool passed_pawn = piece == Side<Us>::pawn && passed_on<Us>(to);
        const int rank = Side<Us>::relative_rank(to);
        const bool passed_advance = passed_pawn && (is_hash ? rank >= 3 : rank >= 5);
        if (passed_advance) e = std::max(e, 1);
        if (is_hash && to == recapture_square && here().captured != EMPTY)
            e = std::max(e, passed_advance ? 2 : 1);

        int score;
        if (gives_check<Us>()) {
            score = -search_all_check<Them>(1 - beta, d + std::max(e, 1) - 2);
        } else if (k > 2 && d < 20 && !capture &&
                   pow2(d - 5) - here().eval < beta + k - CHILD_FUTILITY_BASE) {
            unmake_move<Us>(mv);
            count();
            continue;
        } else if (!quiet_stage(picker) || e > 0) {
            const int nd = d + e - 2;
            score = nd >= DEEP_DEPTH ? -search_all<Them>(1 - beta, nd) : -search_shallow<Them>(1 - beta, nd);
        } else {
            score = -zero_window_child<Them, Deep::All>(1 - beta, d - 6 - log2_floor(l));
            if (score >= beta) score = -zero_window_child<Them, Deep::All>(1 - beta, d - 2);
        }
        unmake_move<Us>(mv);
        if (score >= beta) {
            if (quiet) reward_quiet(mv, d);
            trans_store_lower(node_state.key, mv, d, score);
            return score;
        }
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(mv, d);
        count();
    }
    if (k == 0 && f == 0) return 0;
    trans_store_cut_upper(d, beta - 1);
    return beta - 1;
}

template <Colour Us> int search_all(int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    if (beta < -ZERO_WINDOW_LIMIT) return -ZERO_WINDOW_LIMIT;
    if (beta > ZERO_WINDOW_LIMIT) return ZERO_WINDOW_LIMIT;
    PlyState &node_state = here();
    if (at_ply_limit()) return ply_limit_score();
    best_move_field() = 0;
    if (is_draw()) return 0;

    const TransProbe probe = trans_probe<ProbeKind::All>(node_state.key, d, beta - 1, beta, has_piece<Us>());
    best_move_field() = static_cast<uint16_t>(probe.move);
    if (probe.cutoff) return probe.value;
    const uint32_t hash_move = probe.move;
    const int eval = node_state.eval;

    if (eval >= beta && has_piece<Us>()) {
        int score;
        if (null_move_fails_high<Us, Deep::Cut>(beta, d, eval, score)) {
            if (!hash_move) trans_store_all_lower(0, d, score);
            return score;
        }
    }

    MovePicker picker;
    picker_init(picker, STAGE_HASH, hash_move);
    picker.targets = enemy_pieces<Us>();
    int f = 0;
    if (d <= PRUNING_DEPTH && beta - eval >= FUTILITY_PER_DEPTH * d - ALL_FUTILITY_BASE) {
        picker.stage = STAGE_TACTICAL_HASH;
        if (beta - eval >= FUTILITY_PER_DEPTH * d - PAWN_FUTILITY_BASE) drop_pawn_targets<Us>(picker);
        f = 1;
    }

    int k = f, l = 1 + f, m = beta + 2 * f + MARGIN_BASE;
    const auto count = [&] {
        k += 1;
        l += 1;
        m += 2;
    };
    const uint64_t blockers = xray_blockers<Us>();
    while (const uint32_t w = next_move<Us>(picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        const int piece = board.mailbox[from];
        if (moves_back(mv, beta)) {
            count();
            continue;
        }
        const bool from_blocker = (blockers & bit_of(from)) != 0;
        if (d <= PRUNING_DEPTH && quiet_stage(picker) && !from_blocker &&
            ((k >= LATE_COUNT && !(w & SPECIAL_OR_CHECK) &&
              gain_of(piece, mv) + 5 * pow2(d - 6) + eval < m) ||
             (pow2(d - 5) + eval < beta + EXCHANGE_MARGIN && piece != Side<Us>::king &&
              !(w & MOVE_CHECK_FLAG) && !see_ok<Us>(mv)))) {
            count();
            continue;
        }
        const bool quiet = is_quiet(mv);
        const bool capture = is_capture(mv);
        make_child<Us>(mv);
        evaluate(beta - CHILD_WINDOW, beta + CHILD_WINDOW, mv);
        if (left_in_check<Us>()) {
            unmake_move<Us>(mv);
            continue;
        }
        const int p =
            piece == Side<Us>::pawn && Side<Us>::relative_rank(to) >= 5 && passed_on<Us>(to) ? 1 : 0;

        int score;
        if (gives_check<Us>()) {
            score = -search_cut_check<Them>(1 - beta, d - 1);
        } else if (k > 5 && d <= PRUNING_DEPTH && !capture &&
                   pow2(d - 5) - here().eval < beta + k - CHILD_FUTILITY_BASE) {
            unmake_move<Us>(mv);
            count();
            continue;
        } else {
            bool done = false;
            if (quiet_stage(picker) && k > 2) {
                score = -zero_window_child<Them, Deep::Cut>(1 - beta, d + p - 2 - log2_floor(l));
                done = score < beta;
            }
            if (!done) {
                const int nd = d + p - 2;
                score =
                    nd >= DEEP_DEPTH ? -search_cut<Them>(1 - beta, nd) : -search_shallow<Them>(1 - beta, nd);
            }
        }
        unmake_move<Us>(mv);
        if (score >= beta) {
            if (quiet) reward_quiet(mv, d);
            trans_store_all_lower(mv, d, score);
            return score;
        }
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(mv, d);
        count();
    }
    if (k == 0 && f == 0) return 0;
    trans_store_upper(node_state.key, d, beta - 1);
    return beta - 1;
}

template int search_cut<White>(int, int);
template int search_cut<Black>(int, int);
template int search_all<White>(int, int);
template int search_all<Black>(int, int);

} // namespace zephalin
