// The zero-window nodes whose side to move is in check: shallow, cut and all kinds. They search the
// evasions, hash move first, and return the best score found (a mated score when none is legal).
#pragma once

#include "board/types.hpp"

namespace zephalin {

template <Colour Us> int search_shallow_check(int beta, int depth);
template <Colour Us> int search_cut_check(int beta, int depth);
template <Colour Us> int search_all_check(int beta, int depth);

inline int search_shallow_check_white(int beta, int depth) {
    return search_shallow_check<White>(beta, depth);
}
inline int search_shallow_check_black(int beta, int depth) {
    return search_shallow_check<Black>(beta, depth);
}
inline int search_cut_check_white(int beta, int depth) { return search_cut_check<White>(beta, depth); }
inline int search_cut_check_black(int beta, int depth) { return search_cut_check<Black>(beta, depth); }
inline int search_all_check_white(int beta, int depth) { return search_all_check<White>(beta, depth); }
inline int search_all_check_black(int beta, int depth) { return search_all_check<Black>(beta, depth); }

} // namespace zephalin
