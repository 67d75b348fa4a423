// zephalin-bench bench [DEPTH [THREADS]]: the engine's benchmark, the same as `zephalin bench`.
#include "shell/bench.hpp"

namespace zephalin {

int bench_command(int argc, char **argv) { return run_bench("zephalin-bench", argc, argv); }

} // namespace zephalin
