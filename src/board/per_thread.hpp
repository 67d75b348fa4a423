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
// The records' slots are fixed: record k lives in slot PER_THREAD_FIRST_SLOT + k, one of the last that the
// thread environment block holds itself, so that a read is one instruction with a constant address.
constexpr uint32_t PER_THREAD_RECORDS = 4;
constexpr uint32_t PER_THREAD_FIRST_SLOT = 64 - PER_THREAD_RECORDS;
// Takes record k's slot for a record of `bytes` and gives the calling (main) thread a zeroed copy. It runs
// while the program starts, from the file that defines the record, so that file must be one the program
// links for its code.
bool per_thread_register(uint32_t record, std::size_t bytes);
// The read depends on nothing but the thread, so the compiler may reuse it within a function: no function
// reads a record before it has called per_thread_enter.
template <uint32_t Record> inline void *per_thread_get() {
    static_assert(Record < PER_THREAD_RECORDS);
    void *record;
#if defined(_WIN64)
    asm("movq %%gs:%c1, %0" : "=r"(record) : "i"(0x1480 + 8 * (PER_THREAD_FIRST_SLOT + Record)));
#else
    asm("movl %%fs:%c1, %0" : "=r"(record) : "i"(0xE10 + 4 * (PER_THREAD_FIRST_SLOT + Record)));
#endif
    return record;
}
#define ZEPHALIN_PER_THREAD_RECORD(Type, name, index)                                                        \
    inline Type &name() { return *static_cast<Type *>(per_thread_get<index>()); }
#define ZEPHALIN_PER_THREAD_RECORD_DEFINE(Type, name, index)                                                 \
    [[maybe_unused]] const bool name##_registered = per_thread_register(index, sizeof(Type));
#else
#define ZEPHALIN_PER_THREAD_RECORD(Type, name, index)                                                        \
    extern constinit thread_local Type name##_record;                                                        \
    inline Type &name() { return name##_record; }
#define ZEPHALIN_PER_THREAD_RECORD_DEFINE(Type, name, index) constinit thread_local Type name##_record{};
#endif

// A thread other than the main one calls this before it searches: it gets zeroed copies of every record
// (on Linux the system gives them to every new thread). False when the memory could not be had.
bool per_thread_enter();
// And this when it is done, before it ends.
void per_thread_leave();

} // namespace zephalin
