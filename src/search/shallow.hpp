// The zero-window node near the horizon (remaining depth 2 to 7 half plies, side to move not in check).
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;

// Returns the best score found: at least beta on a fail high, otherwise the best of the searched moves.
template <Colour Us> ZEPHALIN_NODE_CALL int search_shallow(EvalThread &t, int beta, int depth);

inline int search_shallow_white(EvalThread &t, int beta, int depth) {
    return search_shallow<White>(t, beta, depth);
}
inline int search_shallow_black(EvalThread &t, int beta, int depth) {
    return search_shallow<Black>(t, beta, depth);
}

} // namespace zephalin
