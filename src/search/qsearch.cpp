#include "search/qsearch.hpp"

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/picker.hpp"
#include "board/see.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/trans.hpp"

namespace zephalin {

namespace {

// Stand-pat bonuses and the margins that drop whole classes of capture targets.
constexpr int STAND_PAT_BONUS = 5;
constexpr int CHECK_STAND_PAT_BONUS = 10;
constexpr int PAWN_DELTA = 160;
constexpr int MINOR_DELTA = 500;
constexpr int ROOK_DELTA = 800;
constexpr int CHECK_PAWN_DELTA = 200;
constexpr int EVAL_WINDOW_MARGIN = 150; // zero-window children are evaluated within beta +- 150
constexpr int QUIET_CHECK_MARGIN = 12;  // shifted by the quiescence ply, plus QUIET_CHECK_BASE
constexpr int QUIET_CHECK_BASE = 100;
constexpr int GAIN_MOVE_MARGIN = 150;   // quiet gain moves need eval + 150 >= alpha
constexpr int EVASION_GAIN_MARGIN = 25; // a quiet evasion must promise beta + 25
constexpr int LOST_BETA = -24999;       // below it the side is being mated: nothing is pruned
constexpr int QUIESCENCE_DEPTH = 1;     // the depth of every quiescence store
constexpr uint32_t HASH_ORDER = 0xFFFF0000;
constexpr uint32_t HASH_ORDER_IN_CHECK = 0xFFF00000;

template <Colour Us> inline uint64_t own_attacks() {
    return Us == White ? board.state->white_attacks : board.state->black_attacks;
}
template <Colour Us> inline uint64_t own_xray_blockers() {
    return Us == White ? board.state->white_xray_blockers : board.state->black_xray_blockers;
}
// In the child's record after a move of Us: the mover's king is attacked / the move gives check.
template <Colour Us> inline bool mover_in_check() {
    return (Us == White ? board.state->black_checkers : board.state->white_checkers) != 0;
}
template <Colour Us> inline bool gives_check() {
    return (Us == White ? board.state->white_checkers : board.state->black_checkers) != 0;
}

template <Colour Them> inline uint64_t pawns_of() { return board.piece_bb[Side<Them>::pawn]; }
template <Colour Them> inline uint64_t minors_of() {
    return board.piece_bb[Side<Them>::knight] | board.piece_bb[Side<Them>::light_bishop] |
           board.piece_bb[Side<Them>::dark_bishop];
}
template <Colour Them> inline uint64_t rooks_of() { return board.piece_bb[Side<Them>::rook]; }

inline int gain_of(uint32_t m) { return gain_table[gain_index(board.mailbox[move_from(m)], m)]; }

// Selection step: swaps the greatest word of [at, end) into `at`.
inline Move select_at(Move *at, Move *end) {
    for (Move *p = at + 1; p < end; ++p) {
        if (*p > *at) {
            Move t = *p;
            *p = *at;
            *at = t;
        }
    }
    return *at;
}

inline void mark_hash_move(Move *begin, Move *end, uint32_t hash_move, uint32_t order) {
    if (hash_move == 0) return;
    for (Move *p = begin; p < end; ++p) {
        if ((*p & MOVE_MASK) == hash_move) {
            *p |= order;
            return;
        }
    }
}

// The draw tests and window clamps every quiescence node starts with; true when `result` ends it.
inline bool zero_window_prologue(int beta, int &result) {
    // At the ply bound nothing more is made: the line cannot outgrow the state stack or the key list.
    if (at_ply_limit()) {
        result = ply_limit_score();
        return true;
    }
    if (fifty_move_draw() || repetition()) {
        result = DRAW_SCORE;
        return true;
    }
    if (beta < -ZERO_WINDOW_LIMIT) {
        result = -ZERO_WINDOW_LIMIT;
        return true;
    }
    if (beta > ZERO_WINDOW_LIMIT) {
        result = ZERO_WINDOW_LIMIT;
        return true;
    }
    return false;
}

inline bool pv_prologue(int alpha, int beta, int &result) {
    // At the ply bound nothing more is made: the line cannot outgrow the state stack or the key list.
    if (at_ply_limit()) {
        result = ply_limit_score();
        return true;
    }
    if (fifty_move_draw() || repetition()) {
        result = DRAW_SCORE;
        return true;
    }
    if (beta < -MATE_SCORE) {
        result = -MATE_SCORE;
        return true;
    }
    if (alpha > MATE_SCORE) {
        result = MATE_SCORE;
        return true;
    }
    return false;
}

// Makes m and evaluates the child within [lower, upper]; false (the move taken back) when it is illegal.
template <Colour Us> inline bool make_legal(uint32_t m, int lower, int upper) {
    make_move<Us>(m);
    evaluate(lower, upper, m);
    if (mover_in_check<Us>()) {
        unmake_move<Us>(m);
        return false;
    }
    return true;
}

// Searches a legal move already made with the zero-window child of its kind.
template <Colour Us> inline int zero_window_child(int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    return gives_check<Us>() ? -qsearch_check<Them>(1 - beta, qdepth) : -qsearch<Them>(1 - beta, qdepth);
}
template <Colour Us> inline int pv_child(int alpha, int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    return gives_check<Us>() ? -qsearch_pv_check<Them>(-beta, -alpha, qdepth)
                             : -qsearch_pv<Them>(-beta, -alpha, qdepth);
}

} // namespace

template <Colour Us> int qsearch(int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    int result;
    if (zero_window_prologue(beta, result)) return result;
    const uint64_t key = board.state->key;
    const TransProbe probe = trans_probe<ProbeKind::Quiescence>(key, 0, 0, beta, side_has_piece<Us>());
    if (probe.cutoff) return probe.value;

    const int eval = board.state->eval;
    int best = eval + STAND_PAT_BONUS;
    if (best >= beta) return best;

    uint64_t targets = board.piece_bb[Side<Us>::enemy_all];
    if (best < beta - PAWN_DELTA) {
        targets &= ~pawns_of<Them>();
        if (best < beta - MINOR_DELTA) {
            targets &= ~minors_of<Them>();
            if (best < beta - ROOK_DELTA) targets &= ~rooks_of<Them>();
        }
        // An attacked pawn is worth about what its capture would bring.
        if (pawns_of<Them>() & own_attacks<Us>()) best = eval + STAND_PAT_BONUS + PAWN_DELTA;
    }

    Move list[MOVE_LIST_SIZE];
    Move *end = gen_captures<Us>(list, targets);
    mark_hash_move(list, end, probe.move, HASH_ORDER);
    const uint64_t blockers = own_xray_blockers<Us>();
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        if (!capture_not_losing(w) && m != probe.move && !(blockers & bit_of(move_from(m))) &&
            !see_ok<Us>(w)) {
            continue;
        }
        if (!make_legal<Us>(m, beta - EVAL_WINDOW_MARGIN, beta + EVAL_WINDOW_MARGIN)) continue;
        const int score = zero_window_child<Us>(beta, qdepth - 1);
        unmake_move<Us>(m);
        if (score > best) {
            if (score >= beta) {
                trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
                return score;
            }
            best = score;
        }
    }

