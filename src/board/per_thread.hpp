// What each searching thread keeps for itself. Every floor gathers the state its searches write into one
// record (the board's, the evaluation's, the search's and the root's), each thread has its own copy of
// every record, and the code names the fields as if they were globals. The tables built at start-up and
// the transposition table are shared.
//
// On Linux a record is a thread-local variable, which the program reaches at a fixed offset from the
// thread pointer, as cheaply as a global. GCC's Windows compilers emulate thread-local storage with a
// library call at every access, so there each record is reached through one of the thread's own system
// slots (the TLS slots of its thread environment block), read with one instruction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephalin {

#if defined(_WIN32)
// Takes a system slot for a record of `bytes` and gives the calling (main) thread a zeroed copy.
uint32_t per_thread_register(std::size_t bytes);
inline void *per_thread_get(uint32_t slot) {
    void *record;
#if defined(_WIN64)
    asm("movq %%gs:0x1480(,%q1,8), %0" : "=r"(record) : "r"(static_cast<uint64_t>(slot)));
#else
    asm("movl %%fs:0xE10(,%1,4), %0" : "=r"(record) : "r"(slot));
#endif
    return record;
}
#define ZEPHALIN_PER_THREAD_RECORD(Type, name)                                                               \
    extern const uint32_t name##_slot;                                                                       \
    inline Type &name() { return *static_cast<Type *>(per_thread_get(name##_slot)); }
#define ZEPHALIN_PER_THREAD_RECORD_DEFINE(Type, name)                                                        \
    const uint32_t name##_slot = per_thread_register(sizeof(Type));
#else
#define ZEPHALIN_PER_THREAD_RECORD(Type, name)                                                               \
    extern constinit thread_local Type name##_record;                                                        \
    inline Type &name() { return name##_record; }
#define ZEPHALIN_PER_THREAD_RECORD_DEFINE(Type, name) constinit thread_local Type name##_record{};
#endif

// A thread other than the main one calls this before it searches: it gets zeroed copies of every record
// (on Linux the system gives them to every new thread). False when the memory could not be had.
bool per_thread_enter();
// And this when it is done, before it ends.
void per_thread_leave();

} // namespace zephalin
