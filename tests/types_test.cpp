/*
 * Pins down the value-level contracts of the board types: packed opening and endgame scores, the
 * layout of PlyState, and the bit scans and counts; no test depends on another.
 */
#include <gtest/gtest.h>

#include "board/types.hpp"

using namespace zephalin;

TEST(PackedScore, HalvesRoundTrip) {
    struct Case {
        int op, eg;
    };
    // Mixed signs matter because a negative half must not disturb the other when both are
    // unpacked.
    for (Case c : {Case{15, 25}, Case{-34, 7}, Case{5, -12}, Case{-300, -400}, Case{0, 0}}) {
        PackedScore s = make_score(c.op, c.eg);
        EXPECT_EQ(opening(s), c.op);
        EXPECT_EQ(endgame(s), c.eg);
    }
    // One addition must sum both halves independently: 1 - 3 = -2 and 2 - 5 = -3.
    EXPECT_EQ(make_score(1, 2) + make_score(-3, -5), make_score(-2, -3));
}

TEST(PlyState, FirstBlockIsThirtyTwoBytes) { EXPECT_EQ(offsetof(PlyState, white_attacks), 32u); }

// The 32-bit programs scan and count in two halves: the cases sit on either side of the boundary.
TEST(BitOperations, ScansAndCountsAcrossBothHalves) {
    struct Case {
        uint64_t set;
        int lowest, highest, count;
    };
    // An empty set gives 64 as lowest and -1 as highest, just outside squares 0 to 63.
    static const Case cases[] = {
        {0, 64, -1, 0},
        {1, 0, 0, 1},
        {uint64_t{1} << 31, 31, 31, 1},
        {uint64_t{1} << 32, 32, 32, 1},
        {uint64_t{1} << 63, 63, 63, 1},
        {0x00000001'80000000ULL, 31, 32, 2},
        {0x80000000'00000001ULL, 0, 63, 2},
        {0xFFFFFFFF'00000000ULL, 32, 63, 32},
        {0x00000000'FFFFFFFFULL, 0, 31, 32},
        {~uint64_t{0}, 0, 63, 64},
        {DARK_SQUARES, 0, 63, 32},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lowest_square(c.set), c.lowest) << std::hex << c.set;
        EXPECT_EQ(highest_square(c.set), c.highest) << std::hex << c.set;
        EXPECT_EQ(popcount(c.set), c.count) << std::hex << c.set;
    }
}
