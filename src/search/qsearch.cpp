#include "search/qsearch.hpp"

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/picker.hpp"
#include "board/see.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/node_support.hpp"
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

template <Colour Us> inline uint64_t own_attacks(BoardThread &t) {
    return Us == White ? t.board.state->white_attacks : t.board.state->black_attacks;
}
template <Colour Us> inline uint64_t own_xray_blockers(BoardThread &t) {
    return Us == White ? t.board.state->white_xray_blockers : t.board.state->black_xray_blockers;
}
// In the child's record after a move of Us: the mover's king is attacked / the move gives check.
template <Colour Us> inline bool mover_in_check(BoardThread &t) {
    return (Us == White ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
}
template <Colour Us> inline bool gives_check(BoardThread &t) {
    return (Us == White ? t.board.state->white_checkers : t.board.state->black_checkers) != 0;
}

template <Colour Them> inline uint64_t pawns_of(BoardThread &t) { return t.board.piece_bb[Side<Them>::pawn]; }
template <Colour Them> inline uint64_t minors_of(BoardThread &t) {
    return t.board.piece_bb[Side<Them>::knight] | t.board.piece_bb[Side<Them>::light_bishop] |
           t.board.piece_bb[Side<Them>::dark_bishop];
}
template <Colour Them> inline uint64_t rooks_of(BoardThread &t) { return t.board.piece_bb[Side<Them>::rook]; }

inline int gain_of(BoardThread &t, uint32_t m) {
    return t.gain_table[gain_index(t.board.mailbox[move_from(m)], m)];
}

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

// The draw tests and the window clamp every quiescence node starts with; true when `result` ends it.
// `low` must not lie below -limit nor `high` above limit: beta twice at zero-window nodes (limit 29999),
// beta and alpha at principal-variation nodes (limit 30000).
inline bool prologue(BoardThread &t, int low, int high, int limit, int &result) {
    // At the ply bound nothing more is made: the line cannot outgrow the state stack or the key list.
    if (at_ply_limit(t)) {
        result = ply_limit_score(t);
        return true;
    }
    if (fifty_move_draw(t) || repetition(t)) {
        result = DRAW_SCORE;
        return true;
    }
    if (low < -limit) {
        result = -limit;
        return true;
    }
    if (high > limit) {
        result = limit;
        return true;
    }
    return false;
}

// The prologue and the table probe of a quiescence node of kind K; true when `result` ends the node.
template <Colour Us, ProbeKind K>
inline bool enter_node(BoardThread &t, int alpha, int beta, TransProbe &probe, int &result) {
    constexpr bool pv = K == ProbeKind::PvQuiescence;
    if (prologue(t, beta, pv ? alpha : beta, pv ? MATE_SCORE : ZERO_WINDOW_LIMIT, result)) return true;
    probe = trans_probe<K>(t.board.state->key, 0, alpha, beta, side_has_piece<Us>(t));
    result = probe.value;
    return probe.cutoff;
}

// The capture targets when the stand pat lies `gap` below the node's bound: far below it the pawns, then
// the knights and bishops, then the rooks are not worth taking.
template <Colour Them> inline uint64_t delta_targets(BoardThread &t, int gap) {
    uint64_t targets = t.board.piece_bb[Side<Them>::all];
    if (gap > PAWN_DELTA) {
        targets &= ~pawns_of<Them>(t);
        if (gap > MINOR_DELTA) {
            targets &= ~minors_of<Them>(t);
            if (gap > ROOK_DELTA) targets &= ~rooks_of<Them>(t);
        }
    }
    return targets;
}

// In check: with the stand pat at or above the bound every evasion is looked at and the side counts as
// mated until one holds; below it only captures, of fewer kinds the further below, from the stand pat.
template <Colour Us> inline uint64_t evasion_targets(BoardThread &t, int bound, int eval, int &best) {
    constexpr Colour Them = Side<Us>::them;
    const int stand_pat = eval + CHECK_STAND_PAT_BONUS;
    if (stand_pat >= bound) {
        best = mated_score(search_ply(t));
        return ALL_SQUARES;
    }
    uint64_t targets = t.board.piece_bb[Side<Them>::all];
    best = stand_pat;
    if (stand_pat < bound - CHECK_PAWN_DELTA) {
        targets &= ~pawns_of<Them>(t);
        best = eval + CHECK_STAND_PAT_BONUS + CHECK_PAWN_DELTA;
        if (best < bound - MINOR_DELTA) targets &= ~minors_of<Them>(t);
    }
    return targets;
}

// The evasions onto `targets`, the hash move marked to come first. With a choice of evasions the children
// search one quiescence ply less; a forced one costs no ply.
template <Colour Us>
inline Move *gen_marked_evasions(BoardThread &t, Move *list, uint64_t targets, uint32_t hash_move, int qdepth,
                                 int &child_qdepth) {
    Move *end = gen_evasions<Us>(t, list, targets);
    child_qdepth = end - list >= 2 ? qdepth - 1 : qdepth;
    mark_hash_move(list, end, hash_move, HASH_ORDER_IN_CHECK);
    return end;
}

// Makes m and evaluates the child within [lower, upper]; false (the move taken back) when it is illegal.
template <Colour Us> inline bool make_legal(EvalThread &t, uint32_t m, int lower, int upper) {
    node::make_child<Us>(t, m);
    evaluate(t, lower, upper, m);
    if (mover_in_check<Us>(t)) {
        unmake_move<Us>(t, m);
        return false;
    }
    return true;
}

// The best score of a zero-window node; a score that reaches beta ends the node with a stored lower bound.
struct ZeroWindowNode {
    uint64_t key;
    int beta;
    int best;

    // True when the node fails high with this score.
    bool raise(uint32_t m, int score) {
        if (score <= best) return false;
        best = score;
        if (score < beta) return false;
        trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
        return true;
    }
    int fail_low() const {
        trans_store_upper(key, QUIESCENCE_DEPTH, best);
        return best;
    }
};

enum class Outcome { Illegal, Searched, FailedHigh };

// Makes m, searches it with the zero-window child of its kind and takes it back.
template <Colour Us>
inline Outcome search_zero_window(EvalThread &t, ZeroWindowNode &node, uint32_t m, int child_qdepth) {
    constexpr Colour Them = Side<Us>::them;
    if (!make_legal<Us>(t, m, node.beta - EVAL_WINDOW_MARGIN, node.beta + EVAL_WINDOW_MARGIN))
        return Outcome::Illegal;
    // A discovered check that stays on the line gives no check: its child is not in check.
    const int score = gives_check<Us>(t) ? -qsearch_check<Them>(t, 1 - node.beta, child_qdepth)
                                         : -qsearch<Them>(t, 1 - node.beta, child_qdepth);
    unmake_move<Us>(t, m);
    return node.raise(m, score) ? Outcome::FailedHigh : Outcome::Searched;
}

// The window, best score and best move of a principal-variation node.
struct PvNode {
    uint64_t key;
    int alpha;
    int beta;
    int best;
    uint32_t best_move;

    // True when the node fails high with this score. A score that raises alpha stores its lower bound at
    // once where StoreEveryRaise is set, otherwise only when it reaches beta.
    template <bool StoreEveryRaise> bool raise(uint32_t m, int score) {
        if (score <= best) return false;
        best = score;
        if (score <= alpha) return false;
        if (StoreEveryRaise || score >= beta) trans_store_lower(key, m, QUIESCENCE_DEPTH, score);
        if (score >= beta) return true;
        alpha = score;
        best_move = m;
        return false;
    }
    int finish(BoardThread &t) const {
        if (best_move != 0) {
            trans_store_exact(t, best_move, QUIESCENCE_DEPTH, best);
        } else {
            trans_store_upper(key, QUIESCENCE_DEPTH, best);
        }
        return best;
    }
};

// Searches a legal move already made with the principal-variation child of its kind and takes it back.
template <Colour Us, bool StoreEveryRaise>
inline bool search_made_pv(EvalThread &t, PvNode &node, uint32_t m, int child_qdepth) {
    constexpr Colour Them = Side<Us>::them;
    const int score = gives_check<Us>(t) ? -qsearch_pv_check<Them>(t, -node.beta, -node.alpha, child_qdepth)
                                         : -qsearch_pv<Them>(t, -node.beta, -node.alpha, child_qdepth);
    unmake_move<Us>(t, m);
    return node.raise<StoreEveryRaise>(m, score);
}

// Makes m with a full evaluation, searches it and takes it back; true when the node fails high.
template <Colour Us, bool StoreEveryRaise>
inline bool search_pv_move(EvalThread &t, PvNode &node, uint32_t m, int child_qdepth) {
    if (!make_legal<Us>(t, m, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) return false;
    return search_made_pv<Us, StoreEveryRaise>(t, node, m, child_qdepth);
}

} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL int qsearch(EvalThread &t, int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    TransProbe probe;
    int result;
    if (enter_node<Us, ProbeKind::Quiescence>(t, 0, beta, probe, result)) return result;

    const int eval = t.board.state->eval;
    ZeroWindowNode node{t.board.state->key, beta, eval + STAND_PAT_BONUS};
    if (node.best >= beta) return node.best;

    const uint64_t targets = delta_targets<Them>(t, beta - node.best);
    // An attacked pawn is worth about what its capture would bring.
    if (beta - node.best > PAWN_DELTA && (pawns_of<Them>(t) & own_attacks<Us>(t))) {
        node.best = eval + STAND_PAT_BONUS + PAWN_DELTA;
    }

    Move list[MOVE_LIST_SIZE];
    Move *end = gen_captures<Us>(t, list, targets);
    mark_hash_move(list, end, probe.move, HASH_ORDER);
    const uint64_t blockers = own_xray_blockers<Us>(t);
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        if (!capture_not_losing(w) && m != probe.move && !(blockers & bit_of(move_from(m))) &&
            !see_ok<Us>(t, w)) {
            continue;
        }
        if (search_zero_window<Us>(t, node, m, qdepth - 1) == Outcome::FailedHigh) return node.best;
    }

    if (qdepth >= -1 && eval >= beta - (QUIET_CHECK_MARGIN << (qdepth + 4)) - QUIET_CHECK_BASE) {
        end = gen_checks<Us>(t, list, targets);
        for (Move *at = list; at < end; ++at) {
            if (search_zero_window<Us>(t, node, *at & MOVE_MASK, qdepth - 1) == Outcome::FailedHigh)
                return node.best;
        }
    }
    return node.fail_low();
}

