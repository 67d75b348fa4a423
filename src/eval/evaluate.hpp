// The position evaluation.
#pragma once

#include <cstdint>

namespace zephalin {

// lower/upper: a window from the view of the side that made the last move; move: its low 15 bits.
// The outcome is in the current PlyState (eval, positional, flags, the attack sets).
void evaluate(int32_t lower, int32_t upper, uint32_t move);

} // namespace zephalin
