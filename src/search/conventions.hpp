// Conventions shared by every node search.
#pragma once

namespace zephalin {

// Thrown by stop_search and caught only by start_search: leaves a running search at once.
struct SearchAborted {};

} // namespace zephalin