    if (qdepth >= -1 && eval >= beta - (QUIET_CHECK_MARGIN << (qdepth + 4)) - QUIET_CHECK_BASE) {
        end = gen_checks<Us>(list, targets);
        for (Move *at = list; at < end; ++at) {
            const uint32_t m = *at & MOVE_MASK;
            if (!make_legal<Us>(m, beta - EVAL_WINDOW_MARGIN, beta + EVAL_WINDOW_MARGIN)) continue;
            // A discovered check that stays on the line gives no check: its child is not in check.
            const int score = zero_window_child<Us>(beta, qdepth - 1);
            unmake_move<Us>(m);
            if (score > best) {
                if (score >= beta) {
                    trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
                    return score;
                }
                best = score;
            }
        }
    }

    trans_store_upper(key, QUIESCENCE_DEPTH, best);
    return best;
}

template <Colour Us> int qsearch_check(int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    int result;
    if (zero_window_prologue(beta, result)) return result;
    const uint64_t key = board.state->key;
    const TransProbe probe = trans_probe<ProbeKind::Quiescence>(key, 0, 0, beta, side_has_piece<Us>());
    if (probe.cutoff) return probe.value;

    const int eval = board.state->eval;
    const int stand_pat = eval + CHECK_STAND_PAT_BONUS;
    int best;
    uint64_t targets;
    if (stand_pat >= beta) {
        best = mated_score(search_ply());
        targets = ALL_SQUARES;
    } else {
        targets = board.piece_bb[Side<Us>::enemy_all];
        best = stand_pat;
        if (stand_pat < beta - CHECK_PAWN_DELTA) {
            targets &= ~pawns_of<Them>();
            best = eval + CHECK_STAND_PAT_BONUS + CHECK_PAWN_DELTA;
            if (best < beta - MINOR_DELTA) targets &= ~minors_of<Them>();
        }
    }

    Move list[MOVE_LIST_SIZE];
    Move *end = gen_evasions<Us>(list, targets);
    const int child_qdepth = end - list >= 2 ? qdepth - 1 : qdepth;
    mark_hash_move(list, end, probe.move, HASH_ORDER_IN_CHECK);
    const bool lost = beta < LOST_BETA;
    const bool has_piece = side_has_piece<Us>();
    int tried = 0;
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        const bool is_hash = m == probe.move;
        ++tried;
        // A block by a piece other than the king (marked by the check flag) must hold its square.
        if ((w & MOVE_CHECK_FLAG) && !lost && !is_hash && !see_ok<Us>(w)) continue;
        const bool tactical = board.mailbox[move_to(m)] != EMPTY || (m & MOVE_EP_OR_PROMOTION_BITS);
        if (!tactical && !is_hash && has_piece && !lost && gain_of(m) + eval < beta + EVASION_GAIN_MARGIN) {
            continue;
        }
        if (!make_legal<Us>(m, beta - EVAL_WINDOW_MARGIN, beta + EVAL_WINDOW_MARGIN)) {
            --tried;
            continue;
        }
        const int score = zero_window_child<Us>(beta, child_qdepth);
        unmake_move<Us>(m);
        if (score > best) {
            if (score >= beta) {
                trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
                return score;
            }
            best = score;
        }
    }
    // Evasions were pruned or failed: the node fails low rather than claim a mate it has not proved.
    if (tried > 0 && best < -MATE_BOUND) best = beta - 1;

    trans_store_upper(key, QUIESCENCE_DEPTH, best);
    return best;
}

