// The root search: the ordered list of legal root moves, the easy move and iterative deepening.
#pragma once

#include <cstdint>

#include "search/conventions.hpp"
#include "shell/strength.hpp"

namespace zephalin {

// 218 legal moves is the most any chess position has; one more entry holds the terminating 0.
constexpr int ROOT_MOVES_SIZE = 256;

// A line of a multi-line search after the first, whose move, score and depth are best_move, root_score and
// root_depth: its first move, its score, and the depth in half plies at which it last finished (-1 before
// its first iteration).
struct RootLine {
    uint32_t move;
    int score;
    int depth;
};

// A searching thread's whole record: the parts of the floors below and what the root search writes. The
// thread pool owns one per thread (main_thread() is the main thread's); the main thread's is the one the
// commands set up and the reports, the supervision and the driver read.
struct RootThread : SearchThread {
    // Low 15 bits: the move; high 16 bits: its ordering key.
    uint32_t root_moves[ROOT_MOVES_SIZE];
    // The number of legal root moves once the list is built, 0 before.
    int root_move_count;
    uint32_t best_move;
    int root_score;
    int root_depth;
    // The depth in half plies of the last iteration this thread finished; 0 before the first.
    int completed_depth;
    int previous_score;
    bool easy_move;
    bool score_dropped;
    bool best_move_changed;
    // The lines this search finds each iteration: MultiPV, but no more than the root has moves; 1 is the
    // one-line search. root_lines[0] is unused: line 1 is best_move, root_score and root_depth.
    int line_count;
    RootLine root_lines[ROOT_MOVES_SIZE];
    // Under a limited strength, the lines of the last iteration that finished all of them, best first: the
    // moves the played one is chosen among, their scores and their depth in half plies.
    int candidate_count;
    uint32_t candidate_moves[STRENGTH_CANDIDATES_MAX];
    int candidate_scores[STRENGTH_CANDIDATES_MAX];
    int candidate_depth;
    // Kept from search to search by the main thread: the depth its last search reached (1000 after a new
    // game, so that the next one plays no easy move) and whether the next may play the table's move at once.
    int last_search_depth;
    bool easy_move_allowed;
    // The second move of the latest principal variation with at least two moves; 0 = none.
    uint32_t ponder_move;
    // The main thread's pacing of its reports. Set by every go: the first principal-variation line after
    // 200 ms carries the processor load. Processor time and search time at which the last load figure was
    // taken.
    bool cpuload_pending;
    int64_t cpu_mark_us;
    int64_t last_time_report_us;
    // This thread is a helper: it searches beside the main thread, tells nobody and plays nothing.
    bool helper;
    int helper_index;
};

void iterate_white(RootThread &t);
void iterate_black(RootThread &t);
// The iterations of the side to move, until they end or the search is stopped.
void search_root(RootThread &t);
int root_search_white(RootThread &t, int alpha, int beta, int depth);
int root_search_black(RootThread &t, int alpha, int beta, int depth);

// Fills root_moves with the legal moves of the side to move in its search order (the hash move after the
// captures), the attack sets of the position filled first; returns their number.
int prepare_root_moves(RootThread &t, uint32_t hash_move);

// The aspiration window around the previous iteration's score.
struct AspirationWindow {
    int alpha, beta;
};
AspirationWindow aspiration_window(int score);

// A search stopped before any root move was scored still answers with a legal move: the first one.
void settle_best_move(RootThread &t);
// The final report of a multi-line search: the lines finished at root_depth, best first (which may make
// another line's move the best move).
void print_finished_lines(RootThread &t);
// The final report of a search at a limited strength, which plays one of its candidates chosen by chance:
// the lines a GUI asked for, then the line of the move played, which becomes the best move.
void print_played_line(RootThread &t);
// Whether a search stopped now would answer with a move: the root list is built, or the table gave one.
bool root_has_answer(RootThread &t);

} // namespace zephalin
