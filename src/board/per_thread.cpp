#include "board/per_thread.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace zephalin {

#if defined(_WIN32)

namespace {

// One record per floor; a few spare.
constexpr int MAX_RECORDS = 8;
// The thread environment block holds the first 64 slots itself; the one-instruction read needs those.
constexpr DWORD DIRECT_SLOTS = 64;

struct RecordKind {
    DWORD slot;
    std::size_t bytes;
};
RecordKind kinds[MAX_RECORDS];
int kind_count = 0;

[[noreturn]] void cannot_run(const char *why) {
    std::fprintf(stderr, "zephalin: %s\n", why);
    std::exit(1);
}

} // namespace

// Runs while the program starts, before any search state is touched; a fresh process has its first slots
// free, so running short of them here cannot happen in practice.
uint32_t per_thread_register(std::size_t bytes) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES || slot >= DIRECT_SLOTS || kind_count == MAX_RECORDS)
        cannot_run("no thread slot left for the search state");
    void *record = std::calloc(1, bytes);
    if (record == nullptr || !TlsSetValue(slot, record)) cannot_run("no memory for the search state");
    kinds[kind_count++] = {slot, bytes};
    return slot;
}

bool per_thread_enter() {
    for (int i = 0; i < kind_count; ++i) {
        void *record = std::calloc(1, kinds[i].bytes);
        if (record == nullptr || !TlsSetValue(kinds[i].slot, record)) {
            std::free(record);
            for (int j = 0; j < i; ++j) std::free(TlsGetValue(kinds[j].slot));
            for (int j = 0; j < i; ++j) TlsSetValue(kinds[j].slot, nullptr);
            return false;
        }
    }
    return true;
}

void per_thread_leave() {
    for (int i = 0; i < kind_count; ++i) {
        std::free(TlsGetValue(kinds[i].slot));
        TlsSetValue(kinds[i].slot, nullptr);
    }
}

#else

bool per_thread_enter() { return true; }
void per_thread_leave() {}

#endif

} // namespace zephalin
