// The zero-window node near the horizon (remaining depth 2 to 7 half plies, side to move not in check).
#pragma once

#include "board/types.hpp"

namespace zephalin {

// Returns the best score found: at least beta on a fail high, otherwise the best of the searched moves.
template <Colour Us> int search_shallow(int beta, int depth);

inline int search_shallow_white(int beta, int depth) { return search_shallow<White>(beta, depth); }
inline int search_shallow_black(int beta, int depth) { return search_shallow<Black>(beta, depth); }

} // namespace zephalin
