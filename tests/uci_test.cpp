// The dispatcher's handling of lines that reach the position command and the new-game reset.
#include <gtest/gtest.h>

#include <string>

#include "board/make_move.hpp"
#include "board/types.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

std::string dispatch(const std::string &text) {
    std::string line = text;
    testing::internal::CaptureStdout();
    dispatch_command(t, line.data());
    return testing::internal::GetCapturedStdout();
}

int plies() { return static_cast<int>(t.board.state - t.board.state_stack); }

} // namespace

TEST(Dispatch, PositionLines) {
    init_engine_tables(t);
    new_game(t);
    const uint64_t start_key = t.board.state->key;
    struct Case {
        const char *line;
        int plies;
    };
    const Case cases[] = {
        {"position startpos moves e2e4", 1},
        {"position", 1},  // no text after the word: the position stays
        {"position ", 1}, // an empty text: the same
        {"position moves e7e5", 2},
        {"positionXstartpos", 0}, // the text starts at the tenth character, whatever the ninth is
        {"position startpos moves e2e4 e7e5 g1f3", 3},
        {"position  startpos", 3}, // the first word is empty: neither startpos nor fen
        {"Position startpos", 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dispatch(c.line), "") << c.line;
        EXPECT_EQ(plies(), c.plies) << c.line;
    }
    EXPECT_EQ(dispatch("ucinewgame"), "");
    EXPECT_EQ(plies(), 0);
    EXPECT_EQ(t.board.state->key, start_key);
    EXPECT_TRUE(new_game_pending);
}

// The node counts of a search last until the next position command, which starts them afresh.
TEST(Dispatch, PositionZeroesTheNodeCounts) {
    init_engine_tables(t);
    new_game(t);
    dispatch("position startpos");
    testing::internal::CaptureStdout();
    std::string go = "go depth 1"; // ends at its first poll, before any input is read
    dispatch_command(t, go.data());
    testing::internal::GetCapturedStdout();
    ASSERT_GT(t.white_move_count + t.black_move_count, 0u);
    dispatch("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(t.white_move_count + t.black_move_count + t.null_move_count, 0u);
}
