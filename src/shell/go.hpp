// The go command: search limits and the time budget, and the driver that runs one search.
#pragma once

#include <cstdint>

#include "search/conventions.hpp"
#include "shell/report.hpp"

namespace zephalin {

struct BoardThread;
struct RootThread;

// Times are microseconds; this value means "no limit".
constexpr int64_t TIME_INFINITE = 0x0FFFFFFFFFFFFFFF;
// The depth limit that no iteration reaches.
constexpr int DEPTH_LIMIT_NONE = 255;

extern int depth_limit;
// The node count at which the search ends (go nodes); NODE_LIMIT_NONE when there is none.
constexpr uint64_t NODE_LIMIT_NONE = UINT64_MAX;
extern uint64_t node_limit;
// The root moves a go searchmoves listed, as texts; none when the search is not held to a list. The root
// matches them against its legal moves, so a text that names no legal move simply finds none. Room for
// every legal move of a position, and more.
constexpr int SEARCH_MOVES_SIZE = 256;
extern char search_moves[SEARCH_MOVES_SIZE][MOVE_TEXT_SIZE];
extern int search_move_count;
// The search ends at the end of an iteration that proved a mate in at most this many moves for the side
// to move (go mate); 0 when there is no such limit.
extern int mate_limit;
extern int64_t hard_limit_us;
extern int64_t time_budget_us;
extern int64_t soft_limit_us;
extern int64_t easy_limit_us;
extern int64_t stable_limit_us;
// A ponder search: its limit time reads 0 until ponderhit.
extern bool pondering;
// go infinite: a search that has spent a limited strength's nodes waits for stop.
extern bool search_infinite;

// True from just before the root search starts until it has returned or been abandoned.
extern bool searching;
extern int64_t search_start_us;
// Where the time limits are measured from; ponderhit may move it.
extern int64_t clock_origin_us;

// The wall clock in microseconds.
int64_t now_us();

void parse_go(RootThread &t, const char *line);
// Runs one search from the current position and prints its report and bestmove.
// The position-key list rebuilt from the game's records (in analysis keeping only positions the game
// already repeated), the current record copied into the root slot with the slots around it cleared, the
// node counters zeroed and the table aged: the search start's preparation, also used by node tests.
void prepare_search_root(BoardThread &t, bool analysis);
void start_search(RootThread &t);
// Leaves a running search at once (it never returns then); does nothing when no search runs.
void stop_search();

} // namespace zephalin
