// The exclusion search: does every move but `excluded` fail low against beta? Its results live in the
// transposition table under a key of their own, so they never mix with those of the full position.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// The position key with the kings' keys of the excluded move's squares folded in.
template <Colour Us> uint64_t exclusion_key(uint32_t excluded);

// Not in check: beta - 1 when every other move fails low. In check: the best score of the other evasions.
template <Colour Us> int search_exclude(int beta, int depth, uint32_t excluded);
// (The one in check is the all node in check with a move left out; it lives with the nodes in check.)
template <Colour Us> int search_exclude_check(int beta, int depth, uint32_t excluded);

inline int search_exclude_white(int beta, int depth, uint32_t excluded) {
    return search_exclude<White>(beta, depth, excluded);
}
inline int search_exclude_black(int beta, int depth, uint32_t excluded) {
    return search_exclude<Black>(beta, depth, excluded);
}
inline int search_exclude_check_white(int beta, int depth, uint32_t excluded) {
    return search_exclude_check<White>(beta, depth, excluded);
}
inline int search_exclude_check_black(int beta, int depth, uint32_t excluded) {
    return search_exclude_check<Black>(beta, depth, excluded);
}

} // namespace zephalin
