// zephalin-bench COMMAND ARGS...: tools that time the engine's own code. Not part of the engine.
#include <cstring>

#include "platform/platform.hpp"

// Every command: its name, and an entry `int zephalin::NAME_command(int argc, char **argv)` in its own
// file, which receives the arguments after the command word. Adding a command is one X(...) here.
#define BENCH_COMMANDS(X) X(perft) X(bench)

namespace zephalin {
#define DECLARE_COMMAND(name) int name##_command(int argc, char **argv);
BENCH_COMMANDS(DECLARE_COMMAND)
} // namespace zephalin

namespace {

struct BenchCommand {
    const char *name;
    int (*run)(int argc, char **argv);
};

#define LIST_COMMAND(name) {#name, zephalin::name##_command},
constexpr BenchCommand COMMANDS[] = {BENCH_COMMANDS(LIST_COMMAND)};

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2) {
        for (const BenchCommand &command : COMMANDS)
            if (!std::strcmp(argv[1], command.name)) return command.run(argc - 2, argv + 2);
    }
    zephalin::emit("usage: zephalin-bench COMMAND ARGS...; commands:\n");
    for (const BenchCommand &command : COMMANDS) zephalin::emit("  %s\n", command.name);
    return 2;
}
