// The search driver run in-process through the dispatcher: key history, root record, root flags.
#include <gtest/gtest.h>

#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstring>
#include <string>

#include "board/types.hpp"
#include "search/trans.hpp"
#include "shell/root.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// A depth-1 search ends at its first iteration's poll, before any input is read.
std::string dispatch(const std::string &text) {
    std::string line = text;
    testing::internal::CaptureStdout();
    dispatch_command(t, line.data());
    return testing::internal::GetCapturedStdout();
}

// The start position comes back after four knight moves, and a fifth move follows.
constexpr const char *kKnightDance = "position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3";

// The final report of a search's output up to its time field: the reports differ only in their times.
std::string final_report(const std::string &out) {
    const std::size_t end = out.rfind("\nbestmove");
    const std::size_t begin = out.rfind("info depth", end);
    std::string line = out.substr(begin, end - begin);
    return line.substr(0, line.find(" time "));
}

// Standard input as an open pipe with nothing in it, so that a long search's input poll finds no command
// (and no end of input) whatever the test runner's own input is.
class QuietInput {
  public:
    QuietInput() {
        saved_ = dup(0);
#ifdef _WIN32
        if (_pipe(fds_, 4096, _O_BINARY) == 0) dup2(fds_[0], 0); // a Windows pipe, which can be peeked at
#else
        if (pipe(fds_) == 0) dup2(fds_[0], 0);
#endif
    }
    ~QuietInput() {
        dup2(saved_, 0);
        close(saved_);
        close(fds_[0]);
        close(fds_[1]);
    }

  private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
};

} // namespace

// In analysis only positions already repeated in the game stay in the key history; with a clock all do.
TEST(SearchDriver, AnalysisKeepsOnlyRepeatedPositions) {
    init_engine_tables(t);
    new_game(t);
    dispatch(kKnightDance);
    uint64_t game_keys[6];
    for (int i = 0; i <= 5; ++i) game_keys[i] = t.board.state_stack[i].key;
    ASSERT_EQ(game_keys[0], game_keys[4]);

    std::string out = dispatch("go depth 1");
    ASSERT_NE(out.find("bestmove "), std::string::npos) << out;
    EXPECT_EQ(t.board.key_history[0], game_keys[0]);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(t.board.key_history[i], 0u) << i;
    EXPECT_EQ(t.board.key_history[5], game_keys[5]);
    EXPECT_EQ(t.board.state, &t.board.state_stack[1]);
    EXPECT_EQ(t.board.state->key, game_keys[5]);
    EXPECT_EQ(t.board.state->move, 0);

    dispatch(kKnightDance);
    dispatch("go depth 1 wtime 60000 btime 60000");
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(t.board.key_history[i], game_keys[i]) << i;
    // In a game the root record carries the last move played.
    EXPECT_EQ(t.board.state->move, make_move_word(G1, F3));
}

// With one legal move the first iteration marks the move as easy; the search's depth is kept for the next.
TEST(SearchDriver, SingleLegalMoveIsEasy) {
    init_engine_tables(t);
    new_game(t);
    dispatch("position fen k5r1/8/8/8/8/1P5p/7P/7K w - - 0 1");
    std::string out = dispatch("go depth 1");
    EXPECT_NE(out.find("bestmove b3b4 ponder "), std::string::npos) << out;
    EXPECT_TRUE(t.easy_move);
    EXPECT_EQ(t.root_move_count, 1);
    EXPECT_EQ(t.last_search_depth, 2);
}

// The easy move comes from the table; a move the table holds for the root key that is valid-looking but
// illegal (a pinned bishop leaving the line) must never be played, however good its stored score.
TEST(SearchDriver, EasyMoveFromTheTableMustBeLegal) {
    QuietInput quiet;
    init_engine_tables(t);
    new_game(t);
    dispatch("position fen 4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1");
    // A first search deep enough to allow an easy move in the next one.
    dispatch("go depth 9 wtime 60000 btime 60000");
    ASSERT_GE(t.last_search_depth, 18);
    dispatch("position fen 4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1");
    trans_store_exact(t, make_move_word(E2, D3), 40, 20000);
    std::string out = dispatch("go depth 9 wtime 60000 btime 60000");
    EXPECT_EQ(out.find("bestmove e2d3"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
}

// The table is emptied at a new game only when something was stored since it was last emptied; whatever
// a search wrote, with a store or a probe, is gone after the next new game, and the same search follows.
TEST(SearchDriver, NewGameAfterASearchFindsAnEmptyTable) {
    QuietInput quiet;
    init_engine_tables(t);
    new_game(t);
    dispatch("position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5");
    const std::string first = dispatch("go depth 7");
    new_game(t);
    static const TransEntry empty{};
    for (uint64_t i = 0; i < trans_entry_count; ++i)
        ASSERT_EQ(std::memcmp(&trans_table[i], &empty, sizeof empty), 0) << i;
    new_game(t); // nothing to clear this time
    dispatch("position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5");
    const std::string second = dispatch("go depth 7");
    EXPECT_EQ(final_report(first), final_report(second));
}

// The Clear Hash button forgets the searches as a new game does, but keeps the position: the same search
// again counts the nodes it counted after the new game, not those of a search over a filled table.
TEST(SearchDriver, ClearHashSearchesAsAfterANewGame) {
    QuietInput quiet;
    init_engine_tables(t);
    new_game(t);
    dispatch("position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5");
    const std::string fresh = final_report(dispatch("go depth 7"));
    const std::string warm = final_report(dispatch("go depth 7"));
    ASSERT_NE(fresh, warm) << "a filled table no longer changes the search; the test shows nothing";
    EXPECT_EQ(dispatch("setoption name Clear Hash"), "");
    EXPECT_EQ(final_report(dispatch("go depth 7")), fresh);
    // With a value, which a button does not have, it is pressed all the same.
    dispatch("go depth 7");
    dispatch("setoption name Clear Hash value true");
    EXPECT_EQ(final_report(dispatch("go depth 7")), fresh);
}
