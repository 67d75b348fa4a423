// Board set-up from the mailbox and record 0, and the plausibility checks of a new position.
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;

// Cleared while a position is being set up; set when set-up ends with a position that passed every
// check, so that a search can be run on it.
extern bool board_ready;

// The rook that each castling right names (indexed as the board's castling layout), as the FEN's castling
// field gave it; faulty when the field named a rook for no right it could hold. Read only in Chess960:
// standard chess keeps its rooks in the corners.
struct CastleClaims {
    uint8_t rook[CASTLE_RIGHT_COUNT];
    bool faulty;
};
inline constexpr CastleClaims STANDARD_CASTLE_CLAIMS = {{H1, A1, H8, A8}, false};

// Derives bitboards, occupancies, king squares, keys, material and the piece-square sum from the mailbox,
// the side to move and record 0's castling, en-passant and half-move fields, and reports what is wrong.
void setup_board(EvalThread &t, const CastleClaims &claims = STANDARD_CASTLE_CLAIMS);

// Whether a piece of the side Us attacks sq on the current board.
template <Colour Us> ZEPHALIN_NODE_CALL bool square_attacked(BoardThread &t, int sq);

// Prints "error positional: <text>".
void report_position_error(const char *text);

} // namespace zephalin
