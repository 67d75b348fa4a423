// The zero-window nodes whose side to move is in check: shallow, cut and all kinds. They search the
// evasions, hash move first, and return the best score found (a mated score when none is legal).
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;
struct SearchThread;

template <Colour Us> ZEPHALIN_NODE_CALL int search_shallow_check(EvalThread &t, int beta, int depth);
template <Colour Us> ZEPHALIN_NODE_CALL int search_cut_check(SearchThread &t, int beta, int depth);
template <Colour Us> ZEPHALIN_NODE_CALL int search_all_check(SearchThread &t, int beta, int depth);

inline int search_shallow_check_white(EvalThread &t, int beta, int depth) {
    return search_shallow_check<White>(t, beta, depth);
}
inline int search_shallow_check_black(EvalThread &t, int beta, int depth) {
    return search_shallow_check<Black>(t, beta, depth);
}
inline int search_cut_check_white(SearchThread &t, int beta, int depth) {
    return search_cut_check<White>(t, beta, depth);
}
inline int search_cut_check_black(SearchThread &t, int beta, int depth) {
    return search_cut_check<Black>(t, beta, depth);
}
inline int search_all_check_white(SearchThread &t, int beta, int depth) {
    return search_all_check<White>(t, beta, depth);
}
inline int search_all_check_black(SearchThread &t, int beta, int depth) {
    return search_all_check<Black>(t, beta, depth);
}

} // namespace zephalin
