// zephalin-bench: tools that time the engine's own code. The first argument names the tool.
#include <cstdio>
#include <cstring>

#include "bench.hpp"

int main(int argc, char **argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "bench")) return zephalin::bench_command(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: zephalin-bench bench [DEPTH]\n");
    return 2;
}
