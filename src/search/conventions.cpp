#include "search/conventions.hpp"

#include <cstddef>
#include <cstring>

#include "board/keys.hpp"
#include "board/make_move.hpp"

namespace zephalin {

bool analysis_mode = true;

// The deepest line of a search pushes MAX_SEARCH_PLY keys above the root's.
static_assert(MAX_SEARCH_PLY < SEARCH_KEY_RESERVE);

// The first 64 bytes of a state record: keys, material, piece-square sum, castling, reversible count,
// en passant square, captured piece and the attack and x-ray sets.
constexpr std::size_t NULL_MOVE_COPY_BYTES = 64;
static_assert(offsetof(PlyState, eval) == NULL_MOVE_COPY_BYTES);

ZEPHALIN_NODE_CALL void null_move_make(BoardThread &t) {
    ++t.null_move_count;
    t.board.white_to_move ^= 1;
    PlyState *parent = t.board.state;
    PlyState *child = parent + 1;
    parent->saved_flags = parent->flags;
    std::memcpy(static_cast<void *>(child), parent, NULL_MOVE_COPY_BYTES);
    t.board.state = child;

    child->key = null_move_key(*parent);
    child->reversible += 1;
    child->ep_square = 0;
    // No second null move in a row, and the child treats the side as having no piece.
    child->flags = parent->flags & static_cast<uint8_t>(~(FLAG_WHITE_PIECES | FLAG_BLACK_PIECES));
    child->eval = -parent->eval - NULL_MOVE_EVAL_PENALTY;
    child->positional = parent->positional;
    child->lazy_count = parent->lazy_count;
    child->counted_balance = parent->counted_balance;
    child->move = 0;
    // Neither king is attacked: the side that passed was not in check and the other side, having just
    // moved, cannot be. The slot's checker sets would otherwise be those of an earlier visit.
    child->white_checkers = 0;
    child->black_checkers = 0;

    t.board.key_history[++t.board.key_history_top] = child->key;
}

ZEPHALIN_NODE_CALL void null_move_undo(BoardThread &t) {
    --t.board.key_history_top;
    t.board.white_to_move ^= 1;
    --t.board.state;
    t.board.state->flags = t.board.state->saved_flags;
}

} // namespace zephalin
