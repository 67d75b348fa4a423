// What every node search below the root shares: the small tests the nodes make on each move, the evasion
// order of the nodes in check, and the dispatch of a zero-window child by its depth.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "board/attacks.hpp"
#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/ordering.hpp"
#include "board/picker.hpp"
#include "board/see.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "eval/material.hpp"
#include "search/conventions.hpp"
#include "search/cut_all.hpp"
#include "search/exclude.hpp"
#include "search/in_check.hpp"
#include "search/pv.hpp"
#include "search/qsearch.hpp"
#include "search/shallow.hpp"
#include "search/trans.hpp"

namespace zephalin {
struct EvalThread;
}

namespace zephalin::node {

constexpr uint32_t EN_PASSANT_BIT = 0x2000;   // bit 13: en passant, and the rook and queen promotions too
constexpr uint32_t SPECIAL_OR_CHECK = 0xE000; // en passant, promotion or the check mark
constexpr uint32_t HASH_MOVE_ORDER = 0xFFFF0000;
constexpr uint32_t KILLER1_ORDER = 0x7FFF8000;
constexpr uint32_t KILLER2_ORDER = 0x7FFF0000;
constexpr uint32_t UNRANKED_EVASION = 0x80000000; // evasion words at most this are not ranked captures
constexpr int HISTORY_ORDER_SHIFT = 15;
constexpr int PV_WINDOW_LIMIT = MATE_SCORE; // principal-variation windows are clamped to +-30000
constexpr int EXTEND_PHASE = 18;            // evasions are extended while this much material is on the board
constexpr int DEEP_NODE_DEPTH = 8;          // zero-window children of this depth or more are cut or all nodes

// Move lists of the nodes in check: a generated list with room for the hash move in front of it.
constexpr int EVASION_LIST_SIZE = MOVE_LIST_SIZE + 1;

inline PlyState &here(BoardThread &t) { return *t.board.state; }

// Makes a move of the node. The child reads its table bucket first, so the bucket is asked for now and
// arrives while the child's position is evaluated.
template <Colour Us> inline void make_child(BoardThread &t, uint32_t m) {
    make_move<Us>(t, m);
    __builtin_prefetch(trans_bucket(t.board.state->key));
}
// Where the node is likely to try the null move (eval at or above beta, a piece to move), the child's
// bucket is asked for before the node reads its own, so that the two arrive together.
template <Colour Us> inline void prefetch_null_child(BoardThread &t, int eval, int beta) {
    if (eval >= beta && side_has_piece<Us>(t)) __builtin_prefetch(trans_bucket(null_move_key(here(t))));
}
inline uint16_t move15(uint32_t m) { return static_cast<uint16_t>(m & MOVE_MASK); }

template <Colour Us> inline bool has_piece(BoardThread &t) { return side_has_piece<Us>(t); }
template <Colour Us> inline uint64_t xray_blockers(BoardThread &t) {
    return Us == White ? here(t).white_xray_blockers : here(t).black_xray_blockers;
}
template <Colour Us> inline uint64_t own_attacks(BoardThread &t) {
    return Us == White ? here(t).white_attacks : here(t).black_attacks;
}
// After a move of Us, in the child's record: the mover's king is attacked / the move gives check.
template <Colour Us> inline bool left_in_check(BoardThread &t) {
    return (Us == White ? here(t).black_checkers : here(t).white_checkers) != 0;
}
template <Colour Us> inline bool gives_check(BoardThread &t) {
    return (Us == White ? here(t).white_checkers : here(t).black_checkers) != 0;
}
template <Colour Us> inline uint64_t enemy_pieces(BoardThread &t) {
    return t.board.piece_bb[Side<Us>::enemy_all];
}
template <Colour Us> inline uint64_t enemy_pawns(BoardThread &t) {
    return t.board.piece_bb[Side<Side<Us>::them>::pawn];
}

inline bool is_en_passant(uint32_t m) { return move_kind(m) == MOVE_KIND_EN_PASSANT; }
// Taken before the move is made. A capture takes a piece, en passant included; a promotion onto an empty
// square captures nothing.
inline bool is_capture(BoardThread &t, uint32_t m) {
    return t.board.mailbox[move_to(m)] != EMPTY || is_en_passant(m);
}
inline bool is_quiet(BoardThread &t, uint32_t m) { return quiet_for_statistics(t, m); }

// A quiet move that failed high: its history counter rises and it becomes the first killer. Asked after
// the move is taken back, so the mover stands on its origin again.
inline void reward_quiet(BoardThread &t, uint32_t m, int depth) {
    history_reward(t.history[t.board.mailbox[move_from(m)]][move_to(m)], depth);
    killer_update(t, m);
}
inline void penalise_quiet(BoardThread &t, uint32_t m, int depth) {
    history_penalty(t.history[t.board.mailbox[move_from(m)]][move_to(m)], depth);
}

// A pawn of Us arriving on `to` is passed there when no enemy pawn stands in front of it or beside that.
template <Colour Us> inline bool passed_on(BoardThread &t, int to) {
    const uint64_t mask = Us == White ? passed_pawn_mask_white[to] : passed_pawn_mask_black[to];
    return (mask & enemy_pawns<Us>(t)) == 0;
}

inline int gain_of(BoardThread &t, int piece, uint32_t m) { return t.gain_table[gain_index(piece, m)]; }

// 2 to the power n for the depth-driven margins; below 2^0 the margin is nothing.
constexpr int pow2(int n) { return n < 0 ? 0 : 1 << n; }
constexpr int log2_floor(int n) { return n < 1 ? 0 : std::bit_width(static_cast<unsigned>(n)) - 1; }

// The draw tests every node makes: the fifty-move count and a repetition on the line.
inline bool is_draw(BoardThread &t) { return fifty_move_draw(t) || repetition(t); }

// Evasion order of the nodes in check: the unranked evasions by killer, then by history.
inline uint32_t order_evasion(BoardThread &t, uint32_t w, bool history_to_upper_half) {
    if (w > UNRANKED_EVASION) return w;
    const PlyState &s = here(t);
    if (move15(w) == s.killer1) return w | KILLER1_ORDER;
    if (move15(w) == s.killer2) return w | KILLER2_ORDER;
    uint32_t h = static_cast<uint32_t>(t.history[t.board.mailbox[move_from(w)]][move_to(w)])
                 << HISTORY_ORDER_SHIFT;
    if (history_to_upper_half) h &= 0xFFFF0000u;
    return w | h;
}

// Insertion sort, greatest word first.
inline void sort_descending(Move *begin, Move *end) {
    for (Move *i = begin + 1; i < end; ++i) {
        Move w = *i;
        Move *j = i;
        for (; j > begin && j[-1] < w; --j) *j = j[-1];
        *j = w;
    }
}

// Orders generated evasions in place, greatest word first. The hash move among them gets the top order when
// `hash_on_top` is set, else it leaves the list (it is then searched before the list, on its own).
inline Move *order_evasions(BoardThread &t, Move *begin, Move *end, uint32_t hash_move, bool hash_on_top,
                            bool history_to_upper_half) {
    for (Move *p = begin; p < end; ++p) {
        if (hash_move && move15(*p) == hash_move)
            *p = hash_on_top ? *p | HASH_MOVE_ORDER : 0;
        else
            *p = order_evasion(t, *p, history_to_upper_half);
    }
    sort_descending(begin, end);
    while (end > begin && end[-1] == 0) --end;
    return end;
}

// The list a node in check walks: the hash move alone first, then every other evasion in order.
template <Colour Us>
inline Move *evasion_list(BoardThread &t, Move *list, uint32_t hash_move, bool history_to_upper_half) {
    Move *out = list;
    if (hash_move) *out++ = hash_move;
    Move *end = order_evasions(t, out, gen_evasions<Us>(t, out, ALL_SQUARES), hash_move, false,
                               history_to_upper_half);
    *end = 0;
    return end;
}

// Makes a move of the node and evaluates the child with the given window. A move that leaves the mover's
// king attacked is taken back at once: the answer is then false.
template <Colour Us> inline bool make_legal(EvalThread &t, uint32_t m, int lower, int upper) {
    make_child<Us>(t, m);
    evaluate(t, lower, upper, m);
    if (!left_in_check<Us>(t)) return true;
    unmake_move<Us>(t, m);
    return false;
}

inline bool moves_back(BoardThread &t, uint32_t m, int bound) { return move_back(t, m, bound); }

// The depth at which the cut, all and exclusion nodes answer their null move: d - 8 - min((eval - beta) / 32,
// 3), where eval is at least beta.
inline int null_move_depth(int d, int eval, int beta) {
    constexpr int REDUCTION = 8, EXTRA_STEP = 32, EXTRA_MAX = 3;
    return d - REDUCTION - std::min((eval - beta) / EXTRA_STEP, EXTRA_MAX);
}

// The picker of a cut, all or exclusion node: the hash move and the normal stages, or, up to depth 19, only
// the captures and checks when beta - eval reaches 48d - `futility_base` (and no pawn captures from 48d - 96
// on). Returns f: 1 for the shorter sequence, else 0.
template <Colour Us>
inline int set_up_deep_picker(BoardThread &t, MovePicker &picker, uint32_t hash_move, int beta, int eval,
                              int d, int futility_base) {
    constexpr int LAST_DEPTH = 19, PER_DEPTH = 48, PAWN_BASE = 96;
    picker_init(picker, STAGE_HASH, hash_move);
    picker.targets = enemy_pieces<Us>(t);
    if (d > LAST_DEPTH || beta - eval < PER_DEPTH * d - futility_base) return 0;
    picker.stage = STAGE_TACTICAL_HASH;
    if (beta - eval >= PER_DEPTH * d - PAWN_BASE) picker.targets &= ~enemy_pawns<Us>(t);
    return 1;
}

enum class Deep { Cut, All };
// A zero-window child of new depth nd, from a rule that names no quiescence: the shallow node below the
// deep depth, else the deep kind the caller names.
template <Colour Them, Deep Kind> inline int deep_or_shallow(SearchThread &t, int beta, int nd) {
    if (nd < DEEP_NODE_DEPTH) return search_shallow<Them>(t, beta, nd);
    if constexpr (Kind == Deep::Cut)
        return search_cut<Them>(t, beta, nd);
    else
        return search_all<Them>(t, beta, nd);
}
// The same for a child in check.
template <Colour Them, Deep Kind> inline int deep_or_shallow_check(SearchThread &t, int beta, int nd) {
    if (nd < DEEP_NODE_DEPTH) return search_shallow_check<Them>(t, beta, nd);
    if constexpr (Kind == Deep::Cut)
        return search_cut_check<Them>(t, beta, nd);
    else
        return search_all_check<Them>(t, beta, nd);
}
// A zero-window child of new depth nd: quiescence, the shallow node, or the deep kind the caller names.
template <Colour Them, Deep Kind> inline int zero_window_child(SearchThread &t, int beta, int nd) {
    if (nd <= 1) return qsearch<Them>(t, beta, 0);
    return deep_or_shallow<Them, Kind>(t, beta, nd);
}
// The score, from the mover's view, of a move searched first at a reduced depth when `reduce` is set and
// again at the full depth when that reaches beta (or when there was no reduced search).
template <Colour Them, Deep Kind>
inline int reduced_then_full(SearchThread &t, int beta, bool reduce, int reduced_depth, int full_depth) {
    if (reduce) {
        const int score = -zero_window_child<Them, Kind>(t, 1 - beta, reduced_depth);
        if (score < beta) return score;
    }
    return -deep_or_shallow<Them, Kind>(t, 1 - beta, full_depth);
}

} // namespace zephalin::node