template <Colour Us> int qsearch_pv(int alpha, int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    int result;
    if (pv_prologue(alpha, beta, result)) return result;
    const uint64_t key = board.state->key;
    const TransProbe probe = trans_probe<ProbeKind::PvQuiescence>(key, 0, alpha, beta, side_has_piece<Us>());
    if (probe.cutoff) return probe.value;

    const int eval = board.state->eval;
    const int stand_pat = eval + STAND_PAT_BONUS;
    if (stand_pat >= beta) return stand_pat;
    int best = stand_pat;
    uint64_t targets = board.piece_bb[Side<Us>::enemy_all];
    if (stand_pat > alpha) {
        alpha = stand_pat;
    } else if (stand_pat < alpha - PAWN_DELTA) {
        targets &= ~pawns_of<Them>();
        best = eval + STAND_PAT_BONUS + PAWN_DELTA;
        if (stand_pat < alpha - MINOR_DELTA) {
            targets &= ~minors_of<Them>();
            if (stand_pat < alpha - ROOK_DELTA) targets &= ~rooks_of<Them>();
        }
    }

    uint32_t best_move = 0;
    // One move searched with the full window; true when it failed high (the node returns `result`).
    auto search_move = [&](uint32_t m, int child_qdepth) {
        if (!make_legal<Us>(m, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) return false;
        const int score = pv_child<Us>(alpha, beta, child_qdepth);
        unmake_move<Us>(m);
        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) {
                    trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
                    result = score;
                    return true;
                }
                alpha = score;
                best_move = m;
            }
        }
        return false;
    };

    Move list[MOVE_LIST_SIZE];
    Move deferred[MOVE_LIST_SIZE];
    int deferred_count = 0;
    Move *end = gen_captures<Us>(list, targets);
    mark_hash_move(list, end, probe.move, HASH_ORDER);
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        if (!capture_not_losing(w) && m != probe.move && !see_ok<Us>(w)) {
            deferred[deferred_count++] = m;
            continue;
        }
        if (search_move(m, qdepth - 1)) return result;
    }
    if (qdepth > 0) {
        for (int i = 0; i < deferred_count; ++i) {
            if (search_move(deferred[i], qdepth - 1)) return result;
        }
    }

    if (qdepth >= -2 && eval >= alpha - (QUIET_CHECK_MARGIN << (qdepth + 5)) - QUIET_CHECK_BASE) {
        end = gen_checks<Us>(list, targets);
        for (Move *at = list; at < end; ++at) {
            if (search_move(*at & MOVE_MASK, qdepth - 1)) return result;
        }
    }

    if (qdepth >= 0 && eval + GAIN_MOVE_MARGIN >= alpha) {
        end = gen_gain_moves<Us>(list, alpha - eval);
        for (Move *at = list; at < end; ++at) {
            const uint32_t m = *at & MOVE_MASK;
            if (!make_legal<Us>(m, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) continue;
            if (gives_check<Us>() || -board.state->eval < alpha) {
                unmake_move<Us>(m);
                continue;
            }
            // Quiet moves are searched again one ply further down: the child starts at qdepth 0.
            const int score = -qsearch_pv<Them>(-beta, -alpha, 0);
            unmake_move<Us>(m);
            if (score > best) {
                best = score;
                if (score > alpha) {
                    trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
                    if (score >= beta) return score;
                    alpha = score;
                    best_move = m;
                }
            }
        }
    }

    if (best_move != 0) {
        trans_store_exact(best_move, QUIESCENCE_DEPTH, best);
    } else {
        trans_store_upper(key, QUIESCENCE_DEPTH, best);
    }
    return best;
}

