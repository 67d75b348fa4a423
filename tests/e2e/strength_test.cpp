// A limited strength over pipes: its answers under each limit a GUI sends, a won game still won at the
// lowest level, varied choices, and mates in one seen at the levels of club players and above.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "search_report.hpp"

using namespace zephalin_test;

namespace {

void limit_strength(EngineProcess &engine, int elo) {
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value " + std::to_string(elo));
}

// The first move of the principal variation of a report line, or "".
std::string first_pv_move(const std::string &line) {
    auto w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "pv") return w[i + 1];
    return "";
}

// The side to move of the position has no legal move and is in check.
bool side_to_move_mated(const std::string &position) {
    if (!legal_moves(position).empty()) return false;
    const auto &b = zephalin::main_thread().board;
    return b.white_to_move ? (b.state->black_attacks & zephalin::bit_of(b.white_king_square)) != 0
                           : (b.state->white_attacks & zephalin::bit_of(b.black_king_square)) != 0;
}

} // namespace

// Every level answers a legal move under each limit, and its last report is the line of the move it plays
// (with MultiPV 2 as well: the lines are printed, then the played one), whatever the thread count.
TEST(Strength, LegalAnswersUnderEveryLimit) {
    const char *position = "fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";
    const char *limits[] = {"go wtime 10000 btime 10000 winc 100 binc 100",
                            "go wtime 1000 btime 1000 movestogo 3", "go depth 3", "go nodes 300",
                            "go movetime 100", "go",
                            // A clock under 2 s, which stops the search at its first poll, and a node
                            // limit that brings that poll forward into the building of the root list.
                            "go wtime 1500 btime 1500", "go nodes 20 wtime 1000 btime 1000"};
    EngineProcess engine;
    start(engine);
    for (int elo : {800, 1500, 2200}) {
        limit_strength(engine, elo);
        for (int lines : {1, 2}) {
            engine.send("setoption name MultiPV value " + std::to_string(lines));
            for (const char *go : limits) {
                engine.send("ucinewgame");
                engine.send(std::string("position ") + position);
                engine.send(go);
                auto answer = read_search(engine);
                ASSERT_GE(answer.size(), 2u) << go;
                const std::string best = best_move_text(answer);
                EXPECT_TRUE(is_legal(position, best)) << elo << " " << go << ": " << last(answer);
                const std::string &report = answer[answer.size() - 2];
                EXPECT_TRUE(is_pv_line(report)) << report;
                EXPECT_EQ(first_pv_move(report), best) << elo << " " << go;
                EXPECT_EQ(report.find(" multipv ") != std::string::npos, lines > 1) << report;
            }
        }
    }
}

// A ponder search that has spent its level's nodes waits for ponderhit (or stop) before it answers, and
// go infinite for stop.
TEST(Strength, PonderAndInfiniteWaitForTheGui) {
    EngineProcess engine;
    start(engine);
    engine.send("setoption name Ponder value true");
    limit_strength(engine, 1200);
    for (const char *end : {"ponderhit", "stop"}) {
        engine.send("position startpos moves e2e4");
        engine.send(std::string("go ") +
                    (std::string(end) == "stop" ? "infinite" : "ponder wtime 5000 btime 5000"));
        pause_ms(500);
        engine.send("isready");
        auto early = engine.read_until("readyok");
        for (const auto &line : early) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << end;
        engine.send(end);
        auto lines = read_search(engine);
        EXPECT_TRUE(is_legal("startpos moves e2e4", best_move_text(lines))) << end << ": " << last(lines);
    }
}

