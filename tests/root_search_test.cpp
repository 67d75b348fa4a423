// The root search's aspiration windows.
#include <gtest/gtest.h>

#include "shell/root.hpp"

using namespace zephalin;

TEST(RootSearch, AspirationWindows) {
    struct Case {
        int score, alpha, beta;
    };
    const Case cases[] = {
        {24000, 23992, 24008}, {24995, 24987, 30000},    {-24995, -30000, -24987}, {0, -8, 8},
        {24992, 24984, 25000}, {-24992, -25000, -24984},
    };
    for (const auto &c : cases) {
        AspirationWindow w = aspiration_window(c.score);
        EXPECT_EQ(w.alpha, c.alpha) << c.score;
        EXPECT_EQ(w.beta, c.beta) << c.score;
    }
}
