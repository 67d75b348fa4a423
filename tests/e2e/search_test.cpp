// Searches of the built engine over pipes: the report lines, stopping, the commands that act during a
// search, pondering, and short games in which every answer must be a legal move.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

#include "search_report.hpp"

using namespace zephalin_test;

TEST(Search, GoDepthReportsAndAnswersWithALegalMove) {
    EngineProcess engine;
    start(engine);
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go depth 5");
    auto lines = read_search(engine);
    ASSERT_GE(lines.size(), 2u);
    int pv_lines = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (is_pv_line(line))
            ++pv_lines;
        else
            EXPECT_TRUE(is_other_info_line(line)) << line;
    }
    // The final report is always printed, with an exact score (two spaces before "time").
    EXPECT_GE(pv_lines, 1);
    const std::string &last_report = lines[lines.size() - 2];
    EXPECT_TRUE(is_pv_line(last_report)) << last_report;
    EXPECT_EQ(last_report.rfind("info depth 5 ", 0), 0u) << last_report;
    EXPECT_NE(last_report.find("  time "), std::string::npos) << last_report;
    std::string best = best_move_text(lines);
    EXPECT_TRUE(is_legal("startpos moves e2e4 e7e5", best)) << last(lines);
    // Exactly one bestmove: nothing more before the next answer.
    EXPECT_TRUE(engine.sync().empty());
}

TEST(Search, NoLegalMoveAnswersNull) {
    struct Case {
        const char *position;
        const char *score;
    };
    const Case cases[] = {
        {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "mate 0"}, // checkmate
        {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0"},                                  // stalemate
    };
    EngineProcess engine;
    start(engine);
    for (const auto &c : cases) {
        engine.send(std::string("position ") + c.position);
        engine.send("go depth 4");
        auto lines = read_search(engine);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "bestmove NULL");
        const std::string &report = lines[lines.size() - 2];
        EXPECT_TRUE(is_pv_line(report)) << report;
        EXPECT_NE(report.find(std::string("score ") + c.score + "  time"), std::string::npos) << report;
        EXPECT_EQ(report.substr(report.size() - 7), "pv NULL") << report;
    }
}

TEST(Search, CommandsDuringAnInfiniteSearch) {
    EngineProcess engine;
    start(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    // isready is answered while the search goes on; position, go, setoption and uci are dropped.
    engine.send("position startpos moves e2e4");
    engine.send("setoption name Hash value 4");
    engine.send("go depth 1");
    engine.send("uci");
    auto before = engine.sync();
    ASSERT_FALSE(engine.timed_out());
    for (const auto &line : before) {
        EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
        EXPECT_NE(line, "uciok");
    }
    engine.send("stop");
    auto lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
    // The dropped position was not applied: a White move is still the answer.
    engine.send("go depth 2");
    lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
    EXPECT_TRUE(engine.sync().empty());
}

TEST(Search, UcinewgameEndsTheSearchButDoesNotReset) {
    EngineProcess engine;
    start(engine);
    engine.send("position startpos moves d2d4");
    engine.send("go infinite");
    engine.sync();
    engine.send("ucinewgame");
    auto lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos moves d2d4", best_move_text(lines))) << last(lines);
    // The game was not reset: Black is still to move.
    engine.send("go depth 2");
    lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos moves d2d4", best_move_text(lines))) << last(lines);
}

TEST(Search, QuitOrEndOfInputDuringASearchEndsAtOnce) {
    for (bool close_input : {false, true}) {
        EngineProcess engine;
        start(engine);
        engine.send("position startpos");
        engine.send("go infinite");
        engine.sync();
        if (close_input)
            engine.close_input();
        else
            engine.send("quit");
        EXPECT_EQ(engine.wait_exit(SEARCH_TIMEOUT_MS), 0);
        for (auto line = engine.read_line(); line; line = engine.read_line())
            EXPECT_EQ(line->rfind("bestmove", 0), std::string::npos) << *line;
    }
}

TEST(Search, ShortClockAnswersAtTheFirstPoll) {
    EngineProcess engine;
    start(engine);
    engine.send("position startpos");
    engine.send("go wtime 1500 btime 90000");
    auto lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
}

// A ponder search does not stop on its clock; ponderhit then acts by the Move on Ponderhit setting.
TEST(Search, PonderhitUnderEachMode) {
    for (const char *mode : {"Always", "Sometimes", "Never"}) {
        EngineProcess engine;
        start(engine);
        engine.send("setoption name Ponder value true");
        engine.send(std::string("setoption name Move on Ponderhit value ") + mode);
        engine.send("position startpos moves e2e4");
        // About 0.54 s of hard limit: long past when the ponderhit comes.
        engine.send("go ponder wtime 5000 btime 5000");
        zephalin_test::pause_ms(800);
        for (const auto &line : engine.sync())
            EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << mode;
        engine.send("ponderhit");
        auto lines = read_search(engine);
        EXPECT_TRUE(is_legal("startpos moves e2e4", best_move_text(lines))) << mode << ": " << last(lines);
        EXPECT_TRUE(engine.sync().empty()) << mode;
    }
}

// Short games at fast clocks: every answer is a legal move of the position it was given.
TEST(Search, SelfPlayGamesGiveLegalMoves) {
    // Hard limits of about 0.2 s and 0.46 s.
    const char *clocks[] = {"wtime 3000 btime 3000 winc 50 binc 50", "wtime 1000 btime 1000 movestogo 5"};
    constexpr int MAX_PLIES = 20;
    for (const char *clock : clocks) {
        EngineProcess engine;
        start(engine);
        engine.send("ucinewgame");
        std::string position = "startpos moves";
        for (int ply = 0; ply < MAX_PLIES; ++ply) {
            engine.send("position " + position);
            engine.send(std::string("go ") + clock);
            auto lines = read_search(engine);
            ASSERT_FALSE(lines.empty());
            if (lines.back() == "bestmove NULL") {
                EXPECT_TRUE(legal_moves(position).empty()) << position;
                break;
            }
            std::string best = best_move_text(lines);
            ASSERT_TRUE(is_legal(position, best)) << position << ": " << last(lines);
            position += " " + best;
        }
    }
}

// Before any uci: the first principal-variation line after 200 ms carries the load figure, before its
// moves; no later line does.
TEST(Search, LoadFigureOnceAfter200ms) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("position startpos");
    engine.send("go movetime 400");
    auto lines = read_search(engine);
    int with_load = 0;
    for (const auto &line : lines)
        if (is_pv_line(line) && line.find(" cpuload ") != std::string::npos) {
            ++with_load;
            EXPECT_LT(line.find(" cpuload "), line.find(" pv ")) << line;
        }
    EXPECT_EQ(with_load, 1);
    EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
}