// A queen and pawns up, the lowest level mates a mover that plays its legal moves at random. Its shallow
// search may overlook a stalemate, as a beginner does: three games in four must end in mate, none lost.
// The clock is short, so that the level's wait for the time a full search would take stays short too.
TEST(Strength, LowestLevelWinsAQueenUp) {
    constexpr int MAX_MOVES = 150;
    EngineProcess engine;
    start(engine);
    limit_strength(engine, 0); // below the range: the lowest level
    std::mt19937 random(26);
    int mates = 0;
    std::string games;
    for (int round = 0; round < 2; ++round) {
        for (const char *fen : {"4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1",
                                "3qk3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 1"}) {
            engine.send("ucinewgame");
            std::string game = std::string("fen ") + fen + " moves";
            for (int move = 0; move < MAX_MOVES; ++move) {
                engine.send("position " + game);
                engine.send("go wtime 3000 btime 3000");
                auto lines = read_search(engine);
                const std::string best = best_move_text(lines);
                ASSERT_TRUE(is_legal(game, best)) << game << ": " << last(lines);
                game += " " + best;
                auto replies = legal_moves(game);
                if (replies.empty()) {
                    mates += side_to_move_mated(game);
                    break;
                }
                game += " " + replies[random() % replies.size()];
                ASSERT_FALSE(side_to_move_mated(game)) << "lost: " << game;
            }
            games += game + "\n";
        }
    }
    EXPECT_GE(mates, 3) << games;
}

// At a low level the same position after each new game is not answered the same way every time (on a short
// clock, which the level's budget does not reach, so that its waits stay short).
TEST(Strength, NewGamesVaryTheChoice) {
    EngineProcess engine;
    start(engine);
    limit_strength(engine, 900);
    std::set<std::string> answers;
    for (int game = 0; game < 12; ++game) {
        engine.send("ucinewgame");
        engine.send("position startpos moves e2e4 e7e5");
        engine.send("go wtime 3000 btime 3000");
        answers.insert(best_move_text(read_search(engine)));
    }
    EXPECT_GE(answers.size(), 2u);
}

