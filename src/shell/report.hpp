// Move text and the lines that report a search: principal variations, the time line and bestmove.
#pragma once

#include <cstdint>

namespace zephalin {

struct BoardThread;
struct RootThread;

// Enough for "NULL", a five-character promotion or "mate -NNNNN"/"cp -NNNNNNNNNN", and the terminator.
constexpr int MOVE_TEXT_SIZE = 8;
constexpr int SCORE_TEXT_SIZE = 24;

// Scores beyond it are reported as moves to mate.
constexpr int MATE_REPORT_BOUND = 28976;

// The nodes searched since the counters were last zeroed: White moves, Black moves and null moves.
uint64_t node_count(BoardThread &t);

// Coordinate text of a move ("e2e4", "e7e8n", "NULL" for 0), written into buffer, which is returned.
const char *move_to_text(BoardThread &t, uint32_t move, char *buffer);
// "cp N" or "mate N", written into buffer, which is returned.
const char *score_text(int score, char *buffer);
// "upperbound", "lowerbound" or "".
const char *bound_text(int alpha, int score, int beta);

// Wider than any score: a line printed with this window carries no bound.
constexpr int REPORT_WINDOW = 32767;

// One principal-variation line: elapsed_us since the search start, the score with its window.
void print_pv_info(RootThread &t, int64_t elapsed_us, int alpha, int score, int beta);
// Line index of a multi-line search (1 is the best move's), with " multipv index" after the depth words;
// move starts its principal variation and depth is its iteration's, in half plies. Index 0 is the
// one-line form that print_pv_info prints. The lines up to the first name the ponder move, and so does the
// line of a move played that is not the first (names_ponder_move).
void print_line_info(RootThread &t, int64_t elapsed_us, int index, uint32_t move, int depth, int alpha,
                     int score, int beta, bool names_ponder_move = false);
void print_best_move(RootThread &t);
// The periodic "info time" line; moves cpu_mark_us and last_time_report_us on.
void report_time(RootThread &t, int64_t elapsed_us);
int64_t process_cpu_time_us();

} // namespace zephalin
