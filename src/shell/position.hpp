// The position command: the start position or a FEN, then a list of moves in coordinate notation.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;

constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The text after "position ".
void handle_position(EvalThread &t, const char *text);
// Reads the six FEN fields at the start of text (missing ones count as "w - - 0 1"; the word "moves" ends
// the fields wherever it stands), sets up the board and returns where the text after the last field read
// and one separator begins.
const char *parse_fen(EvalThread &t, const char *text);
// Fills the mailbox from the placement field [field, end).
void parse_placement(BoardThread &t, const char *field, const char *end);
// Plays the space-separated move texts of text in turn; texts that match no move are skipped.
void apply_moves(BoardThread &t, const char *text);
// The move word for the coordinate text at word (four characters, promotion letter not read).
Move move_from_text(BoardThread &t, const char *word);
// Makes a move for the side to move outside the search: it is not counted as a searched node.
void play_move(BoardThread &t, Move move);
// Takes back the last move played.
void take_back_move(BoardThread &t, Move move);
// Whether a move (its low 15 bits) is legal for the side to move. Needs the current record's attack sets.
bool move_is_legal(BoardThread &t, Move move);

// Sets up the position of a FEN, as "position fen" does: for tests and tools.
void set_position_from_fen(EvalThread &t, const char *fen);

} // namespace zephalin
