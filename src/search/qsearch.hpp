// The quiescence search: captures (pruned by the distance to the window), checks in its first plies,
// evasions, and on a principal-variation line quiet moves of large positional gain.
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;

// Zero-window variants test beta (window beta - 1, beta); qdepth is 0 at their first ply.
template <Colour Us> ZEPHALIN_NODE_CALL int qsearch(EvalThread &t, int beta, int qdepth);
template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_check(EvalThread &t, int beta, int qdepth);
// Principal-variation variants; qdepth is 1 at their first ply.
template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_pv(EvalThread &t, int alpha, int beta, int qdepth);
template <Colour Us> ZEPHALIN_NODE_CALL int qsearch_pv_check(EvalThread &t, int alpha, int beta, int qdepth);

inline int qsearch_white(EvalThread &t, int beta, int qdepth) { return qsearch<White>(t, beta, qdepth); }
inline int qsearch_black(EvalThread &t, int beta, int qdepth) { return qsearch<Black>(t, beta, qdepth); }
inline int qsearch_check_white(EvalThread &t, int beta, int qdepth) {
    return qsearch_check<White>(t, beta, qdepth);
}
inline int qsearch_check_black(EvalThread &t, int beta, int qdepth) {
    return qsearch_check<Black>(t, beta, qdepth);
}
inline int qsearch_pv_white(EvalThread &t, int alpha, int beta, int qdepth) {
    return qsearch_pv<White>(t, alpha, beta, qdepth);
}
inline int qsearch_pv_black(EvalThread &t, int alpha, int beta, int qdepth) {
    return qsearch_pv<Black>(t, alpha, beta, qdepth);
}
inline int qsearch_pv_check_white(EvalThread &t, int alpha, int beta, int qdepth) {
    return qsearch_pv_check<White>(t, alpha, beta, qdepth);
}
inline int qsearch_pv_check_black(EvalThread &t, int alpha, int beta, int qdepth) {
    return qsearch_pv_check<Black>(t, alpha, beta, qdepth);
}

extern template int qsearch<White>(EvalThread &t, int, int);
extern template int qsearch<Black>(EvalThread &t, int, int);
extern template int qsearch_check<White>(EvalThread &t, int, int);
extern template int qsearch_check<Black>(EvalThread &t, int, int);
extern template int qsearch_pv<White>(EvalThread &t, int, int, int);
extern template int qsearch_pv<Black>(EvalThread &t, int, int, int);
extern template int qsearch_pv_check<White>(EvalThread &t, int, int, int);
extern template int qsearch_pv_check<Black>(EvalThread &t, int, int, int);

} // namespace zephalin
