// The quiescence search: captures (pruned by the distance to the window), checks in its first plies,
// evasions, and on a principal-variation line quiet moves of large positional gain.
#pragma once

#include "board/types.hpp"

namespace zephalin {

// Zero-window variants test beta (window beta - 1, beta); qdepth is 0 at their first ply.
template <Colour Us> int qsearch(int beta, int qdepth);
template <Colour Us> int qsearch_check(int beta, int qdepth);
// Principal-variation variants; qdepth is 1 at their first ply.
template <Colour Us> int qsearch_pv(int alpha, int beta, int qdepth);
template <Colour Us> int qsearch_pv_check(int alpha, int beta, int qdepth);

inline int qsearch_white(int beta, int qdepth) { return qsearch<White>(beta, qdepth); }
inline int qsearch_black(int beta, int qdepth) { return qsearch<Black>(beta, qdepth); }
inline int qsearch_check_white(int beta, int qdepth) { return qsearch_check<White>(beta, qdepth); }
inline int qsearch_check_black(int beta, int qdepth) { return qsearch_check<Black>(beta, qdepth); }
inline int qsearch_pv_white(int alpha, int beta, int qdepth) {
    return qsearch_pv<White>(alpha, beta, qdepth);
}
inline int qsearch_pv_black(int alpha, int beta, int qdepth) {
    return qsearch_pv<Black>(alpha, beta, qdepth);
}
inline int qsearch_pv_check_white(int alpha, int beta, int qdepth) {
    return qsearch_pv_check<White>(alpha, beta, qdepth);
}
inline int qsearch_pv_check_black(int alpha, int beta, int qdepth) {
    return qsearch_pv_check<Black>(alpha, beta, qdepth);
}

extern template int qsearch<White>(int, int);
extern template int qsearch<Black>(int, int);
extern template int qsearch_check<White>(int, int);
extern template int qsearch_check<Black>(int, int);
extern template int qsearch_pv<White>(int, int, int);
extern template int qsearch_pv<Black>(int, int, int);
extern template int qsearch_pv_check<White>(int, int, int);
extern template int qsearch_pv_check<Black>(int, int, int);

} // namespace zephalin
