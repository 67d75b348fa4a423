// The record the tests drive: the main thread's, which the command loop and the searches use as well.
#pragma once

#include "shell/threads.hpp"
#include "thread_record.hpp"

namespace zephalin {
inline RootThread &t = main_thread();

// A function of a search as the tables of the tests hold it: with the record above as its first argument.
template <auto F, typename... A> auto on_record(A... a) { return F(t, a...); }
} // namespace zephalin
