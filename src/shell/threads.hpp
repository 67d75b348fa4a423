// The helper threads of a search: the Threads option, their start with each search and their end with it.
#pragma once

#include <cstdint>

namespace zephalin {

constexpr int THREADS_DEFAULT = 1;
// A 32-bit program has 2 to 4 GB of address space for the table, the stacks (8 MB reserved each) and
// each thread's search state (about 4.5 MB).
constexpr int THREADS_MAX = sizeof(void *) == 8 ? 256 : 64;

// The Threads option: the main thread and thread_count - 1 helpers search.
extern int thread_count;

// Sets the helpers searching the position the main thread is about to search (its root prepared): as
// many as Threads asks for and the system allows, started now if not yet alive, ended if Threads asks
// for fewer. Each gets a copy of the root, the history and the gain table.
void start_helpers();
// Tells the helpers to stop and waits until every one has stopped. Does nothing when none searches.
void stop_helpers();
// After a new game the helpers' caches are emptied before their next search.
void forget_helper_caches();
// The helpers that the last start_helpers set searching.
int helpers_started();
// The nodes the helpers of the current (or last) search have reported so far.
uint64_t helper_node_count();
// Called by a helper's own poll: reports its nodes, and leaves its search once the helpers are to stop.
void helper_poll();

} // namespace zephalin