// Every level above 1800 plays a mate in one, for either side.
TEST(Strength, MateInOneAboveEighteenHundred) {
    struct Case {
        const char *position, *mate;
    };
    const Case cases[] = {
        {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
        {"fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},
        {"fen 3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "d8d1"},
    };
    EngineProcess engine;
    start(engine);
    for (int elo = 1850; elo <= 2450; elo += 100) {
        limit_strength(engine, elo);
        for (const auto &c : cases) {
            engine.send("ucinewgame");
            engine.send(std::string("position ") + c.position);
            engine.send("go wtime 30000 btime 30000");
            EXPECT_EQ(best_move_text(read_search(engine)), c.mate) << elo << " " << c.position;
        }
    }
}

namespace {

// The node count of the last report line before bestmove, or -1.
int64_t final_nodes(const std::vector<std::string> &lines) {
    if (lines.size() < 2) return -1;
    auto w = words(lines[lines.size() - 2]);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "nodes") return std::stoll(w[i + 1]);
    return -1;
}

// A fixed-depth search after a new game: its final node count and its move.
std::pair<int64_t, std::string> depth_search(EngineProcess &engine, const char *go) {
    engine.send("ucinewgame");
    engine.send("position fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    engine.send(go);
    auto lines = read_search(engine);
    return {final_nodes(lines), best_move_text(lines)};
}

} // namespace

// Skill Level 20, and any Skill Level once UCI_LimitStrength is on at full strength, is the search as it is
// without these options, node for node; below 20 a level's budget decides, and with UCI_LimitStrength on it
// is UCI_Elo's (2000: 40000 nodes), not Skill Level's (0: 150). One thread, for counts that repeat.
TEST(SkillLevel, TwentyIsFullStrengthAndUciEloDecides) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
    const auto full = depth_search(engine, "go depth 7");
    ASSERT_GT(full.first, 1000);
    engine.send("setoption name Skill Level value 20");
    EXPECT_EQ(depth_search(engine, "go depth 7"), full);
    engine.send("setoption name Skill Level value 0");
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 2360");
    EXPECT_EQ(depth_search(engine, "go depth 7"), full);

    engine.send("setoption name UCI_Elo value 2000");
    const int64_t elo_nodes = depth_search(engine, "go depth 60").first;
    EXPECT_GE(elo_nodes, 40000);
    EXPECT_LT(elo_nodes, 45000);
    engine.send("setoption name UCI_LimitStrength value false");
    const int64_t skill_nodes = depth_search(engine, "go depth 60").first;
    EXPECT_GE(skill_nodes, 150);
    EXPECT_LT(skill_nodes, 1000);
}

// The low Skill Levels play legal moves under a clock, from the start to a few moves in.
TEST(SkillLevel, LowLevelsPlayLegalMovesUnderAClock) {
    EngineProcess engine;
    start(engine);
    for (int level : {0, 4, 9}) {
        engine.send("setoption name Skill Level value " + std::to_string(level));
        engine.send("ucinewgame");
        std::string game = "startpos moves";
        for (int move = 0; move < 6; ++move) {
            engine.send("position " + game);
            engine.send("go wtime 3000 btime 3000 winc 20 binc 20");
            auto lines = read_search(engine);
            const std::string best = best_move_text(lines);
            ASSERT_TRUE(is_legal(game, best)) << level << " " << game << ": " << last(lines);
            game += " " + best;
        }
    }
}

// A limited level that has spent its budget answers no sooner than a full search would stop with its best
// move holding: under a clock at three quarters of the move's planned time, under a movetime at its end.
// stop, quit and the end of input during that wait answer or end at once (here: long before the wait
// would end), and go nodes or go depth without a clock answer when done. Only lower bounds are timed.
TEST(Strength, LimitedLevelTakesAPlayersTime) {
    struct Case {
        std::vector<std::string> options;
        const char *go;
        int64_t at_least_ms; // the planned time's share, less a margin
    };
    const Case cases[] = {
        // 60 s: a budget of 1295 ms (the clock as used, 57.0 s, halved and divided by 2 x 22), 971 ms of it.
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500"},
         "go wtime 60000 btime 60000",
         900},
        // 8 s for 10 moves: a budget of 800 ms, 600 ms of it.
        {{"setoption name Skill Level value 3"}, "go wtime 8000 btime 8000 movestogo 10", 550},
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1000"},
         "go movetime 700",
         650},
    };
    for (const auto &c : cases) {
        EngineProcess engine;
        start(engine);
        for (const auto &option : c.options) engine.send(option);
        engine.send("position startpos moves e2e4");
        engine.sync();
        const int64_t sent = steady_ms();
        engine.send(c.go);
        auto lines = read_search(engine);
        EXPECT_GE(steady_ms() - sent, c.at_least_ms) << c.go;
        EXPECT_TRUE(is_legal("startpos moves e2e4", best_move_text(lines))) << c.go << ": " << last(lines);
    }

    // Ten hours on the clock: the wait would last some ten minutes.
    for (const char *end : {"stop", "quit", "end of input"}) {
        EngineProcess engine;
        start(engine);
        engine.send("setoption name Skill Level value 0");
        engine.send("position startpos");
        engine.send("go wtime 36000000 btime 36000000");
        pause_ms(200);
        auto early = engine.sync();
        for (const auto &line : early) ASSERT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
        if (std::string(end) == "stop") {
            engine.send("stop");
            auto lines = engine.read_until("bestmove", true, 10000);
            ASSERT_FALSE(engine.timed_out()) << "no bestmove after stop";
            EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
        } else {
            if (std::string(end) == "quit")
                engine.send("quit");
            else
                engine.close_input();
            EXPECT_EQ(engine.wait_exit(10000), std::optional<int>(0)) << end;
        }
    }

    EngineProcess engine;
    start(engine);
    engine.send("setoption name Skill Level value 0");
    for (const char *go : {"go nodes 400", "go depth 30"}) {
        engine.send("position startpos");
        engine.send(go);
        auto lines = engine.read_until("bestmove", true, 10000);
        ASSERT_FALSE(engine.timed_out()) << go;
        EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << go << ": " << last(lines);
    }
}
