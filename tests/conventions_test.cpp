#include <gtest/gtest.h>

#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "search/conventions.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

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

namespace {

struct SearchPositions : ::testing::Test {
    void SetUp() override { init_engine_tables(t); }
};

void play(const char *text) { play_move(t, move_from_text(t, text)); }

void play_line(const char *line) {
    char word[5] = {};
    for (const char *p = line; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        for (int i = 0; i < 4; ++i) word[i] = p[i];
        play(word);
        p += 4;
    }
}

} // namespace

TEST_F(SearchPositions, RepetitionOfTheSameSideToMove) {
    struct Case {
        const char *fen;
        const char *moves;
        bool repeated;
    };
    static const Case cases[] = {
        // The set-up position itself enters the key list when a search starts; these lines repeat
        // positions reached by a move.
        {START_FEN, "b1c3 g8f6 g1f3 f6g8 f3g1", true}, // four half moves back
        {START_FEN, "b1c3 g8f6 g1f3 f6g8", false},     // the other side to move
        {START_FEN, "b1c3 g8h6 c3b5 h6g4", false},
        {START_FEN, "e2e4 g8f6 g1f3 b8c6 f3g1 f6g8 b1c3 c6b8 c3b1", true}, // eight half moves back
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1h2 e8d8 h2h1 d8e8 h1h2", true},
    };
    for (const Case &c : cases) {
        set_position_from_fen(t, c.fen);
        play_line(c.moves);
        EXPECT_EQ(repetition(t), c.repeated) << c.moves;
    }
}

TEST_F(SearchPositions, FiftyMoveCountAbove99IsADraw) {
    set_position_from_fen(t, "4k3/8/8/8/8/8/8/4K2R w - - 99 80");
    EXPECT_FALSE(fifty_move_draw(t));
    play("h1h2");
    EXPECT_TRUE(fifty_move_draw(t));
}

TEST_F(SearchPositions, NullMovePassesAndIsTakenBack) {
    // Black has just double-stepped next to a White pawn: there is an en passant square to drop.
    set_position_from_fen(t, "4k3/8/8/3pP3/8/8/8/R3K3 w - d6 0 2");
    PlyState &parent = *t.board.state;
    parent.eval = 40;
    parent.flags = FLAG_WHITE_PIECES | FLAG_BLACK_PIECES | FLAG_KBNK;
    (t.board.state + 1)->white_checkers = bit_of(E1); // left by an earlier visit of the slot
    const PlyState before = parent;
    const int top = t.board.key_history_top;
    const uint64_t nulls = t.null_move_count;
    ASSERT_EQ(parent.ep_square, D6);

    null_move_make(t);
    const PlyState &child = *t.board.state;
    EXPECT_EQ(&child, &parent + 1);
    EXPECT_EQ(t.board.white_to_move, 0);
    EXPECT_EQ(child.key, before.key ^ side_key ^ en_passant_keys[D6 & 7]);
    EXPECT_EQ(child.ep_square, 0);
    EXPECT_EQ(child.reversible, before.reversible + 1);
    EXPECT_EQ(child.flags, FLAG_KBNK); // no null move follows, for either side
    EXPECT_FALSE(side_has_piece<Black>(t));
    EXPECT_EQ(child.eval, -45);
    EXPECT_EQ(child.move, 0);
    EXPECT_EQ(child.white_checkers, 0u);
    EXPECT_EQ(child.black_checkers, 0u);
    EXPECT_EQ(child.pawn_key, before.pawn_key);
    EXPECT_EQ(t.board.key_history_top, top + 1);
    EXPECT_EQ(t.board.key_history[top + 1], child.key);
    EXPECT_EQ(t.null_move_count, nulls + 1);

    null_move_undo(t);
    EXPECT_EQ(t.board.state, &parent);
    EXPECT_EQ(t.board.white_to_move, 1);
    EXPECT_EQ(t.board.key_history_top, top);
    EXPECT_EQ(parent.flags, before.flags);
    EXPECT_EQ(parent.key, before.key);
}

TEST_F(SearchPositions, MoveBackRule) {
    set_position_from_fen(t, START_FEN);
    play_line("g1f3 g8f6");
    const Move back = move_from_text(t, "f3g1");
    EXPECT_TRUE(move_back(t, back, 1));
    EXPECT_FALSE(move_back(t, back, 0));                      // the bound must be at least 1
    EXPECT_FALSE(move_back(t, move_from_text(t, "f3e5"), 1)); // another square
    set_position_from_fen(t, START_FEN);
    play_line("g1f3 e7e5"); // the clock was reset: no rule
    EXPECT_FALSE(move_back(t, back, 1));
    set_position_from_fen(t, "4k3/8/8/8/8/8/6p1/4K2R w - - 0 1");
    play_line("h1h3 e8d8");
    EXPECT_TRUE(move_back(t, move_from_text(t, "h3h1"), 5));
    set_position_from_fen(t, "4k3/8/8/8/8/6n1/8/4K2R w - - 0 1");
    play_line("h1h2 g3h1");
    EXPECT_FALSE(move_back(t, move_from_text(t, "h2h1"), 5)); // going back would capture
}

TEST_F(SearchPositions, KillerUpdateShiftsOnlyANewMove) {
    set_position_from_fen(t, START_FEN);
    t.board.state->killer1 = t.board.state->killer2 = 0;
    killer_update(t, 0x0123);
    killer_update(t, 0x0456 | 0x12340000); // ordering bits are not part of a killer
    EXPECT_EQ(t.board.state->killer1, 0x0456);
    EXPECT_EQ(t.board.state->killer2, 0x0123);
    killer_update(t, 0x0456);
    EXPECT_EQ(t.board.state->killer2, 0x0123);
}
