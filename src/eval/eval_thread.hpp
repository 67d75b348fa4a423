// What a search writes on the evaluation's floor, one copy per searching thread: the pawn hash, the
// evaluation cache and the positional-gain table.
#pragma once

#include <cstdint>

#include "board/per_thread.hpp"
#include "eval/pawns.hpp"

namespace zephalin {

// Finished evaluations by key & EVAL_CACHE_MASK: key bits 16-63 over the side-to-move value in bits 0-15.
constexpr int EVAL_CACHE_SIZE = 32768;
constexpr uint64_t EVAL_CACHE_MASK = EVAL_CACHE_SIZE - 1;

// Positional gain of a quiet move by moving piece and from/to: PieceCode * 4095 + (move & 0xFFF). The row
// stride of 4095 overlaps one from = to pair per row; the one extra entry keeps the last row's never-used
// 0xFFF pair inside the table.
constexpr int GAIN_ROW_STRIDE = 4095;
constexpr int GAIN_TABLE_SIZE = 16 * GAIN_ROW_STRIDE + 1;
constexpr int gain_index(int piece, uint32_t move) {
    return piece * GAIN_ROW_STRIDE + static_cast<int>(move & 0xFFF);
}

struct EvalThread {
    PawnEntry pawn_hash[PAWN_HASH_SIZE];
    uint64_t eval_cache[EVAL_CACHE_SIZE];
    int16_t gain_table[GAIN_TABLE_SIZE];
};
ZEPHALIN_PER_THREAD_RECORD(EvalThread, eval_thread, 1)
#define pawn_hash (::zephalin::eval_thread().pawn_hash)
#define eval_cache (::zephalin::eval_thread().eval_cache)
#define gain_table (::zephalin::eval_thread().gain_table)

inline PawnEntry &pawn_hash_entry(uint64_t pawn_key) { return pawn_hash[pawn_key & PAWN_HASH_MASK]; }

} // namespace zephalin
