// Windows implementation of the platform layer.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.hpp"

namespace zephalin {

namespace {

// Lines end in a line feed alone, as on every other system; GUIs read either ending.
[[maybe_unused]] const int output_mode = _setmode(_fileno(stdout), _O_BINARY);

// timeGetTime wraps after 49.7 days; the widened clock carries on across the wrap.
MillisecondCounter wall_clock;
bool timer_period_held = false;

int64_t filetime_ticks(const FILETIME &t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

} // namespace

int64_t wall_clock_ms() { return wall_clock.read(timeGetTime()); }

int64_t platform_cpu_time_us() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return (filetime_ticks(kernel) + filetime_ticks(user)) / 10; // 100 ns ticks
}

int platform_processor_count() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

uint64_t platform_physical_memory_bytes() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys;
}

// Large pages need a privilege that a GUI's child process does not have: the hint is ignored.
void prefer_large_pages(void *, std::size_t) {}

namespace {

DWORD WINAPI run_thread(LPVOID record) {
    PlatformThread *thread = static_cast<PlatformThread *>(record);
    thread->entry(thread->argument);
    return 0;
}

} // namespace

// The stack size is reserved, not committed: the pages are taken as the search goes deeper.
bool platform_thread_start(PlatformThread &thread, void (*entry)(void *), void *argument,
                           std::size_t stack_bytes) {
    thread.entry = entry;
    thread.argument = argument;
    HANDLE handle =
        CreateThread(nullptr, stack_bytes, run_thread, &thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == nullptr) return false;
    thread.handle = reinterpret_cast<uintptr_t>(handle);
    return true;
}

void platform_thread_join(PlatformThread &thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread.handle = 0;
}

namespace {
HANDLE &event_handle(PlatformEvent &event) { return *reinterpret_cast<HANDLE *>(event.storage); }
} // namespace

// An auto-reset event: a wait takes the raise it returns on.
bool platform_event_init(PlatformEvent &event) {
    event_handle(event) = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event_handle(event) != nullptr;
}
void platform_event_raise(PlatformEvent &event) { SetEvent(event_handle(event)); }
void platform_event_wait(PlatformEvent &event) { WaitForSingleObject(event_handle(event), INFINITE); }