template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_check(EvalThread &t, int beta, int qdepth) {
    TransProbe probe;
    int result;
    if (enter_node<Us, ProbeKind::Quiescence>(t, 0, beta, probe, result)) return result;

    const int eval = t.board.state->eval;
    ZeroWindowNode node{t.board.state->key, beta, 0};
    const uint64_t targets = evasion_targets<Us>(t, beta, eval, node.best);
    Move list[MOVE_LIST_SIZE];
    int child_qdepth;
    Move *end = gen_marked_evasions<Us>(t, list, targets, probe.move, qdepth, child_qdepth);
    const bool lost = beta < LOST_BETA;
    const bool has_piece = side_has_piece<Us>(t);
    int tried = 0;
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        const bool is_hash = m == probe.move;
        ++tried;
        // A block by a piece other than the king (marked by the check flag) must hold its square.
        if ((w & MOVE_CHECK_FLAG) && !lost && !is_hash && !see_ok<Us>(t, w)) continue;
        const bool tactical = t.board.mailbox[move_to(m)] != EMPTY || (m & MOVE_EP_OR_PROMOTION_BITS);
        if (!tactical && !is_hash && has_piece && !lost &&
            gain_of(t, m) + eval < beta + EVASION_GAIN_MARGIN) {
            continue;
        }
        const Outcome outcome = search_zero_window<Us>(t, node, m, child_qdepth);
        if (outcome == Outcome::FailedHigh) return node.best;
        if (outcome == Outcome::Illegal) --tried;
    }
    // Evasions were pruned or failed: the node fails low rather than claim a mate it has not proved.
    if (tried > 0 && node.best < -MATE_BOUND) node.best = beta - 1;
    return node.fail_low();
}

