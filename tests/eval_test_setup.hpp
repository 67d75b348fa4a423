// Start-up tables and FEN set-up for the evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include "eval/kpk.hpp"
#include "eval/pawns.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

namespace zephalin::eval_test {

inline void init_tables() {
    static bool done = false;
    if (done) return;
    done = true;
    init_pawn_hash(t);
    init_engine_tables(t);
    init_kpk_tables();
    init_unstoppable_pawn_sets();
}

// Sets up a FEN through the engine's own set-up; its plausibility messages are swallowed.
inline void set_fen(const char *fen) {
    init_tables();
    ::testing::internal::CaptureStdout();
    set_position_from_fen(t, fen);
    ::testing::internal::GetCapturedStdout();
}

} // namespace zephalin::eval_test
