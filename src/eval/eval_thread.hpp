// The evaluation's part of a searching thread's record: the pawn hash and the evaluation cache.
#pragma once

#include <cstdint>

#include "board/types.hpp"
#include "eval/pawns.hpp"

namespace zephalin {

// Finished evaluations by key & EVAL_CACHE_MASK: key bits 16-63 over the side-to-move value in bits 0-15.
constexpr int EVAL_CACHE_SIZE = 32768;
constexpr uint64_t EVAL_CACHE_MASK = EVAL_CACHE_SIZE - 1;

struct EvalThread : BoardThread {
    PawnEntry pawn_hash[PAWN_HASH_SIZE];
    uint64_t eval_cache[EVAL_CACHE_SIZE];
};

inline PawnEntry &pawn_hash_entry(EvalThread &t, uint64_t pawn_key) {
    return t.pawn_hash[pawn_key & PAWN_HASH_MASK];
}

} // namespace zephalin
