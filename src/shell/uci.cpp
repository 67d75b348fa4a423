#include "shell/uci.hpp"

#include "platform/platform.hpp"

namespace zephalin {

void engine_main() {
    char line[65536];
    while (read_input_line(line, sizeof line)) {
    }
    __builtin_exit(0);
}

} // namespace zephalin
