// The few services the engine needs from the operating system. The interface holds no system types,
// so that another platform's implementation can stand behind it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephalin {

// Milliseconds of a wall clock that only moves forward.
int64_t wall_clock_ms();

// A 32-bit millisecond counter widened to 64 bits. Each reading adds the time since the one before, so
// the counter's wrap (after 49.7 days) is crossed as long as it is read at least once in that time.
struct MillisecondCounter {
    uint32_t last = 0;
    int64_t total = 0;
    bool started = false;
    int64_t read(uint32_t raw) {
        if (started)
            total += static_cast<uint32_t>(raw - last);
        else
            total = raw;
        started = true;
        last = raw;
        return total;
    }
};

// Processor time (kernel plus user) used by this process so far, in microseconds.
int64_t platform_cpu_time_us();
// The number of processors the system reports.
int platform_processor_count();
// The physical memory of the machine in bytes, or 0 when the system does not tell.
uint64_t platform_physical_memory_bytes();
// Ask for a 1 ms timer resolution during a search and give it back afterwards (no-ops here).
void timer_resolution_begin();
void timer_resolution_end();

// A hint that the memory [start, start + bytes), not yet touched, is read at random and would rather be
// backed by large pages (fewer address-translation misses); systems without them ignore it.
void prefer_large_pages(void *start, std::size_t bytes);

// Reads one line like fgets: at most size - 1 bytes, up to and including the line feed, terminated.
// Returns false at end of input with nothing read.
bool read_input_line(char *buffer, int size);
// True when a line, or part of one, can be read without blocking (or the input was closed).
bool input_pending();
// Waits, without using the processor, until input_pending() would be true or timeout_ms milliseconds have
// passed, and returns whether it is.
bool wait_for_input(int timeout_ms);

// A thread of the engine's own, started with entry(argument) on a stack of stack_bytes. False when the
// system could not start it (no memory or address space left, too many threads). The record must stay
// where it is until the thread is joined.
struct PlatformThread {
    uintptr_t handle = 0;
    void (*entry)(void *) = nullptr;
    void *argument = nullptr;
};
bool platform_thread_start(PlatformThread &thread, void (*entry)(void *), void *argument,
                           std::size_t stack_bytes);
// Waits until a started thread has ended and lets go of it.
void platform_thread_join(PlatformThread &thread);
// A signal that one thread waits for and another raises; one raised before the wait makes the wait
// return at once. Each wait takes one raise. An event is made once and lasts for the run; false when the
// system could not make it.
struct PlatformEvent {
    alignas(16) unsigned char storage[128];
};
bool platform_event_init(PlatformEvent &event);
void platform_event_raise(PlatformEvent &event);
void platform_event_wait(PlatformEvent &event);

// Formats one line of output (with its line feed), writes it and flushes at once. All output of the engine
// goes through here, and into the debug log when one is open.
void emit(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The debug log (Debug Log File): a copy of the conversation, every line read marked "in: " and every line
// written marked "out: ", appended to a file and written through line by line, so that nothing is lost
// however the process ends. Opening closes any log open before; false when the file cannot be opened for
// appending, with the system's reason in reason (then no log is open). Any thread may write to it.
bool debug_log_open(const char *path, char *reason, int reason_size);
void debug_log_close();
// A line read from the GUI, without its line end.
void debug_log_input(const char *line);

} // namespace zephalin