// After a queen trade with check the recapture is the only move: with a clock it is played at once from
// the table, without iterations; not in analysis, and not in the first search of a game.
TEST(Search, EasyMoveFromTheTable) {
    if (search_threads() > 1) GTEST_SKIP() << "the set-up needs the one-thread search's choice of the trade";
    const std::string trade = "startpos moves e2e4 d7d5 e4d5 d8d5 d2d4 e7e5 d4e5";
    auto iteration_lines = [](const std::vector<std::string> &lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
            return words(line).size() == 3 && line.rfind("info depth ", 0) == 0;
        });
    };
    struct Case {
        const char *second_go;
        bool new_game_between;
        bool easy;
    };
    const Case cases[] = {
        {"go wtime 60000 btime 60000", false, true},
        {"go depth 6", false, false},
        {"go wtime 60000 btime 60000", true, false},
    };
    for (const auto &c : cases) {
        EngineProcess engine;
        start(engine);
        engine.send("position " + trade);
        engine.send("go depth 11");
        auto lines = read_search(engine);
        // The test needs the trade in the principal variation, so that its recapture is in the table.
        ASSERT_EQ(best_move_text(lines), "d5d1") << "the search no longer trades queens: " << last(lines);
        if (c.new_game_between) engine.send("ucinewgame");
        engine.send("position " + trade + " d5d1");
        engine.send(c.second_go);
        lines = read_search(engine);
        EXPECT_EQ(best_move_text(lines), "e1d1") << last(lines);
        EXPECT_EQ(iteration_lines(lines) == 0, c.easy)
            << c.second_go << (c.new_game_between ? " after ucinewgame" : "");
    }
}

