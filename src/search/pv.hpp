// The principal-variation node: a full-window search that stores exact results for the reports.
#pragma once

#include "board/types.hpp"

namespace zephalin {

// The best score found in -30000..30000 (below alpha on a fail low, at least beta on a fail high).
// `in_check`: the side to move is in check, as the caller knows from the checker sets.
template <Colour Us> int search_pv(int alpha, int beta, int depth, bool in_check);

inline int search_pv_white(int alpha, int beta, int depth, bool in_check) {
    return search_pv<White>(alpha, beta, depth, in_check);
}
inline int search_pv_black(int alpha, int beta, int depth, bool in_check) {
    return search_pv<Black>(alpha, beta, depth, in_check);
}

} // namespace zephalin
