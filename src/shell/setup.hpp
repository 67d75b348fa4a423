// Board set-up from the mailbox and record 0, and the plausibility checks of a new position.
#pragma once

#include "board/types.hpp"

namespace zephalin {

// Cleared while a position is being set up; set when set-up ends with a position that passed every
// check, so that a search can be run on it.
extern bool board_ready;

// Derives bitboards, occupancies, king squares, keys, material and the piece-square sum from the mailbox,
// the side to move and record 0's castling, en-passant and half-move fields, and reports what is wrong.
void setup_board();

// Whether a piece of the side Us attacks sq on the current board.
template <Colour Us> bool square_attacked(int sq);

// Prints "error positional: <text>".
void report_position_error(const char *text);

} // namespace zephalin
