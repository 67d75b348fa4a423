/*
 * Defines the `board_thread` record through the per-thread definition macro.
 */
#include "board/types.hpp"

namespace zephalin {

ZEPHALIN_PER_THREAD_RECORD_DEFINE(BoardThread, board_thread)

} // namespace zephalin
