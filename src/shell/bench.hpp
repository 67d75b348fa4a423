// The fixed-depth benchmark: searches a fixed set of positions through the engine's own command
// dispatcher and prints the node total, the engine's bench signature, and its speed. The engine runs it
// as `zephalin bench`, the way testing frameworks start it after each build, and zephalin-bench as its
// bench command.
#pragma once

namespace zephalin {

// `PROGRAM bench [DEPTH [THREADS]]`: args are the words after "bench"; program names the command in the
// usage message. Returns the process exit status: 0, or 2 (with a message on standard error) for words
// it does not take, 1 when the bench could not run.
int run_bench(const char *program, int argc, char **argv);

} // namespace zephalin