template <Colour Us> int qsearch_pv_check(int alpha, int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    int result;
    if (pv_prologue(alpha, beta, result)) return result;
    const uint64_t key = board.state->key;
    const TransProbe probe = trans_probe<ProbeKind::PvQuiescence>(key, 0, alpha, beta, side_has_piece<Us>());
    if (probe.cutoff) return probe.value;

    const int eval = board.state->eval;
    const int stand_pat = eval + CHECK_STAND_PAT_BONUS;
    int best;
    uint64_t targets;
    if (stand_pat >= alpha) {
        best = mated_score(search_ply());
        targets = ALL_SQUARES;
    } else {
        best = stand_pat;
        targets = board.piece_bb[Side<Us>::enemy_all];
        if (alpha - CHECK_PAWN_DELTA > stand_pat) {
            targets &= ~pawns_of<Them>();
            best = eval + CHECK_STAND_PAT_BONUS + CHECK_PAWN_DELTA;
            if (alpha - MINOR_DELTA > best) targets &= ~minors_of<Them>();
        }
    }

    Move list[MOVE_LIST_SIZE];
    Move *end = gen_evasions<Us>(list, targets);
    const int child_qdepth = end - list >= 2 ? qdepth - 1 : qdepth;
    mark_hash_move(list, end, probe.move, HASH_ORDER_IN_CHECK);
    uint32_t best_move = 0;
    for (Move *at = list; at < end; ++at) {
        const uint32_t m = select_at(at, end) & MOVE_MASK;
        if (!make_legal<Us>(m, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) continue;
        const int score = pv_child<Us>(alpha, beta, child_qdepth);
        unmake_move<Us>(m);
        if (score > best && score > alpha) {
            trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
            if (score >= beta) return score;
            alpha = score;
            best = score;
            best_move = m;
        } else if (score > best) {
            best = score;
        }
    }

    if (best_move != 0) {
        trans_store_exact(best_move, QUIESCENCE_DEPTH, best);
    } else {
        trans_store_upper(key, QUIESCENCE_DEPTH, best);
    }
    return best;
}

template int qsearch<White>(int, int);
template int qsearch<Black>(int, int);
template int qsearch_check<White>(int, int);
template int qsearch_check<Black>(int, int);
template int qsearch_pv<White>(int, int, int);
template int qsearch_pv<Black>(int, int, int);
template int qsearch_pv_check<White>(int, int, int);
template int qsearch_pv_check<Black>(int, int, int);

} // namespace zephalin