// A long game over the pipe: 13601 plies (a line of some 68 KB, more than any legal game claimed under the
// fifty-move rule), and the answer is a move of the position after its last move, with Black to move.
TEST(Search, LongGameIsAnsweredAfterItsLastMove) {
    EngineProcess engine;
    start(engine);
    std::string line = "position startpos moves";
    for (int i = 0; i < 3400; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    engine.send(line + " e2e4");
    engine.send("go wtime 5000 btime 5000");
    auto lines = read_search(engine);
    EXPECT_TRUE(is_legal("startpos moves e2e4", best_move_text(lines))) << last(lines);
}

// Threads changed between searches, many times, with new games between them: every search answers with a
// legal move, and once it has answered the engine has as many threads as were asked for, the helpers
// waiting for the next search (Linux: its task list).
TEST(Threads, ChangesBetweenSearchesManyTimes) {
    EngineProcess engine;
    start(engine);
    const std::string position = "startpos moves e2e4 c7c5 g1f3 d7d6";
    for (int round = 0; round < 24; ++round) {
        const int threads = 1 + round % 8;
        engine.send("setoption name Threads value " + std::to_string(threads));
        if (round % 3 == 0) engine.send("ucinewgame");
        engine.send("position " + position);
        engine.send(round % 2 ? "go depth 6" : "go movetime 100");
        auto lines = read_search(engine);
        ASSERT_TRUE(is_legal(position, best_move_text(lines))) << threads << " threads: " << last(lines);
#ifdef __linux__
        if (!std::getenv("ZEPHALIN_E2E_ENGINE")) {
            const std::string tasks = "/proc/" + std::to_string(engine.pid()) + "/task";
            const auto count = std::distance(std::filesystem::directory_iterator(tasks),
                                             std::filesystem::directory_iterator());
            EXPECT_EQ(count, threads) << threads << " threads asked for";
        }
#endif
    }
    EXPECT_TRUE(engine.sync().empty());
}

// The move played may be a helper's, from an iteration deeper than the main thread finished: the final
// report is then that move's line, so at any thread count the final line's first move is the bestmove, its
// second the ponder move, and its depth is at least that of every line before it (and no more than a depth
// limit asks for).
TEST(Threads, FinalLineGivesTheMovePlayed) {
    const char *positions[] = {
        "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
        "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
        "fen 2r3k1/pp3ppp/4p3/3pP3/3P1P2/2R5/PP4PP/6K1 b - - 0 25",
        "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    EngineProcess engine;
    start(engine);
    engine.send("setoption name Threads value " + std::to_string(std::max(search_threads(), 4)));
    for (const char *position : positions) {
        for (const char *go : {"go wtime 4000 btime 4000 winc 40 binc 40", "go movetime 300", "go depth 9"}) {
            engine.send(std::string("position ") + position);
            engine.send(go);
            auto lines = read_search(engine);
            ASSERT_GE(lines.size(), 2u) << position;
            const auto final_line = words(lines[lines.size() - 2]);
            ASSERT_TRUE(is_pv_line(lines[lines.size() - 2])) << lines[lines.size() - 2];
            const auto answer = words(lines.back());
            ASSERT_EQ(answer.size(), 4u) << lines.back();
            const auto pv_at = std::find(final_line.begin(), final_line.end(), "pv") - final_line.begin();
            EXPECT_EQ(final_line[pv_at + 1], answer[1]) << position << ", " << go << ": " << lines.back();
            if (final_line.size() > static_cast<size_t>(pv_at + 2)) {
                EXPECT_EQ(final_line[pv_at + 2], answer[3]) << position << ", " << go << ": " << lines.back();
            }
            const int depth = std::stoi(final_line[2]);
            for (size_t i = 0; i + 2 < lines.size(); ++i) {
                if (is_pv_line(lines[i])) {
                    EXPECT_GE(depth, std::stoi(words(lines[i])[2])) << lines[i];
                }
            }
            if (std::string(go) == "go depth 9") {
                EXPECT_EQ(depth, 9) << lines[lines.size() - 2];
            }
            EXPECT_TRUE(is_legal(position, answer[1])) << position << ": " << lines.back();
        }
    }
    EXPECT_TRUE(engine.sync().empty());
}

// At several threads, positions with mates, stalemates, a single legal move and checks are answered with
// the one right or a legal move, under a depth and under a clock.
TEST(Threads, LegalAnswersOnSpecialPositions) {
    struct Case {
        const char *position, *best;
    };
    const Case cases[] = {
        {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"}, // mate in one
        {"fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "NULL"},     // mated
        {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "NULL"},        // stalemated
        {"fen k7/8/8/8/8/8/1r6/K7 w - - 0 1", "a1b2"},         // one legal move
        {"fen 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2"},       // in check: take the queen
        {"fen r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "f3f7"}, // mate in one
        {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", nullptr},
    };
    EngineProcess engine;
    start(engine);
    engine.send("setoption name Threads value " + std::to_string(std::max(search_threads(), 4)));
    for (const auto &c : cases) {
        for (const char *go : {"go depth 8", "go wtime 2000 btime 2000 winc 50 binc 50"}) {
            engine.send(std::string("position ") + c.position);
            engine.send(go);
            auto lines = read_search(engine);
            const std::string answer = lines.empty() ? "" : lines.back();
            if (c.best && std::string(c.best) == "NULL") {
                EXPECT_EQ(answer, "bestmove NULL") << c.position;
            } else if (c.best) {
                EXPECT_EQ(best_move_text(lines), c.best) << c.position << ", " << go << ": " << answer;
            } else {
                EXPECT_TRUE(is_legal(c.position, best_move_text(lines))) << c.position << ": " << answer;
            }
        }
    }
}