template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_pv(EvalThread &t, int alpha, int beta, int qdepth) {
    constexpr Colour Them = Side<Us>::them;
    TransProbe probe;
    int result;
    if (enter_node<Us, ProbeKind::PvQuiescence>(t, alpha, beta, probe, result)) return result;

    const int eval = t.board.state->eval;
    const int stand_pat = eval + STAND_PAT_BONUS;
    if (stand_pat >= beta) return stand_pat;
    PvNode node{t.board.state->key, alpha, beta, stand_pat, 0};
    uint64_t targets = t.board.piece_bb[Side<Them>::all];
    if (stand_pat > alpha) {
        node.alpha = stand_pat;
    } else if (alpha - stand_pat > PAWN_DELTA) {
        targets = delta_targets<Them>(t, alpha - stand_pat);
        node.best = eval + STAND_PAT_BONUS + PAWN_DELTA;
    }

    Move list[MOVE_LIST_SIZE];
    Move deferred[MOVE_LIST_SIZE];
    int deferred_count = 0;
    Move *end = gen_captures<Us>(t, list, targets);
    mark_hash_move(list, end, probe.move, HASH_ORDER);
    for (Move *at = list; at < end; ++at) {
        const Move w = select_at(at, end);
        const uint32_t m = w & MOVE_MASK;
        if (!capture_not_losing(w) && m != probe.move && !see_ok<Us>(t, w)) {
            deferred[deferred_count++] = m;
            continue;
        }
        if (search_pv_move<Us, false>(t, node, m, qdepth - 1)) return node.best;
    }
    if (qdepth > 0) {
        for (int i = 0; i < deferred_count; ++i) {
            if (search_pv_move<Us, false>(t, node, deferred[i], qdepth - 1)) return node.best;
        }
    }

    if (qdepth >= -2 && eval >= node.alpha - (QUIET_CHECK_MARGIN << (qdepth + 5)) - QUIET_CHECK_BASE) {
        end = gen_checks<Us>(t, list, targets);
        for (Move *at = list; at < end; ++at) {
            if (search_pv_move<Us, false>(t, node, *at & MOVE_MASK, qdepth - 1)) return node.best;
        }
    }

    if (qdepth >= 0 && eval + GAIN_MOVE_MARGIN >= node.alpha) {
        end = gen_gain_moves<Us>(t, list, node.alpha - eval);
        for (Move *at = list; at < end; ++at) {
            const uint32_t m = *at & MOVE_MASK;
            if (!make_legal<Us>(t, m, -EVAL_UNBOUNDED, EVAL_UNBOUNDED)) continue;
            if (gives_check<Us>(t) || -t.board.state->eval < node.alpha) {
                unmake_move<Us>(t, m);
                continue;
            }
            // Quiet moves are searched again one ply further down: the child starts at qdepth 0.
            if (search_made_pv<Us, true>(t, node, m, 0)) return node.best;
        }
    }
    return node.finish(t);
}

