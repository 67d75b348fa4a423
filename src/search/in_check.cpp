/*
 * Searches positions where the side to move is in check, trying evasions from a list instead of
 * the staged picker, without null move or pruning on the static evaluation. The shallow node has
 * its own loop; the deep cut, all and exclusion nodes share one template that picks probe, depths
 * and stores by kind. All begin in start_check_node, which ends the node early or hands back a
 * playable hash move. The best score starts at mated, so a position without legal evasions returns
 * mate with no separate test. A fail low returns the best score found, which may lie well under
 * beta - 1.
 */
#include "search/in_check.hpp"

#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int SHALLOW_WINDOW = 150; // the child's evaluation window around beta
constexpr int DEEP_WINDOW = 300;
constexpr int SINGULAR_DEPTH = 15;          // the cut kind tests the hash move for singularity above this
constexpr int SINGULAR_MAX_SHORTENING = 12; // the exclusion searches look d - min(d / 2, 12) deep

// The common start of the nodes in check: draws, the window clamp and the probe of `key`. `done`: the node
// ends with `value`; otherwise `hash_move` is the probe's move if it can be played here.
struct CheckNodeStart {
    bool done;
    int value;
    uint32_t hash_move;
};

template <Colour Us, ProbeKind Kind>
CheckNodeStart start_check_node(BoardThread &t, int beta, int d, uint64_t key) {
    // The order decides the result when a drawn position meets a beta beyond the limit: the
    // shallow kind returns 0, the others the limit.
    if constexpr (Kind == ProbeKind::ShallowCheck) {
        if (is_draw(t)) return {true, 0, 0};
        if (beta < -ZERO_WINDOW_LIMIT) return {true, -ZERO_WINDOW_LIMIT, 0};
        if (beta > ZERO_WINDOW_LIMIT) return {true, ZERO_WINDOW_LIMIT, 0};
    } else {
        if (beta < -ZERO_WINDOW_LIMIT) return {true, -ZERO_WINDOW_LIMIT, 0};
        if (beta > ZERO_WINDOW_LIMIT) return {true, ZERO_WINDOW_LIMIT, 0};
        best_move_field(t) = 0;
        if (is_draw(t)) return {true, 0, 0};
    }
    const TransProbe probe = trans_probe<Kind>(key, d, beta - 1, beta, has_piece<Us>(t));
    // The exclusion kind leaves the field at 0 and the shallow kind does not touch it. The move is
    // written before move_valid is asked, so the field can hold one that is dropped below.
    if constexpr (Kind == ProbeKind::CutCheck || Kind == ProbeKind::AllCheck)
        best_move_field(t) = static_cast<uint16_t>(probe.move);
    if (probe.cutoff) return {true, probe.value, 0};
    uint32_t hash_move = probe.move;
    if (hash_move && !move_valid<Us>(t, hash_move)) hash_move = 0;
    return {false, 0, hash_move};
}

// The deep nodes in check: the cut node, the all node, and the all node with one evasion left out whose
// results live under the exclusion key.
enum class CheckKind { Cut, All, Exclude };

