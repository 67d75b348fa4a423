// Move text, score text and bound text of the search reports.
#include <gtest/gtest.h>

#include <string>

#include "board/types.hpp"
#include "shell/report.hpp"
#include "thread_record.hpp"

using namespace zephalin;

// A mate score lies some half plies short of 30000 and is printed in moves: 29997 is 3 away,
// giving (3 + 1) / 2 = 2, while -29998 is 2 away, giving 2 / 2 = 1 with a minus sign.
TEST(ReportText, Scores) {
    struct Case {
        int score;
        const char *text;
    };
    // Mate text starts at 28977 either way, 1023 half plies from 30000, which rounds to 512 when
    // mating but 511 when mated.
    const Case cases[] = {
        {29999, "mate 1"},   {29997, "mate 2"},   {-29998, "mate -1"},   {-30000, "mate 0"},
        {28976, "cp 28976"}, {28977, "mate 512"}, {-28976, "cp -28976"}, {-28977, "mate -511"},
        {0, "cp 0"},         {-15, "cp -15"},
    };
    for (const auto &c : cases) {
        char buffer[SCORE_TEXT_SIZE];
        EXPECT_STREQ(score_text(c.score, buffer), c.text) << c.score;
    }
}

TEST(ReportText, Moves) {
    struct Case {
        uint32_t move;
        const char *text;
    };
    // Castling is written as the king's own two squares, and en passant names the square entered,
    // not the captured pawn's.
    const Case cases[] = {
        {make_move_word(E2, E4), "e2e4"},
        {make_move_word(E7, E8, MOVE_KIND_PROMO_KNIGHT), "e7e8n"},
        {make_move_word(B2, A1, MOVE_KIND_PROMO_BISHOP), "b2a1b"},
        {make_move_word(H7, H8, MOVE_KIND_PROMO_ROOK), "h7h8r"},
        {make_move_word(A7, B8, MOVE_KIND_PROMO_QUEEN), "a7b8q"},
        {make_move_word(E8, G8, MOVE_KIND_CASTLE), "e8g8"},
        {make_move_word(E5, D6, MOVE_KIND_EN_PASSANT), "e5d6"},
        {0, "NULL"},
        // Check flag and ordering value are not part of the move.
        {make_move_word(G1, F3) | MOVE_CHECK_FLAG | 0xABCD0000u, "g1f3"},
    };
    for (const auto &c : cases) {
        char buffer[MOVE_TEXT_SIZE];
        EXPECT_STREQ(move_to_text(t, c.move, buffer), c.text);
    }
}

// Arguments are alpha, score, beta. Both edges count as bounds: 10 at alpha 10 is an upperbound,
// 11 is exact.
TEST(ReportText, Bounds) {
    EXPECT_STREQ(bound_text(-32767, 29999, 32767), "");
    EXPECT_STREQ(bound_text(-32767, -30000, 32767), "");
    EXPECT_STREQ(bound_text(10, 10, 26), "upperbound");
    EXPECT_STREQ(bound_text(10, 11, 26), "");
    EXPECT_STREQ(bound_text(10, 26, 26), "lowerbound");
}
