// The exclusion search: does every move but `excluded` fail low against beta? Its results live in the
// transposition table under a key of their own, so they never mix with those of the full position.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

struct SearchThread;

// The position key with the kings' keys of the excluded move's squares folded in.
template <Colour Us> ZEPHALIN_NODE_CALL uint64_t exclusion_key(BoardThread &t, uint32_t excluded);

// Not in check: beta - 1 when every other move fails low. In check: the best score of the other evasions.
template <Colour Us>
ZEPHALIN_NODE_CALL int search_exclude(SearchThread &t, int beta, int depth, uint32_t excluded);
// (The one in check is the all node in check with a move left out; it lives with the nodes in check.)
template <Colour Us>
ZEPHALIN_NODE_CALL int search_exclude_check(SearchThread &t, int beta, int depth, uint32_t excluded);

inline int search_exclude_white(SearchThread &t, int beta, int depth, uint32_t excluded) {
    return search_exclude<White>(t, beta, depth, excluded);
}
inline int search_exclude_black(SearchThread &t, int beta, int depth, uint32_t excluded) {
    return search_exclude<Black>(t, beta, depth, excluded);
}
inline int search_exclude_check_white(SearchThread &t, int beta, int depth, uint32_t excluded) {
    return search_exclude_check<White>(t, beta, depth, excluded);
}
inline int search_exclude_check_black(SearchThread &t, int beta, int depth, uint32_t excluded) {
    return search_exclude_check<Black>(t, beta, depth, excluded);
}

} // namespace zephalin
