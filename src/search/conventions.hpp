// What every node search shares: scores, the ply bound, draw tests, the null move, the move-back rule,
// history and killer updates, and the abort of a running search.
#pragma once

#include <cstdint>

#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "board/ordering.hpp"
#include "board/types.hpp"
#include "eval/eval_thread.hpp"
#include "eval/evaluate.hpp"
#include "eval/material.hpp"

namespace zephalin {

// Thrown by stop_search and caught only by start_search: leaves a running search at once. Node
// functions own nothing that needs unwinding.
struct SearchAborted {};

// Scores, from the side to move's view. A side mated at ply p scores -MATE_SCORE + p.
constexpr int MATE_SCORE = 30000;
constexpr int MATE_BOUND = 25000;        // beyond it a score is a mate score
constexpr int ZERO_WINDOW_LIMIT = 29999; // zero-window bounds are clamped to +-29999
constexpr int NO_SCORE = -32750;         // below every real score: no move searched yet
constexpr int DRAW_SCORE = 0;
// The evaluation window that allows no estimate (principal-variation lines evaluate fully).
constexpr int EVAL_WINDOW_UNBOUNDED = EVAL_UNBOUNDED;
constexpr int FIFTY_MOVE_LIMIT = 99;         // a reversible count above it is a draw
constexpr int REPETITION_MIN_REVERSIBLE = 3; // a reversible count above it allows a repetition
constexpr int NULL_MOVE_EVAL_PENALTY = 5;    // the side that passes gives up a little
constexpr int MOVE_BACK_MIN_REVERSIBLE = 2;
constexpr int HISTORY_MAX = 65280; // 0xFF00: rewards approach it, no counter passes it
constexpr int ONE_PLY = 2;         // depths are in half plies
// Bits 13 and 14 of a move word: set for en passant and the promotions, clear for castling.
constexpr uint32_t MOVE_EP_OR_PROMOTION_BITS = 0x6000;

// No clock was given for the side to move: the search keeps no time limit of its own and counts only
// the game's repeated positions as repetitions. Set by the go command.
extern bool analysis_mode;

// The search root lies in this slot of the state stack (slot 0, with move 0, marks the bottom).
constexpr int SEARCH_ROOT_SLOT = 1;

// The ply bound of the search. A node at MAX_SEARCH_PLY makes no move and returns its static evaluation,
// so no search writes past state slot SEARCH_ROOT_SLOT + MAX_SEARCH_PLY + 1 (the best-move field of its
// parent's children) nor past key_history entry root + MAX_SEARCH_PLY. The position command leaves room
// for this many keys above the game's last move (SEARCH_KEY_RESERVE).
constexpr int MAX_SEARCH_PLY = 200;
static_assert(SEARCH_ROOT_SLOT + MAX_SEARCH_PLY + 1 < STATE_STACK_SIZE);

inline int search_ply(BoardThread &t) {
    return static_cast<int>(t.board.state - &t.board.state_stack[SEARCH_ROOT_SLOT]);
}
inline bool at_ply_limit(BoardThread &t) { return search_ply(t) >= MAX_SEARCH_PLY; }
// What a node returns at the ply bound.
inline int ply_limit_score(BoardThread &t) { return t.board.state->eval; }

constexpr int mated_score(int ply) { return -MATE_SCORE + ply; }

// The side to move has a piece other than king and pawns (a null move is allowed).
template <Colour Us> inline bool side_has_piece(BoardThread &t) {
    constexpr uint8_t bit = Us == White ? FLAG_WHITE_PIECES : FLAG_BLACK_PIECES;
    return (t.board.state->flags & bit) != 0;
}

inline bool fifty_move_draw(BoardThread &t) { return t.board.state->reversible > FIFTY_MOVE_LIMIT; }

// The position repeats one of the same side to move, at most `reversible` half moves back. The first
// repetition already counts.
inline bool repetition(BoardThread &t) {
    const int reversible = t.board.state->reversible;
    if (reversible <= REPETITION_MIN_REVERSIBLE) return false;
    const uint64_t key = t.board.state->key;
    const int top = t.board.key_history_top;
    for (int distance = 4; distance <= reversible && top - distance >= 0; distance += 2) {
        if (t.board.key_history[top - distance] == key) return true;
    }
    return false;
}

// Passes the move to the opponent (only when not in check and the side has a piece).
ZEPHALIN_NODE_CALL void null_move_make(BoardThread &t);
ZEPHALIN_NODE_CALL void null_move_undo(BoardThread &t);
// The key of the position after the null move from `s`: the other side to move, no en-passant square.
inline uint64_t null_move_key(const PlyState &s) {
    const uint64_t key = s.key ^ side_key;
    return s.ep_square != 0 ? key ^ en_passant_keys[s.ep_square & 7] : key;
}

// The move-back rule: a move that takes back the piece the same side moved two half moves earlier,
// onto an empty square, is not searched when the bound is at least 1; it scores 0.
inline bool move_back(BoardThread &t, uint32_t move, int bound) {
    if (bound < 1 || t.board.state->reversible < MOVE_BACK_MIN_REVERSIBLE) return false;
    const uint32_t earlier = (t.board.state - 1)->move;
    if (earlier == 0) return false;
    return move_from(move) == move_to(earlier) && move_to(move) == move_from(earlier) &&
           t.board.mailbox[move_to(move)] == EMPTY;
}

// A move is quiet for the statistics when it goes to an empty square and is neither en passant nor a
// promotion; castling counts as quiet. Asked before the move is made.
inline bool quiet_for_statistics(BoardThread &t, uint32_t move) {
    return (move & MOVE_EP_OR_PROMOTION_BITS) == 0 && t.board.mailbox[move_to(move)] == EMPTY;
}

// History counters move towards HISTORY_MAX on a cut-off and towards 0 on a failure, by depth/256 of
// the distance.
inline void history_reward(uint16_t &counter, int depth) {
    counter = static_cast<uint16_t>(counter + (((HISTORY_MAX - counter) * depth) >> 8));
}
inline void history_penalty(uint16_t &counter, int depth) {
    counter = static_cast<uint16_t>(counter - ((counter * depth) >> 8));
}

// The counter of a move, asked while its piece still stands on the from-square.
inline uint16_t &history_counter(BoardThread &t, uint32_t move) {
    return t.history[t.board.mailbox[move_from(move)]][move_to(move)];
}

inline void killer_update(BoardThread &t, uint32_t move) {
    PlyState *s = t.board.state;
    const uint16_t m = static_cast<uint16_t>(move & MOVE_MASK);
    if (m != s->killer1) {
        s->killer2 = s->killer1;
        s->killer1 = m;
    }
}

// The node searches' part of a searching thread's record, besides the board and the evaluation's tables:
// the count of node entries below, and the ply of the last principal-variation node that found no legal
// move (its position is mated or stalemated), -1 when the latest node at that ply found one.
struct SearchThread : EvalThread {
    uint32_t node_entry_count; // wraps at a multiple of the poll interval, so every interval is whole
    int no_legal_move_ply;
};

// The node searches that can search their own position again without making a move (internal iterative
// deepening, the singular test) count their entries and poll the supervision as often as the White moves
// do, so that no stretch of search, however few moves it makes, goes without the clock and the input.
inline void count_node_entry(SearchThread &t) {
    if (++t.node_entry_count % POLL_INTERVAL_MOVES == 0) move_poll(t, 0);
}

// The best-move field of the current node: the move field of its children's slot.
inline uint16_t &best_move_field(BoardThread &t) { return (t.board.state + 1)->move; }

} // namespace zephalin
