// The helper threads of a search: the Threads option, their start with each search and their end with it.
#pragma once

#include <cstdint>

#include "shell/root.hpp"

namespace zephalin {

struct BoardThread;

constexpr int THREADS_DEFAULT = 1;
// A 32-bit program has 2 to 4 GB of address space for the table, the stacks (8 MB reserved each) and
// each thread's search state (about 4.5 MB).
constexpr int THREADS_MAX = sizeof(void *) == 8 ? 256 : 64;

// The Threads option: the main thread and thread_count - 1 helpers search.
extern int thread_count;

// The main thread's record: the position the commands set up, and what its searches write. Made at its
// first use, it lives as long as the process; each helper has a record of its own.
RootThread &main_thread();

// Sets the helpers searching the position the main thread is about to search (its root prepared): as
// many as Threads asks for and the system allows, started now if not yet alive, ended if Threads asks
// for fewer. Each gets a copy of the root, the history and the gain table.
void start_helpers(BoardThread &t);
// Tells the helpers to stop and waits until every one has stopped. Does nothing when none searches (or
// they were stopped already).
void stop_helpers();
// After a new game the helpers' caches are emptied before their next search.
void forget_helper_caches();
// The helpers that the last start_helpers set searching.
int helpers_started();
// The nodes the helpers of the current (or last) search have reported so far.
uint64_t helper_node_count();
// Called by a helper's own poll: reports its nodes, and leaves its search once the helpers are to stop.
void helper_poll(RootThread &t);

// The threads searching now, the main one included: 1 when it searches alone. Read by every thread of the
// search; written only between searches.
extern int search_thread_count;

// A thread's iteration at a depth, counted while it runs (and only when helpers search), so that a helper
// can see which depths are already taken.
struct IterationCount {
    explicit IterationCount(int depth);
    ~IterationCount();
    IterationCount(const IterationCount &) = delete;
    IterationCount &operator=(const IterationCount &) = delete;
    int depth;
};
// The depth a helper searches next instead of depth: the first one from depth on that fewer than half the
// threads are searching, so that the threads spread over the depths instead of all finishing the same one.
int helper_next_depth(int depth);

// A helper's result at the end of each iteration it finished: the move, its score, the depth in half
// plies. The main thread reads the helpers' latest.
void helper_finished_iteration(RootThread &t, uint32_t move, int score, int depth);
// After the helpers stopped: the last result of the helper that finished the deepest iteration (the
// higher score among equal depths), if that iteration is deeper than `completed` (the main thread's last
// finished one), at least as deep as `reported` (the depth of the main thread's best move, which may come
// from an iteration it did not finish) and not deeper than max_depth. False when no helper has one.
bool deepest_helper_result(int completed, int reported, int max_depth, uint32_t &move, int &score,
                           int &depth);

} // namespace zephalin
