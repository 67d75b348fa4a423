// Bytes that no GUI should send: the engine reports what it reports, goes on answering and never breaks.
// Under the sanitizer build any read or write outside an array ends the engine, and the test with it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine_process.hpp"

using zephalin_test::EngineProcess;

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const std::set<std::string> START_MOVES = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
constexpr int SEARCH_TIMEOUT_MS = 60000; // generous: the sanitizer build searches slowly

std::vector<std::string> bad_lines() {
    std::vector<std::string> lines = {
        // Truncated and garbled FENs.
        "position fen",
        "position fen ",
        "position fen rnbqkbnr/pppp",
        "position fen " + START,
        "position fen " + START + " w",
        "position fen " + START + " w KQkq",
        "position fen " + START + " w KQkq -",
        "position fen " + START + "  w  KQkq  -  0  1",
        "position fen ////////////////// w - - 0 1",
        "position fen rnbqkbnrr/pppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRK w KQkq - 0 1",
        "position fen 8/8/8/8/8/8/8/8/8/8/8/K6k/QQQQQQQQ w - - 0 1",
        "position fen 9/0/8/8/8/8/8/K6k w - - 0 1",
        "position fen 88888888/8/8/8/8/8/8/K6k w - - 0 1",
        "position fen xyzXYZ/8/8/8/8/8/8/K6k w - - 0 1",
        "position fen " + START + " x KQkq - 0 1",
        "position fen " + START + " w KQkqX - 0 1",
        "position fen " + START + " w KQkq z9 0 1",
        "position fen " + START + " w KQkq h9 0 1",
        "position fen " + START + " w KQkq a0 0 1",
        "position fen " + START + " w KQkq - -5 1",
        "position fen " + START + " w KQkq - 12345678901234567890 1",
        "position fen " + START + " w KQkq - 0 -1 moves",
        // Positions the validation flags.
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k2k/8/8/8/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1",
        "position fen 4k2P/8/8/8/8/8/8/p3K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNQ w KQkq - 0 1",
        "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K2r w - - 0 1 moves e1e2",
        "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 moves e1e8 g1f1",
        "position fen 4k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8g8",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves a1a2 e2e4",
        "position fen 4k3/8/8/8/8/8/8/8 b - - 0 1 moves e8d7",
        // Move lists: illegal, malformed, short, long, wrong side.
        "position startpos moves e2e5 e7e5 a1a8 e1g1 e2e4",
        "position startpos moves e7e5 e2e4",
        "position startpos moves e2 e4 e2e e2e4e e2e4qq zz99 i9i9 a1a1 0000 \x01\x02 e7e5",
        "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e3 e7e6 e3f4 e6f6 f4e5",
        "position startpos moves " + std::string(5000, 'e'),
        "position startpos moves    e2e4     e7e5    ",
        "position startpos moves",
        "position startpos e2e4",
        "position moves e2e4",
        "position",
        "position ",
        "positio",
        "positionfen 8/8/8/8/8/8/8/K6k w - - 0 1",
        // A pawn pinned to its king, a king walking into check, a promotion with every letter.
        "position fen 4k3/8/8/8/8/8/4P3/4K2r w - - 0 1 moves e2e4",
        "position fen 4k3/8/8/8/8/8/8/4K1r1 w - - 0 1 moves e1f1 e1d1",
        "position fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8x a7a8Q a7b8N a7a8 a7a8q",
        // Bytes of every kind, and a line longer than the input buffer.
        std::string("\xff\xfe position startpos"),
        std::string("debug\x80\x81"),
        std::string("position startpos\0moves e2e4", 28),
        std::string(70000, 'x'),
        "position fen " + std::string(70000, 'K'),
        "position startpos moves " + std::string(300, 'a') + " e2e4",
    };
    // Thousands of moves: knights out and back again.
    std::string shuffle = "position startpos moves";
    for (int i = 0; i < 1500; ++i) shuffle += " g1f3 g8f6 f3g1 f6g8";
    lines.push_back(shuffle);
    return lines;
}

} // namespace

TEST(BadInput, EveryLineIsAnsweredAndStartposIsNormalAfterwards) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    for (const auto &line : bad_lines()) {
        ASSERT_TRUE(engine.send(line)) << line.substr(0, 80);
        auto printed = engine.sync();
        ASSERT_FALSE(engine.timed_out()) << "no readyok after: " << line.substr(0, 80);
        for (const auto &out : printed)
            EXPECT_EQ(out.rfind("error positional: ", 0), 0u) << out << " after: " << line.substr(0, 80);
    }
    engine.send("position startpos");
    EXPECT_TRUE(engine.sync().empty());
    // The normal start position: a search answers with one of its twenty moves.
    engine.send("go depth 3");
    auto lines = engine.read_until("bestmove ", true, SEARCH_TIMEOUT_MS);
    ASSERT_FALSE(engine.timed_out());
    const std::string best = lines.back().substr(9, 4);
    EXPECT_EQ(START_MOVES.count(best), 1u) << lines.back();
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(BadInput, ValidationMessagesOverThePipe) {
    EngineProcess engine;
    engine.send("position fen 4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"error positional: pawn black > 8"});
    engine.send("position fen 8/8/8/8/8/8/8/8 w KQkq - 0 1");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"error positional: king white != 1",
                                                       "error positional: king black != 1",
                                                       "error positional: castle illegale"}));
    engine.send("position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"error positional: white capture re"});
    // A search would start by taking the king: go on a position that failed its checks searches nothing
    // and answers at once with no move.
    engine.send("go depth 1");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"bestmove NULL"});
    engine.send("position startpos");
    EXPECT_TRUE(engine.sync().empty());
}
