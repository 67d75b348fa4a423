// POSIX implementation of the platform layer.
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.hpp"

namespace zephalin {

// The monotonic clock, which no change of the system's date moves.
int64_t wall_clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t platform_cpu_time_us() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // The seconds are widened to 64 bits before they are multiplied, so a long run cannot
    // overflow. With 1 s 250000 us of user time and 0 s 50000 us of kernel time the result is
    // 1300000.
    return (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

void prefer_large_pages(void *start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only whole 2 MB pages inside the range can be large ones.
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{1} << 21;
    // The start is rounded up and the end down to a 2 MB boundary. A range of 4 MB starting at 3
    // MB gives begin = 4 MB and end = 6 MB, one whole large page.
    const std::uintptr_t begin =
        (reinterpret_cast<std::uintptr_t>(start) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(LARGE_PAGE - 1);
    // A short range can round to end <= begin, where the unsigned difference would be zero or wrap
    // to a huge length. The result is ignored because this is only a hint.
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

int platform_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

uint64_t platform_physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

namespace {

void *run_thread(void *record) {
    PlatformThread *thread = static_cast<PlatformThread *>(record);
    thread->entry(thread->argument);
    return nullptr;
}

} // namespace

bool platform_thread_start(PlatformThread &thread, void (*entry)(void *), void *argument,
                           std::size_t stack_bytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, stack_bytes);
    // Filled in before pthread_create, since the new thread may read both fields through
    // run_thread before that call returns here.
    thread.entry = entry;
    thread.argument = argument;
    pthread_t id;
    const bool started = pthread_create(&id, &attributes, run_thread, &thread) == 0;
    pthread_attr_destroy(&attributes);
    if (started) thread.handle = static_cast<uintptr_t>(id);
    return started;
}

void platform_thread_join(PlatformThread &thread) {
    pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
    thread.handle = 0;
}

namespace {

// The flag remembers a raise that comes before the wait; the condition only wakes a sleeper. The
// mutex guards the flag.
struct PosixEvent {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    bool raised;
};
static_assert(sizeof(PosixEvent) <= sizeof(PlatformEvent::storage));

PosixEvent &posix_event(PlatformEvent &event) { return *reinterpret_cast<PosixEvent *>(event.storage); }

} // namespace

bool platform_event_init(PlatformEvent &event) {
    PosixEvent &e = *new (event.storage) PosixEvent;
    e.raised = false;
    return pthread_mutex_init(&e.mutex, nullptr) == 0 && pthread_cond_init(&e.condition, nullptr) == 0;
}

void platform_event_raise(PlatformEvent &event) {
    PosixEvent &e = posix_event(event);
    pthread_mutex_lock(&e.mutex);
    // Set under the mutex, so a raise cannot slip between a waiter's test of the flag and its
    // going to sleep. Two raises with no wait between them count as one.
    e.raised = true;
    pthread_cond_signal(&e.condition);
    pthread_mutex_unlock(&e.mutex);
}

void platform_event_wait(PlatformEvent &event) {
    PosixEvent &e = posix_event(event);
    pthread_mutex_lock(&e.mutex);
    while (!e.raised) pthread_cond_wait(&e.condition, &e.mutex);
    // Cleared before the mutex is released, so a single wait takes the raise. The loop above also
    // sends spurious wake-ups back to sleep.
    e.raised = false;
    pthread_mutex_unlock(&e.mutex);
}

void timer_resolution_begin() {}
void timer_resolution_end() {}

namespace {

// Bytes read from fd 0 but not yet handed out as lines.
char input_buffer[65536];
// The unread bytes are those from input_begin up to, not including, input_end.
int input_begin = 0, input_end = 0;
bool input_closed = false;

bool fill_input() {
    if (input_closed) return false;
    if (input_begin == input_end) input_begin = input_end = 0;
    // A read with no room left would return 0, which the loop below takes for the end of input.
    if (input_end == static_cast<int>(sizeof input_buffer)) {
        std::memmove(input_buffer, input_buffer + input_begin, input_end - input_begin);
        input_end -= input_begin;
        input_begin = 0;
    }
    for (;;) {
        ssize_t n = read(0, input_buffer + input_end, sizeof input_buffer - input_end);
        if (n > 0) {
            input_end += static_cast<int>(n);
            return true;
        }
        // A signal interrupted the read before any byte came, so it is tried again. End of input
        // or any other error closes the input for good.
        if (n < 0 && errno == EINTR) continue;
        input_closed = true;
        return false;
    }
}

} // namespace

// A line too long for the buffer is handed out in pieces: with size 5, "abcdefg" and its line feed
// come as "abcd", then "efg" with the line feed. A last line without a line feed is still
// returned.
bool read_input_line(char *buffer, int size) {
    int length = 0;
    while (length < size - 1) {
        if (input_begin == input_end && !fill_input()) break;
        char c = input_buffer[input_begin++];
        buffer[length++] = c;
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length > 0;
}

bool wait_for_input(int timeout_ms) {
    // poll knows nothing of bytes already taken into input_buffer, so these are checked first.
    if (input_begin != input_end || input_closed) return true;
    pollfd fd{0, POLLIN, 0};
    // A signal that cuts the wait short is a wait that timed out: the caller counts the time itself.
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    // A hang-up or an error counts as ready too: the next read returns at once and finds the end.
    return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool input_pending() { return wait_for_input(0); }

} // namespace zephalin
