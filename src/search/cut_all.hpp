// The deep zero-window nodes, side to move not in check: the cut node, where a fail high is expected, and
// the all node, where a fail low is expected. A fail low returns exactly beta - 1.
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct SearchThread;

template <Colour Us> ZEPHALIN_NODE_CALL int search_cut(SearchThread &t, int beta, int depth);
template <Colour Us> ZEPHALIN_NODE_CALL int search_all(SearchThread &t, int beta, int depth);

inline int search_cut_white(SearchThread &t, int beta, int depth) {
    return search_cut<White>(t, beta, depth);
}
inline int search_cut_black(SearchThread &t, int beta, int depth) {
    return search_cut<Black>(t, beta, depth);
}
inline int search_all_white(SearchThread &t, int beta, int depth) {
    return search_all<White>(t, beta, depth);
}
inline int search_all_black(SearchThread &t, int beta, int depth) {
    return search_all<Black>(t, beta, depth);
}

} // namespace zephalin
