// Feeds arbitrary bytes, line by line, through the engine's command dispatcher in this process, as if
// they arrived on standard input. Only what would end the process or run without end is tamed:
//  - "quit" is dropped (it ends the process at once, by design);
//  - every go line gets " depth 1..3" appended (twice), so that its search ends whatever words came before;
//  - a Hash setting is rewritten to the smallest table, so that no input asks for gigabytes;
//  - an input runs at most MAX_SEARCHES searches, so that one input cannot stand for hours.
// End of input never reaches the engine: a search's input poll sees an open, empty standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace {

using zephalin::COMMAND_BUFFER_SIZE;

constexpr int MAX_SEARCHES = 6;
// Room behind a line for the appended depth.
constexpr int LINE_RESERVE = 32;

char line[COMMAND_BUFFER_SIZE + LINE_RESERVE];

void dispatch(const char *text) {
    std::strncpy(line, text, sizeof line - 1);
    zephalin::dispatch_command(zephalin::main_thread(), line);
}

// Runs one line as the command reader would hand it over; the line is in `line`, n bytes long.
void run_line(size_t n, int &searches) {
    line[n] = '\0';
    if (!std::strcmp(line, "quit")) return;
    if (!std::strncmp(line, "setoption", 9) && std::strstr(line, "Hash")) {
        dispatch("setoption name Hash value 4");
        return;
    }
    if (!std::strncmp(line, "go", 2)) {
        if (++searches > MAX_SEARCHES) return;
        // The length picks the depth, so that the same input always searches alike. The pair comes
        // twice: a keyword that takes a value at the end of the line ("winc") takes the first "depth"
        // as its value, and the second pair still counts.
        int depth = 1 + static_cast<int>(n % 3);
        size_t len = std::strlen(line);
        std::snprintf(line + len, LINE_RESERVE, " depth %d depth %d", depth, depth);
    }
    zephalin::dispatch_command(zephalin::main_thread(), line);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The engine's output is not looked at; the fuzzer reports on standard error.
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
    int fds[2];
    if (pipe(fds) == 0) dup2(fds[0], 0); // the write end stays open: input is waiting never, ends never
    zephalin::init_engine_tables(zephalin::main_thread());
    dispatch("setoption name Hash value 4");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Every input starts from a fresh game with the options' defaults.
    zephalin::new_game(zephalin::main_thread());
    dispatch("uci");
    int searches = 0;
    size_t n = 0;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            run_line(n, searches);
            n = 0;
        } else {
            line[n++] = c;
            // A longer line reaches the dispatcher in pieces of the reader's buffer size.
            if (n == static_cast<size_t>(COMMAND_BUFFER_SIZE - 1)) {
                run_line(n, searches);
                n = 0;
            }
        }
    }
    if (n > 0) run_line(n, searches);
    return 0;
}
