// The engine's one output routine and its debug log, the same on every system.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.hpp"

namespace zephalin {

namespace {

// The log's file, opened, written and closed under the lock; the flag lets emit pass it by without the lock
// while no log is open.
std::FILE *debug_log = nullptr;
std::atomic<bool> debug_log_on{false};
std::atomic_flag debug_log_busy = ATOMIC_FLAG_INIT;

// A lock of a few instructions: lines are written one at a time, and rarely by two threads at once.
struct DebugLogLock {
    DebugLogLock() {
        while (debug_log_busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~DebugLogLock() { debug_log_busy.clear(std::memory_order_release); }
};

void close_log_locked() {
    if (debug_log != nullptr) std::fclose(debug_log);
    debug_log = nullptr;
    debug_log_on.store(false, std::memory_order_relaxed);
}

void log_output(const char *format, va_list args) {
    DebugLogLock lock;
    if (debug_log == nullptr) return;
    std::fputs("out: ", debug_log);
    std::vfprintf(debug_log, format, args);
    std::fflush(debug_log);
}

} // namespace

void emit(const char *format, ...) {
    va_list args;
    va_start(args, format);
    if (debug_log_on.load(std::memory_order_relaxed)) {
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(stdout, format, copy);
        va_end(copy);
        std::fflush(stdout);
        log_output(format, args);
    } else {
        std::vfprintf(stdout, format, args);
        std::fflush(stdout);
    }
    va_end(args);
}

bool debug_log_open(const char *path, char *reason, int reason_size) {
    DebugLogLock lock;
    close_log_locked();
    errno = 0;
    debug_log = std::fopen(path, "a");
    if (debug_log == nullptr) {
        std::snprintf(reason, static_cast<size_t>(reason_size), "%s",
                      errno != 0 ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    debug_log_on.store(true, std::memory_order_relaxed);
    return true;
}

void debug_log_close() {
    DebugLogLock lock;
    close_log_locked();
}

void debug_log_input(const char *line) {
    if (!debug_log_on.load(std::memory_order_relaxed)) return;
    DebugLogLock lock;
    if (debug_log == nullptr) return;
    std::fprintf(debug_log, "in: %s\n", line);
    std::fflush(debug_log);
}

} // namespace zephalin
