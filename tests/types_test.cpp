#include <gtest/gtest.h>

#include "board/types.hpp"

using namespace zephalin;

TEST(PackedScore, HalvesRoundTrip) {
    struct Case {
        int op, eg;
    };
    for (Case c : {Case{15, 25}, Case{-34, 7}, Case{5, -12}, Case{-300, -400}, Case{0, 0}}) {
        PackedScore s = make_score(c.op, c.eg);
        EXPECT_EQ(opening(s), c.op);
        EXPECT_EQ(endgame(s), c.eg);
    }
    EXPECT_EQ(make_score(1, 2) + make_score(-3, -5), make_score(-2, -3));
}

TEST(PlyState, FirstBlockIsThirtyTwoBytes) { EXPECT_EQ(offsetof(PlyState, white_attacks), 32u); }
