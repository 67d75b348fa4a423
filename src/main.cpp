/*
 * Runs engine_main; once it returns, the process exits with status 0.
 */
#include "shell/uci.hpp"

int main() { zephalin::engine_main(); }
