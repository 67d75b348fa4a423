#include "eval/evaluate.hpp"

#include <cstring>

namespace zephalin {

uint64_t eval_cache[EVAL_CACHE_SIZE];
int16_t gain_table[GAIN_TABLE_SIZE];

void clear_eval_cache() { std::memset(eval_cache, 0, sizeof eval_cache); }

int blend_phase(PackedScore score, int phase) {
    return (opening(score) * phase + endgame(score) * (FULL_PHASE - phase)) / FULL_PHASE;
}

int fifty_move_damping(int value, int reversible) {
    return reversible > FIFTY_MOVE_DAMPING_START ? (FIFTY_MOVE_DAMPING_END - reversible) * value / 64 : value;
}

// The full evaluation follows once the pawn hash and the attack pass are in.
void evaluate(int32_t, int32_t, uint32_t) {}

} // namespace zephalin
