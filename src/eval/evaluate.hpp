// The position evaluation: lazy estimate, evaluation cache, full evaluation and the gain table.
#pragma once

#include <cstdint>

#include "board/types.hpp"
#include "eval/eval_thread.hpp"

namespace zephalin {

// The window a search passes where no lazy estimate may be taken.
constexpr int32_t EVAL_UNBOUNDED = 2147418112;

void clear_eval_cache(EvalThread &t);

// The blend of a packed score by the phase (32 with every piece on the board, more after promotions).
constexpr int FULL_PHASE = 32;
int blend_phase(PackedScore score, int phase);

// Past 50 reversible half-moves the value shrinks toward 0, reaching 14/64 of itself at 100.
constexpr int FIFTY_MOVE_DAMPING_START = 50, FIFTY_MOVE_DAMPING_END = 114;
int fifty_move_damping(int value, int reversible);

// Bishop, knight and king against a lone king: 2 * the lone king's distance to the nearer corner of the
// bishop's colour + its distance to the edge, in king moves (the value is pushed 10 per step toward 0).
ZEPHALIN_NODE_CALL int kbnk_corner_distance(BoardThread &t, int lone_king);

// lower/upper: a window from the view of the side that made the last move; move: its low 15 bits (0 at the
// root). The outcome is in the current PlyState (eval, positional, flags, lazy_count, the attack sets).
ZEPHALIN_NODE_CALL void evaluate(EvalThread &t, int32_t lower, int32_t upper, uint32_t move);

} // namespace zephalin
