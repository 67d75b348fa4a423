// The engine's one output routine, the same on every system.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.hpp"

namespace zephalin {

void emit(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

} // namespace zephalin
