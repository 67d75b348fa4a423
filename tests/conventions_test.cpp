#include <gtest/gtest.h>

#include "search/conventions.hpp"

using namespace zephalin;

TEST(SearchConventions, MateScoresCountPliesFromTheRoot) {
    EXPECT_EQ(mated_score(1), -29999);
    EXPECT_EQ(mated_score(2), -29998);
    EXPECT_LT(mated_score(MAX_SEARCH_PLY), -MATE_BOUND); // still a mate score at the ply bound
}

TEST(SearchConventions, HistoryMovesByDepthOver256OfTheDistance) {
    struct Case {
        uint16_t before;
        int depth;
        bool reward;
        uint16_t after;
    };
    static const Case cases[] = {
        {2048, 20, true, 6988},   // 2048 + (63232 * 20 >> 8)
        {65280, 40, true, 65280}, // the ceiling holds
        {65279, 1, true, 65279},  // (1 * 1) >> 8 rounds to nothing
        {0, 250, true, 63750},    // a deep reward stays below the ceiling
        {6988, 20, false, 6443},  // 6988 - (6988 * 20 >> 8)
        {100, 2, false, 100},     {0, 30, false, 0},
    };
    for (const Case &c : cases) {
        uint16_t h = c.before;
        if (c.reward) {
            history_reward(h, c.depth);
        } else {
            history_penalty(h, c.depth);
        }
        EXPECT_EQ(h, c.after) << c.before << " at depth " << c.depth;
    }
}

TEST(SearchConventions, KillerUpdateShiftsOnlyANewMove) {
    board.state = &board.state_stack[SEARCH_ROOT_SLOT];
    board.state->killer1 = board.state->killer2 = 0;
    killer_update(0x0123);
    killer_update(0x0456 | 0x12340000); // ordering bits are not part of a killer
    EXPECT_EQ(board.state->killer1, 0x0456);
    EXPECT_EQ(board.state->killer2, 0x0123);
    killer_update(0x0456);
    EXPECT_EQ(board.state->killer2, 0x0123);
}
