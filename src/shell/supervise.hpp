// Supervision of a running search: the input poll, the time limits and ponderhit.
#pragma once

namespace zephalin {

// Called with 0 every 4096 White moves and with the iteration number after each root iteration.
void poll_search(int iteration);
// Whether a line, or part of one, can be read from standard input without blocking.
bool input_waiting();
// The ponderhit command.
void ponder_hit();

} // namespace zephalin
