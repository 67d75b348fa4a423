// The principal-variation node: a full-window search that stores exact results for the reports.
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct SearchThread;

// The best score found in -30000..30000 (below alpha on a fail low, at least beta on a fail high).
// `in_check`: the side to move is in check, as the caller knows from the checker sets.
template <Colour Us>
ZEPHALIN_NODE_CALL int search_pv(SearchThread &t, int alpha, int beta, int depth, bool in_check);

inline int search_pv_white(SearchThread &t, int alpha, int beta, int depth, bool in_check) {
    return search_pv<White>(t, alpha, beta, depth, in_check);
}
inline int search_pv_black(SearchThread &t, int alpha, int beta, int depth, bool in_check) {
    return search_pv<Black>(t, alpha, beta, depth, in_check);
}

} // namespace zephalin
