// The fixed-depth benchmark: searches a fixed set of positions through the engine's own command
// dispatcher and prints the node total, the engine's bench signature, and its speed.
#pragma once

namespace zephalin {

// `bench [DEPTH]`: args are the words after "bench". Returns the process exit status.
int bench_command(int argc, char **argv);

} // namespace zephalin
