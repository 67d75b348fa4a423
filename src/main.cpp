#include <cstring>

#include "shell/bench.hpp"
#include "shell/uci.hpp"

// `zephalin bench [DEPTH]` runs the benchmark, as testing frameworks start an engine after building it;
// any other command line is ignored.
int main(int argc, char **argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "bench")) return zephalin::run_bench(argv[0], argc - 2, argv + 2);
    zephalin::engine_main();
}