template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_pv_check(EvalThread &t, int alpha, int beta, int qdepth) {
    TransProbe probe;
    int result;
    if (enter_node<Us, ProbeKind::PvQuiescence>(t, alpha, beta, probe, result)) return result;

    PvNode node{t.board.state->key, alpha, beta, 0, 0};
    const uint64_t targets = evasion_targets<Us>(t, alpha, t.board.state->eval, node.best);
    Move list[MOVE_LIST_SIZE];
    int child_qdepth;
    Move *end = gen_marked_evasions<Us>(t, list, targets, probe.move, qdepth, child_qdepth);
    for (Move *at = list; at < end; ++at) {
        if (search_pv_move<Us, true>(t, node, select_at(at, end) & MOVE_MASK, child_qdepth)) return node.best;
    }
    return node.finish(t);
}

template int qsearch<White>(EvalThread &t, int, int);
template int qsearch<Black>(EvalThread &t, int, int);
template int qsearch_check<White>(EvalThread &t, int, int);
template int qsearch_check<Black>(EvalThread &t, int, int);
template int qsearch_pv<White>(EvalThread &t, int, int, int);
template int qsearch_pv<Black>(EvalThread &t, int, int, int);
template int qsearch_pv_check<White>(EvalThread &t, int, int, int);
template int qsearch_pv_check<Black>(EvalThread &t, int, int, int);

} // namespace zephalin
