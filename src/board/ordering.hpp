// The capture-ordering table and the history counters of quiet moves.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// 16 rows per side (attacker code within the side) of 16 victim codes; the Black half starts at 128.
constexpr int CAPTURE_ORDER_SIZE = 240;
constexpr int CAPTURE_ORDER_BLACK = 128;
// Bits 20-21 of a capture value: 2 = victim worth more than the attacker, 1 = equal, 0 = less or king.
constexpr uint32_t CAPTURE_TRADE_MASK = 0x00300000;

extern uint32_t capture_order[CAPTURE_ORDER_SIZE];

// Index of the capture of victim by attacker (both PieceCodes, victim 0 for no capture).
constexpr int capture_index(PieceCode attacker, PieceCode victim) {
    return attacker < BLACK_OFFSET ? 16 * (attacker - 1) + victim
                                   : CAPTURE_ORDER_BLACK + 16 * (attacker - 9) + victim;
}

// The history counters (HistoryTable, one per searching thread) start here.
constexpr uint16_t HISTORY_START = 2048;

void init_capture_order();
void reset_history(BoardThread &t);

} // namespace zephalin
