// Board set-up from the mailbox and record 0, and the plausibility checks of a new position.
#pragma once

namespace zephalin {

// Cleared while a position is being set up; set when set-up ends with a position that a search can be
// run on (one king each, no pawn on the first or eighth rank, the side not to move not in check).
extern bool board_ready;

// Derives bitboards, occupancies, king squares, keys, material and the piece-square sum from the mailbox,
// the side to move and record 0's castling, en-passant and half-move fields, and reports what is wrong.
void setup_board();

// Prints "error positional: <text>".
void report_position_error(const char *text);

} // namespace zephalin
