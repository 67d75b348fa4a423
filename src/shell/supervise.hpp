// Supervision of a running search: the input poll, the time limits and ponderhit.
#pragma once

namespace zephalin {

// Called with 0 every 4096 White moves and with the iteration number after each root iteration.
void poll_search(int iteration);

} // namespace zephalin