// `excluded` matters to the Exclude kind only; the other two pass 0 and use the position's own
// key.
template <Colour Us, CheckKind K>
int deep_check_node(SearchThread &t, int beta, int depth, uint32_t excluded) {
    constexpr Colour Them = Side<Us>::them;
    constexpr ProbeKind Probe = K == CheckKind::Cut   ? ProbeKind::CutCheck
                                : K == CheckKind::All ? ProbeKind::AllCheck
                                                      : ProbeKind::ExcludeCheck;
    const int d = depth;
    if (at_ply_limit(t)) return ply_limit_score(t);
    const uint32_t x = move15(excluded);
    const uint64_t key = K == CheckKind::Exclude ? exclusion_key<Us>(t, x) : here(t).key;
    const auto start = start_check_node<Us, Probe>(t, beta, d, key);
    if (start.done) return start.value;
    const uint32_t hash_move = start.hash_move;
    // Results are stored with a depth of at least 1, while the children's depths are still derived
    // from d itself.
    const int sd = std::max(d, 1);
    const int node_ply = search_ply(t);
    // If the excluded move was the only legal evasion, this mated score comes back and the caller
    // sees a clear fail low.
    int best = mated_score(node_ply);

    // Singular test of the cut kind: the hash move's extension when every other evasion fails low by d,
    // and more when by 2d.
    int singular = 0;
    if constexpr (K == CheckKind::Cut) {
        if (d > SINGULAR_DEPTH && hash_move) {
            // d = 20 gives 10; from d = 24 on the shortening stays at 12, so d = 30 gives 18.
            const int sd2 = d - std::min(d / 2, SINGULAR_MAX_SHORTENING);
            if (search_exclude_check<Us>(t, beta - d, sd2, hash_move) < beta - d) {
                // Extensions are smaller far from the root. With d = 20 the first step gives 1 at
                // ply 6 but 2 at ply 5; the second adds 1 at both, for totals of 2 and 3.
                singular = d < 4 * node_ply ? 1 : 2;
                if (search_exclude_check<Us>(t, beta - 2 * d, sd2, hash_move) < beta - 2 * d)
                    singular += d < 8 * node_ply ? 1 : 2;
            }
        }
    }

    Move list[EVASION_LIST_SIZE];
    evasion_list<Us>(t, list, hash_move, false);
    // Evasions skipped by moves_back count too; illegal ones and the excluded one do not.
    int i = 0; // evasions tried before this one
    for (Move *p = list; *p; ++p) {
        const uint32_t mv = move15(*p);
        if constexpr (K == CheckKind::Exclude) {
            if (mv == x) continue;
        }
        // Scored as a draw without being played, so best cannot stay at the mated score.
        if (moves_back(t, mv, beta)) {
            best = std::max(best, 0);
            ++i;
            continue;
        }
        if (!make_legal<Us>(t, mv, beta - DEEP_WINDOW, beta + DEEP_WINDOW)) continue;
        // Read after the move is made, so a capturing evasion is judged by the material left.
        // Below EXTEND_PHASE, evasions that do not give check are searched one ply shallower.
        const int phase_cut = material_phase(here(t).material) >= EXTEND_PHASE ? 0 : 1;
        int score;
        if constexpr (K == CheckKind::Cut) {
            const int h = mv == hash_move ? singular : 0;
            if (gives_check<Us>(t)) {
                // An extension of 1 changes nothing here: with d = 20, h of 0 or 1 gives 19 and h
                // = 2 gives 20.
                score = -deep_or_shallow_check<Them, Deep::All>(t, 1 - beta, h > 0 ? d + h - 2 : d - 1);
            } else {
                // With d = 20, i = 3, h = 0 and phase_cut = 0, the reduced depth is 20 - 2 - 2 - 3
                // = 13 and full is 19. The test d > 8 keeps the logarithm's argument at 2 or more.
                const int reduced = d - 2 - phase_cut - std::min(i, 2) - (d > 8 ? log2_floor(d - 7) : 0);
                const int full = d + h - 2 + (h == 0 && phase_cut == 0 ? 1 : 0);
                score = reduced_then_full<Them, Deep::All>(t, beta, i > 0, reduced, full);
            }
        } else {
            if (gives_check<Us>(t)) {
                score = -deep_or_shallow_check<Them, Deep::Cut>(t, 1 - beta, d - 1);
            } else {
                // With d = 10 and phase_cut = 0, full is 9; the second evasion starts at 8, later
                // ones at 7.
                const int full = d - 1 - phase_cut;
                score = reduced_then_full<Them, Deep::Cut>(t, beta, i > 0, full - std::min(i, 2), full);
            }
        }
        unmake_move<Us>(t, mv);
        if (score >= beta) {
            // The all node's store takes no key, so the exclusion kind must go through the other
            // branch to keep its result under the exclusion key.
            if constexpr (K == CheckKind::All)
                trans_store_all_lower(t, mv, sd, score);
            else
                trans_store_lower(key, mv, sd, score);
            return score;
        }
        best = std::max(best, score);
        ++i;
    }
    if constexpr (K == CheckKind::Cut)
        trans_store_cut_upper(t, sd, best);
    else
        trans_store_upper(key, sd, best);
    return best;
}
} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL int search_shallow_check(EvalThread &t, int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    PlyState &node_state = here(t);
    if (at_ply_limit(t)) return ply_limit_score(t);
    const auto start = start_check_node<Us, ProbeKind::ShallowCheck>(t, beta, d, node_state.key);
    if (start.done) return start.value;
    const uint32_t hash_move = start.hash_move;
    const int sd = std::max(d, 1);
    int best = mated_score(search_ply(t));
    bool pruned = false;

    Move list[EVASION_LIST_SIZE];
    evasion_list<Us>(t, list, hash_move, true);
    for (Move *p = list; *p; ++p) {
        const uint32_t w = *p;
        const uint32_t mv = move15(w);
        if (moves_back(t, mv, beta)) {
            best = std::max(best, 0);
            continue;
        }
        // Nothing is pruned when beta lies in the mated range: there the question is whether any
        // evasion escapes mate, and a skipped one might.
        if ((w & MOVE_CHECK_FLAG) && mv != hash_move && beta >= -MATE_BOUND + 1 && !see_ok<Us>(t, mv)) {
            pruned = true;
            continue;
        }
        if (!make_legal<Us>(t, mv, beta - SHALLOW_WINDOW, beta + SHALLOW_WINDOW)) continue;
        const bool full_phase = material_phase(here(t).material) >= EXTEND_PHASE;
        int score;
        if (gives_check<Us>(t)) {
            // At full phase a checking evasion passes d on unchanged, so a run of checks answered
            // by checks uses up no depth and relies on the ply limit and draw tests to end.
            score = -search_shallow_check<Them>(t, 1 - beta, full_phase ? d : d - 1);
        } else {
            // With d = 3 the child gets depth 2 at full phase; otherwise nd is 1 and quiescence
            // search takes over.
            const int nd = full_phase ? d - 1 : d - 2;
            score = nd > 1 ? -search_shallow<Them>(t, 1 - beta, nd) : -qsearch<Them>(t, 1 - beta, 0);
        }
        unmake_move<Us>(t, mv);
        if (score > best) {
            if (score >= beta) {
                trans_store_lower(node_state.key, mv, sd, score);
                return score;
            }
            best = score;
        }
    }
    // With an evasion left untried, a mated score would be unproven, so a plain fail low replaces
    // it. Pruning required beta >= -MATE_BOUND + 1, so beta - 1 is itself outside the mated range.
    if (pruned && best < -MATE_BOUND) best = beta - 1;
    trans_store_upper(node_state.key, sd, best);
    return best;
}

