/*
 * Checks the values that rank captures and the reset of the history counters. The first test fills
 * the shared capture table before reading it; the second changes the history in the shared record
 * t and leaves it at the starting value.
 */
#include <gtest/gtest.h>

#include "board/ordering.hpp"
#include "thread_record.hpp"

using namespace zephalin;

TEST(CaptureOrder, ReferenceValuesAndColourSymmetry) {
    init_capture_order();
    struct Case {
        PieceCode attacker, victim;
        uint32_t value;
    };
    const Case cases[] = {
        {W_PAWN, B_QUEEN, 0xD0200000},
        {W_KING, B_PAWN, 0xAB000000},
        {W_LIGHT_BISHOP, B_KNIGHT, 0xB6100000},
        {W_ROOK, B_DARK_BISHOP, 0xBD000000},
        {W_ROOK, B_LIGHT_BISHOP, 0xBD000000},
        {W_DARK_BISHOP, B_ROOK, 0xC6200000},
        {W_PAWN, EMPTY, 0x06008000},
        {W_KING, EMPTY, 0x07000000},
        {W_QUEEN, B_QUEEN, 0xCC100000},
        {W_KNIGHT, B_KING, 0},
        {W_PAWN, W_KNIGHT, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(capture_order[capture_index(c.attacker, c.victim)], c.value)
            << int(c.attacker) << " " << int(c.victim);
        const PieceCode black_attacker = static_cast<PieceCode>(c.attacker + BLACK_OFFSET);
        // Attackers here are all White, so adding the offset suffices, but a victim may be either
        // colour and needs the XOR; EMPTY has no colour and must stay 0.
        const PieceCode swapped_victim = c.victim ? static_cast<PieceCode>(c.victim ^ BLACK_OFFSET) : EMPTY;
        EXPECT_EQ(capture_order[capture_index(black_attacker, swapped_victim)], c.value) << int(c.attacker);
    }
    // Literal indices pin the table layout too, which lookups through capture_index would not
    // notice changing.
    EXPECT_EQ(capture_order[9], 0xB0100000u);   // White pawn takes a pawn en passant
    EXPECT_EQ(capture_order[129], 0xB0100000u); // and Black's
    // The greatest and the smallest capture values.
    uint32_t highest = 0, lowest = ~0u;
    for (int i = 0; i < CAPTURE_ORDER_SIZE; ++i) {
        // Skips the zero entries and the EMPTY-victim ones such as 0x06008000, which would
        // otherwise become the lowest.
        if (capture_order[i] >= 0x80000000u) {
            highest = std::max(highest, capture_order[i]);
            lowest = std::min(lowest, capture_order[i]);
        }
    }
    EXPECT_EQ(highest, 0xD0200000u);
    EXPECT_EQ(lowest, 0xAB000000u);
    // 0xB6100000 keeps its 0x00100000 bit under the mask, while 0xBD000000 leaves nothing.
    EXPECT_EQ(capture_order[capture_index(W_LIGHT_BISHOP, B_KNIGHT)] & CAPTURE_TRADE_MASK, 0x00100000u);
    EXPECT_EQ(capture_order[capture_index(W_ROOK, B_LIGHT_BISHOP)] & CAPTURE_TRADE_MASK, 0u);
}

TEST(History, ResetSetsEveryCounter) {
    // Dirties one counter so that a reset doing nothing fails.
    t.history[W_KNIGHT][F3] = 7;
    reset_history(t);
    for (const auto &row : t.history)
        for (uint16_t counter : row) ASSERT_EQ(counter, HISTORY_START);
    // The loop compares against the constant itself, so only this line fixes its value.
    EXPECT_EQ(HISTORY_START, 0x0800);
}
