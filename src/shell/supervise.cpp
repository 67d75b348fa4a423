#include "shell/supervise.hpp"

namespace zephalin {

void poll_search(int) {}

} // namespace zephalin
