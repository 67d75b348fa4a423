// The deep zero-window nodes, side to move not in check: the cut node, where a fail high is expected, and
// the all node, where a fail low is expected. A fail low returns exactly beta - 1.
#pragma once

#include "board/types.hpp"

namespace zephalin {

template <Colour Us> int search_cut(int beta, int depth);
template <Colour Us> int search_all(int beta, int depth);

inline int search_cut_white(int beta, int depth) { return search_cut<White>(beta, depth); }
inline int search_cut_black(int beta, int depth) { return search_cut<Black>(beta, depth); }
inline int search_all_white(int beta, int depth) { return search_all<White>(beta, depth); }
inline int search_all_black(int beta, int depth) { return search_all<Black>(beta, depth); }

} // namespace zephalin
