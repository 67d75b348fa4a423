// The command loop of the built engine, driven over pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.hpp"

using zephalin_test::engine_path;
using zephalin_test::engine_variant;
using zephalin_test::EngineProcess;

TEST(CommandLoop, BannerIsFiveLinesEndingEmpty) {
    EngineProcess engine(engine_path(), false);
    auto banner = engine.read_until("");
    ASSERT_FALSE(engine.timed_out());
    ASSERT_EQ(banner.size(), 5u);
    EXPECT_EQ(banner[0], "Zephalin 1.0 " + engine_variant());
    // "Mmm dd yyyy hh:mm:ss"
    ASSERT_EQ(banner[1].size(), 20u) << banner[1];
    EXPECT_NE(banner[1][4], ' ');
    EXPECT_EQ(banner[1][11], ' ');
    EXPECT_EQ(banner[1][14], ':');
    EXPECT_EQ(banner[1][17], ':');
    // The credit line carries the licence's short notice.
    EXPECT_EQ(banner[3].rfind("Copyright (C) ", 0), 0u) << banner[3];
    EXPECT_NE(banner[3].find("GNU GPL 3 or later"), std::string::npos) << banner[3];
    EXPECT_TRUE(banner[4].empty());
}

TEST(CommandLoop, UciAnswerLineByLine) {
    EngineProcess engine;
    engine.send("uci");
    auto lines = engine.read_until("uciok");
    ASSERT_FALSE(engine.timed_out());
    const std::vector<std::string> options = {
        "option name Hash type spin default 128 min 4 max 16384",
        "option name Ponder type check default false",
        "option name Move on Ponderhit type combo var Never var Sometimes var Always default Sometimes",
        "option name Blitz Time Factor type spin default 22 min 1 max 50",
        // The 32-bit programs have the address space for fewer threads.
        std::string("option name Threads type spin default 1 min 1 max ") +
            (engine_variant().rfind("w32", 0) == 0 ? "64" : "256"),
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name Move Overhead type spin default 0 min 0 max 5000",
        "option name Clear Hash type button",
        "option name UCI_Chess960 type check default false",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1500 min 800 max 2360",
        "option name UCI_ShowWDL type check default false",
        "option name Skill Level type spin default 20 min 0 max 20",
        "option name Debug Log File type string default <empty>",
        "uciok",
    };
    ASSERT_EQ(lines.size(), 6u + options.size());
    EXPECT_EQ(lines[0], "id name Zephalin 1.0 " + engine_variant());
    EXPECT_EQ(lines[1].rfind("id author ", 0), 0u) << lines[1];
    for (int i = 2; i < 6; ++i) EXPECT_EQ(lines[i].rfind("id ", 0), 0u) << lines[i];
    for (size_t i = 0; i < options.size(); ++i) EXPECT_EQ(lines[6 + i], options[i]);
    EXPECT_TRUE(engine.sync().empty());
}

TEST(CommandLoop, LinesThatMatchNoCommandAreSilent) {
    EngineProcess engine;
    const char *lines[] = {"uci ",
                           " uci",
                           "UCI",
                           "isready ",
                           "debug on",
                           "quitx",
                           "stop",
                           "ponderhit",
                           "ucinewgame",
                           "",
                           "setoption name Hash value 64",
                           "setoption name Ponder value true",
                           "register later",
                           "xyzzy"};
    for (const char *line : lines) {
        engine.send(line);
        EXPECT_TRUE(engine.sync().empty()) << '"' << line << '"';
        ASSERT_FALSE(engine.timed_out()) << '"' << line << '"';
    }
}

TEST(CommandLoop, QuitAndEndOfInputExitWithStatusZero) {
    {
        EngineProcess engine;
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
    {
        EngineProcess engine;
        engine.send("isready");
        EXPECT_EQ(engine.read_line(), "readyok");
        engine.close_input();
        EXPECT_EQ(engine.wait_exit(), 0);
    }
    {
        // A last line without a line feed, ended by the end of input, is still a whole command: this
        // one answers before the engine ends.
        EngineProcess engine;
        engine.send_raw("isready");
        engine.close_input();
        EXPECT_EQ(engine.read_line(), "readyok");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

// A GUI on Windows ends its lines with CR LF: each is the same command as without the CR, also when it
// reaches the engine during a search.
TEST(CommandLoop, CrLfLinesAreTheSameCommands) {
    EngineProcess engine;
    engine.send_raw("isready\r\n");
    EXPECT_EQ(engine.read_line(), "readyok");
    engine.send_raw("uci\r\n");
    auto lines = engine.read_until("uciok");
    ASSERT_FALSE(engine.timed_out());
    EXPECT_EQ(lines.front(), "id name Zephalin 1.0 " + engine_variant());
    // The moves word and the last move keep their meaning: Black is to move after e2e4.
    engine.send_raw("position startpos moves e2e4\r\n");
    engine.send_raw("go infinite\r\n");
    engine.send_raw("isready\r\n");
    EXPECT_EQ(engine.read_until("readyok").back(), "readyok");
    engine.send_raw("stop\r\n");
    lines = engine.read_until("bestmove ", true);
    ASSERT_FALSE(engine.timed_out());
    const std::string best = lines.back().substr(9, 4);
    EXPECT_TRUE(best[1] == '7' || best[1] == '8') << lines.back(); // a Black piece moves
    engine.send_raw("quit\r\n");
    EXPECT_EQ(engine.wait_exit(), 0);
}
