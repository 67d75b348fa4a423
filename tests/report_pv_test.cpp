// The principal variation read back from the table of exact results, and the bestmove line.
#include <gtest/gtest.h>

#include <string>

#include "board/types.hpp"
#include "search/trans.hpp"
#include "shell/position.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// Records each move as the exact result of the position before it, as the search would have.
void store_line(const std::vector<Move> &line) {
    for (Move m : line) {
        pv_table_store(t, m, 10, 0);
        play_move(t, m);
    }
    for (size_t i = line.size(); i-- > 0;) take_back_move(t, line[i]);
}

std::string printed(void (*print)()) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

} // namespace

// The search hands the report its best move and depth through the root's globals; the test does the same.
TEST(ReportPv, WalkStopsAtARepetitionAndKeepsTheLastPonderMove) {
    init_engine_tables(t);
    new_game(t);
    const uint64_t root_key = t.board.state->key;
    const Move nf3 = make_move_word(G1, F3), nf6 = make_move_word(G8, F6), ng1 = make_move_word(F3, G1),
               ng8 = make_move_word(F6, G8), e4 = make_move_word(E2, E4);
    // After the fourth move the start position is back: the walk ends with the move that repeats it.
    store_line({nf3, nf6, ng1, ng8, nf3});
    t.ponder_move = 0;
    t.best_move = nf3;
    t.root_depth = 6;
    std::string line = printed([] { print_pv_info(t, 0, -32767, 15, 32767); });
    EXPECT_EQ(line.rfind("info depth 3 seldepth ", 0), 0u) << line;
    EXPECT_NE(line.find(" score cp 15  time 0 nodes "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find(" pv ")), " pv g1f3 g8f6 f3g1 f6g8\n") << line;
    EXPECT_EQ(t.board.state->key, root_key);
    char text[MOVE_TEXT_SIZE];
    EXPECT_STREQ(move_to_text(t, t.ponder_move, text), "g8f6");

    // A best move without a table line keeps the ponder move of the earlier line.
    t.best_move = e4;
    line = printed([] { print_pv_info(t, 0, 10, 10, 26); });
    EXPECT_NE(line.find(" score cp 10 upperbound time "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find(" pv ")), " pv e2e4\n") << line;
    EXPECT_EQ(printed(on_record<print_best_move>), "bestmove e2e4 ponder g8f6\n");
    EXPECT_EQ(t.board.state->key, root_key);

    t.best_move = 0;
    line = printed([] { print_pv_info(t, 0, -32767, -30000, 32767); });
    EXPECT_NE(line.find(" score mate 0  time 0 nodes "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find(" pv ")), " pv NULL\n") << line;
    EXPECT_EQ(printed(on_record<print_best_move>), "bestmove NULL\n");
}

// The ponder move comes from the latest line with two moves, which may belong to another best move: it
// is printed only when it is legal after the best move, and "NULL" stands in for it otherwise.
TEST(ReportPv, PonderMoveOnlyWhenLegalAfterTheBestMove) {
    init_engine_tables(t);
    struct Case {
        const char *position;
        Move best, ponder;
        const char *expected;
    };
    const Case cases[] = {
        // The rook's check leaves the pawn move of the earlier line illegal; so does its capture of the
        // pawn, which leaves nothing on h7 to move.
        {"fen 4k3/7p/8/8/8/8/8/R3K3 w - - 0 1", make_move_word(A1, A8), make_move_word(H7, H6),
         "bestmove a1a8 ponder NULL\n"},
        {"fen 4k3/7p/8/8/8/8/8/4K2R w - - 0 1", make_move_word(H1, H7), make_move_word(H7, H6),
         "bestmove h1h7 ponder NULL\n"},
        // A knight that the best move pins cannot make its move; before the pin it can.
        {"fen 4k3/4n3/8/8/8/8/8/R5K1 w - - 0 1", make_move_word(A1, E1), make_move_word(E7, C6),
         "bestmove a1e1 ponder NULL\n"},
        {"fen 4k3/4n3/8/8/8/8/8/R5K1 w - - 0 1", make_move_word(A1, A2), make_move_word(E7, C6),
         "bestmove a1a2 ponder e7c6\n"},
        {"startpos", make_move_word(E2, E4), make_move_word(E7, E5), "bestmove e2e4 ponder e7e5\n"},
        {"startpos", make_move_word(E2, E4), 0, "bestmove e2e4 ponder NULL\n"},
    };
    for (const auto &c : cases) {
        new_game(t);
        std::string line = std::string("position ") + c.position;
        dispatch_command(t, line.data());
        const uint64_t key = t.board.state->key;
        t.best_move = c.best;
        t.ponder_move = c.ponder;
        EXPECT_EQ(printed(on_record<print_best_move>), c.expected) << c.position;
        EXPECT_EQ(t.board.state->key, key) << c.position;
    }
}
