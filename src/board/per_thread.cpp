#include "board/per_thread.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace zephalin {

#if defined(_WIN32)

namespace {

std::size_t record_bytes[PER_THREAD_RECORDS];
bool slots_taken = false;

[[noreturn]] void cannot_run(const char *why) {
    std::fprintf(stderr, "zephalin: %s\n", why);
    std::exit(1);
}

DWORD slot_of(uint32_t record) { return PER_THREAD_FIRST_SLOT + record; }

// The system hands out the lowest free slot, so the program takes slots until it holds all of its own
// and gives back the ones below them. A fresh process uses only its first few, so finding one of the
// last taken cannot happen in practice.
void take_slots() {
    DWORD below[PER_THREAD_FIRST_SLOT];
    DWORD below_count = 0;
    DWORD held = 0;
    while (held < PER_THREAD_RECORDS) {
        const DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES || slot >= PER_THREAD_FIRST_SLOT + PER_THREAD_RECORDS)
            cannot_run("the thread slots for the search state are taken");
        if (slot < PER_THREAD_FIRST_SLOT)
            below[below_count++] = slot;
        else
            ++held;
    }
    for (DWORD i = 0; i < below_count; ++i) TlsFree(below[i]);
    slots_taken = true;
}

} // namespace

bool per_thread_register(uint32_t record, std::size_t bytes) {
    if (!slots_taken) take_slots();
    void *memory = std::calloc(1, bytes);
    if (memory == nullptr || !TlsSetValue(slot_of(record), memory))
        cannot_run("no memory for the search state");
    record_bytes[record] = bytes;
    return true;
}

bool per_thread_enter() {
    for (uint32_t i = 0; i < PER_THREAD_RECORDS; ++i) {
        void *record = std::calloc(1, record_bytes[i]);
        if (record == nullptr || !TlsSetValue(slot_of(i), record)) {
            std::free(record);
            for (uint32_t j = 0; j < i; ++j) std::free(TlsGetValue(slot_of(j)));
            for (uint32_t j = 0; j < i; ++j) TlsSetValue(slot_of(j), nullptr);
            return false;
        }
    }
    return true;
}

void per_thread_leave() {
    for (uint32_t i = 0; i < PER_THREAD_RECORDS; ++i) {
        std::free(TlsGetValue(slot_of(i)));
        TlsSetValue(slot_of(i), nullptr);
    }
}

#else

bool per_thread_enter() { return true; }
void per_thread_leave() {}

#endif

} // namespace zephalin
