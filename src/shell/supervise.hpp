// Supervision of a running search: the input poll, the time limits and ponderhit.
#pragma once

namespace zephalin {

struct RootThread;

// Called with 0 every 4096 White moves and with the iteration number after each root iteration.
void poll_search(RootThread &t, int iteration);
// Under a node limit, brings this thread's next poll forward: the main thread's so that it comes before the
// limit is passed, a helper's so that its nodes are soon counted. The start of the main search and of each
// helper's, and every poll, call it then.
void poll_before_node_limit(RootThread &t);
// Whether a line, or part of one, can be read from standard input without blocking.
bool input_waiting();
// The ponderhit command.
void ponder_hit(RootThread &t);

} // namespace zephalin