template <Colour Us> ZEPHALIN_NODE_CALL int search_cut_check(SearchThread &t, int beta, int depth) {
    return deep_check_node<Us, CheckKind::Cut>(t, beta, depth, 0);
}

template <Colour Us> ZEPHALIN_NODE_CALL int search_all_check(SearchThread &t, int beta, int depth) {
    return deep_check_node<Us, CheckKind::All>(t, beta, depth, 0);
}

// The exclusion search in check is the all node in check with one evasion left out (declared with the
// exclusion search).
template <Colour Us>
ZEPHALIN_NODE_CALL int search_exclude_check(SearchThread &t, int beta, int depth, uint32_t excluded) {
    return deep_check_node<Us, CheckKind::Exclude>(t, beta, depth, excluded);
}

// The template bodies are visible only in this file, so callers elsewhere link against these
// instantiations; a changed signature must be changed here too.
template int search_shallow_check<White>(EvalThread &t, int, int);
template int search_shallow_check<Black>(EvalThread &t, int, int);
template int search_cut_check<White>(SearchThread &t, int, int);
template int search_cut_check<Black>(SearchThread &t, int, int);
template int search_all_check<White>(SearchThread &t, int, int);
template int search_all_check<Black>(SearchThread &t, int, int);
template int search_exclude_check<White>(SearchThread &t, int, int, uint32_t);
template int search_exclude_check<Black>(SearchThread &t, int, int, uint32_t);

} // namespace zephalin