// The two calls are kept balanced whatever the caller does: a second begin or an end without a begin
// does nothing.
void timer_resolution_begin() {
    if (timer_period_held) return;
    timer_period_held = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void timer_resolution_end() {
    if (!timer_period_held) return;
    timeEndPeriod(1);
    timer_period_held = false;
}

namespace {

enum class InputKind { Unknown, Console, Pipe, File, Thread };

InputKind input_kind = InputKind::Unknown;
HANDLE input_handle = INVALID_HANDLE_VALUE;

// Bytes read from standard input but not yet handed out as lines. When a reader thread fills it (see
// below), every access to it holds input_lock.
char input_buffer[65536];
int input_begin = 0, input_end = 0;
bool input_closed = false;

CRITICAL_SECTION input_lock;
HANDLE input_arrived = nullptr; // auto-reset: set whenever the reader thread adds bytes or sees the end

// Console events seen by one look at the console's queue. A line typed during a search is at most a few
// dozen key presses, each a key-down and a key-up event.
INPUT_RECORD console_events[512];

void find_input_kind() {
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input_handle, &mode)) {
        // Window-size and mouse events are not wanted in the queue that the waiting test looks at.
        SetConsoleMode(input_handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(input_handle);
        input_kind = InputKind::Console;
    } else if (GetFileType(input_handle) == FILE_TYPE_PIPE) {
        input_kind = InputKind::Pipe;
    } else {
        input_kind = InputKind::File; // a redirected file or NUL: a read never waits for anyone
    }
}

// Reads straight from the handle: false at the end of input (a broken pipe included) or on an error.
bool read_handle(char *into, int capacity, int &got) {
    DWORD n = 0;
    if (!ReadFile(input_handle, into, static_cast<DWORD>(capacity), &n, nullptr) || n == 0) return false;
    got = static_cast<int>(n);
    return true;
}

// Makes room at the end of the buffer (the caller holds the lock when the reader thread runs).
int buffer_room() {
    if (input_begin == input_end) input_begin = input_end = 0;
    if (input_end == static_cast<int>(sizeof input_buffer) && input_begin > 0) {
        std::memmove(input_buffer, input_buffer + input_begin, input_end - input_begin);
        input_end -= input_begin;
        input_begin = 0;
    }
    return static_cast<int>(sizeof input_buffer) - input_end;
}

// Whether the buffer holds a byte and, with ended, whether the end of input was seen.
bool buffer_has_byte(bool *ended = nullptr) {
    if (input_kind != InputKind::Thread) {
        if (ended) *ended = input_closed;
        return input_begin != input_end;
    }
    EnterCriticalSection(&input_lock);
    bool has = input_begin != input_end;
    if (ended) *ended = input_closed;
    LeaveCriticalSection(&input_lock);
    return has;
}

// Bytes to read, or the end of input to find: either way a read returns at once.
bool buffer_answers_read() {
    bool ended = false;
    return buffer_has_byte(&ended) || ended;
}

// A pipe that cannot be peeked at (Wine gives ERROR_NOT_SUPPORTED for a Unix pipe; some GUIs hand over
// other kinds of handle) is read by this thread instead, so that the waiting test only looks at the
// buffer and never blocks the search.
DWORD WINAPI input_reader(void *) {
    static char chunk[4096];
    for (;;) {
        int got = 0;
        bool ok = read_handle(chunk, sizeof chunk, got);
        EnterCriticalSection(&input_lock);
        if (!ok) {
            input_closed = true;
        } else {
            int done = 0;
            while (done < got) {
                int room = buffer_room();
                if (room == 0) {
                    // The engine reads a full buffer before it waits again; give it the time to do so.
                    LeaveCriticalSection(&input_lock);
                    Sleep(1);
                    EnterCriticalSection(&input_lock);
                    continue;
                }
                int n = got - done < room ? got - done : room;
                std::memcpy(input_buffer + input_end, chunk + done, n);
                input_end += n;
                done += n;
            }
        }
        SetEvent(input_arrived);
        LeaveCriticalSection(&input_lock);
        if (!ok) return 0;
    }
}

// Tried once: a thread that could not be started is not tried again at every poll.
bool start_reader_thread() {
    static bool tried = false;
    if (tried) return false;
    tried = true;
    InitializeCriticalSection(&input_lock);
    input_arrived = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (input_arrived == nullptr) return false;
    HANDLE thread = CreateThread(nullptr, 64 * 1024, input_reader, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    input_kind = InputKind::Thread;
    return true;
}

// The kind is found on first use, and again when standard input has been replaced since (a reader
// thread stays with the handle it reads).
void check_input_kind() {
    if (input_kind == InputKind::Thread) return;
    if (input_kind == InputKind::Unknown || GetStdHandle(STD_INPUT_HANDLE) != input_handle) find_input_kind();
}

// Adds bytes to the buffer, waiting for them; false at the end of input.
bool fill_input() {
    check_input_kind();
    if (input_kind == InputKind::Thread) {
        for (;;) {
            bool ended = false;
            if (buffer_has_byte(&ended)) return true;
            if (ended) return false;
            WaitForSingleObject(input_arrived, INFINITE);
        }
    }
    if (input_closed) return false;
    int room = buffer_room();
    int got = 0;
    if (room == 0 || !read_handle(input_buffer + input_end, room, got)) {
        input_closed = true;
        return false;
    }
    input_end += got;
    return true;
}

// Takes one byte from the buffer, which holds at least one.
char take_byte() {
    if (input_kind != InputKind::Thread) return input_buffer[input_begin++];
    EnterCriticalSection(&input_lock);
    char c = input_buffer[input_begin++];
    LeaveCriticalSection(&input_lock);
    return c;
}

// A console says a line is waiting only once its Enter key has been pressed: key-ups, focus and menu
// events, and the key presses of a line still being typed, do not count (a read would block on them).
// Events that a line read has no use for are dropped from the front of the queue so that they cannot
// pile up.
bool console_line_waiting() {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_handle, &count)) return true; // let the read find the fault
    if (count == 0) return false;
    DWORD seen = 0;
    if (!PeekConsoleInputA(input_handle, console_events, sizeof console_events / sizeof console_events[0],
                           &seen))
        return true;
    DWORD useless_prefix = 0;
    bool prefix_open = true;
    for (DWORD i = 0; i < seen; ++i) {
        const INPUT_RECORD &e = console_events[i];
        bool key_down = e.EventType == KEY_EVENT && e.Event.KeyEvent.bKeyDown;
        if (key_down &&
            (e.Event.KeyEvent.wVirtualKeyCode == VK_RETURN || e.Event.KeyEvent.uChar.AsciiChar == '\r'))
            return true;
        if (key_down) prefix_open = false;
        if (prefix_open) ++useless_prefix;
    }
    if (useless_prefix > 0) {
        DWORD dropped = 0;
        ReadConsoleInputA(input_handle, console_events, useless_prefix, &dropped);
    }
    return false;
}

bool pipe_bytes_waiting() {
    DWORD available = 0;
    if (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) return available > 0;
    // A broken pipe: the next read sees the end of input and the engine ends.
    if (GetLastError() == ERROR_BROKEN_PIPE) return true;
    // A pipe that cannot be peeked at: a thread reads it from now on. Should even the thread not start,
    // the search goes on without reading rather than block in a read.
    return start_reader_thread() && buffer_answers_read();
}

} // namespace

bool read_input_line(char *buffer, int size) {
    int length = 0;
    while (length < size - 1) {
        if (!buffer_has_byte() && !fill_input()) break;
        char c = take_byte();
        buffer[length++] = c;
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length > 0;
}

bool input_pending() {
    check_input_kind();
    if (buffer_answers_read()) return true;
    switch (input_kind) {
    case InputKind::Console:
        return console_line_waiting();
    case InputKind::Pipe:
        return pipe_bytes_waiting();
    case InputKind::Thread:
        return false;
    default:
        return true;
    }
}

bool wait_for_input(int timeout_ms) {
    // A console and a pipe cannot be waited on for a whole line: they are looked at again every slice,
    // asleep in between. The reader thread's buffer can: its event is raised when bytes arrive.
    constexpr int64_t WAIT_SLICE_MS = 10;
    const int64_t end = wall_clock_ms() + timeout_ms;
    for (;;) {
        if (input_pending()) return true;
        const int64_t left = end - wall_clock_ms();
        if (left <= 0) return false;
        if (input_kind == InputKind::Thread)
            WaitForSingleObject(input_arrived, static_cast<DWORD>(left));
        else
            Sleep(static_cast<DWORD>(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
    }
}

} // namespace zephalin
