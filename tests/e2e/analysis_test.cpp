// The limits and options an analysing GUI sends, over pipes: go nodes, go mate, go searchmoves, MultiPV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "search_report.hpp"

using namespace zephalin_test;

namespace {

// The value after the word name in a report line, or -1 when the line has none.
int64_t field(const std::string &line, const std::string &name) {
    auto w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == name && is_number(w[i + 1], true)) return std::stoll(w[i + 1]);
    return -1;
}

// A report line without the words that depend on the clock (time, nps, cpuload and their values).
std::string without_times(const std::string &line) {
    auto w = words(line);
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        if ((w[i] == "time" || w[i] == "nps" || w[i] == "cpuload") && i + 1 < w.size() &&
            is_number(w[i + 1])) {
            ++i;
            continue;
        }
        out += (out.empty() ? "" : " ") + w[i];
    }
    return out;
}

// The lines of a search up to its bestmove, without the once-a-second time lines and the clock's words.
std::vector<std::string> search_without_times(EngineProcess &engine) {
    std::vector<std::string> out;
    for (const auto &line : read_search(engine))
        if (line.rfind("info time ", 0) != 0) out.push_back(without_times(line));
    return out;
}

// The final report of a search: the line before its bestmove.
std::string final_report(const std::vector<std::string> &lines) {
    return lines.size() >= 2 ? lines[lines.size() - 2] : "";
}

} // namespace

// A search with a node limit stops at the first White move once the limit is reached: it passes the limit
// by the Black and null moves made since the previous White move, a few dozen nodes at most here. With one
// thread, the same position and limit after ucinewgame give the same search, with a clock or without.
TEST(GoNodes, StopsJustPastTheLimitTheSameEveryTime) {
    constexpr int64_t OVERSHOOT = 256;
    struct Case {
        const char *position;
        int64_t nodes;
        const char *clock;
    };
    const Case cases[] = {
        // Fewer nodes than the root list takes: the search still answers with a legal move.
        {"startpos", 1, ""},
        {"startpos", 5000, ""},
        {"fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10", 30000, ""},
        {"fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10", 30000,
         " wtime 60000 btime 60000"},
        {"fen 3r1rk1/p4ppp/1p6/2p5/2P5/1P4P1/P3PP1P/3R1RK1 b - - 0 21", 100000, ""},
        {"fen 3r1rk1/p4ppp/1p6/2p5/2P5/1P4P1/P3PP1P/3R1RK1 b - - 0 21", 100000, " wtime 60000 btime 60000"},
    };
    EngineProcess engine;
    start(engine);
    engine.send("setoption name Threads value 1");
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case &c = cases[i];
            const std::string go = "go nodes " + std::to_string(c.nodes) + c.clock;
            engine.send("ucinewgame");
            engine.send(std::string("position ") + c.position);
            engine.send(go);
            auto lines = read_search(engine);
            const std::string answer = without_times(final_report(lines)) + " / " + last(lines);
            if (round == 0) {
                first.push_back(answer);
                const int64_t nodes = field(final_report(lines), "nodes");
                EXPECT_GE(nodes, c.nodes) << c.position << " " << go;
                EXPECT_LE(nodes, c.nodes + OVERSHOOT) << c.position << " " << go;
                EXPECT_TRUE(is_legal(c.position, best_move_text(lines))) << c.position << ": " << last(lines);
            } else {
                EXPECT_EQ(answer, first[i]) << c.position << " " << go;
            }
        }
    }
}

// With helpers the limit counts every thread's nodes (the helpers report theirs often under a limit); which
// thread searches what differs from run to run, so only the count is checked, loosely: without the
// helpers' nodes four threads would search about four times the limit.
TEST(GoNodes, CountsTheNodesOfEveryThread) {
    constexpr int64_t NODES = 200000;
    EngineProcess engine;
    start(engine);
    engine.send("setoption name Threads value 4");
    for (const char *position : {"startpos", "fen 3r1rk1/p4ppp/1p6/2p5/2P5/1P4P1/P3PP1P/3R1RK1 b - - 0 21"}) {
        engine.send(std::string("position ") + position);
        engine.send("go nodes " + std::to_string(NODES));
        auto lines = read_search(engine);
        const int64_t nodes = field(final_report(lines), "nodes");
        EXPECT_GE(nodes, NODES) << position;
        EXPECT_LT(nodes, 2 * NODES) << position;
        EXPECT_TRUE(is_legal(position, best_move_text(lines))) << position << ": " << last(lines);
    }
}

// go mate N ends at the first iteration that proves a mate in at most N moves for the side to move; short
// of that, and with no other limit, it searches on until stop, like go infinite.
TEST(GoMate, EndsOnAProvenMateWithinTheLimit) {
    // 1. Nf6+ gxf6 2. Bxf7#, and no mate in one.
    const std::string mate_in_two = "fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10";
    EngineProcess engine;
    start(engine);
    engine.send("position " + mate_in_two);
    engine.send("go mate 2");
    auto lines = read_search(engine);
    EXPECT_EQ(best_move_text(lines), "d5f6") << last(lines);
    EXPECT_NE(final_report(lines).find(" score mate 2 "), std::string::npos) << final_report(lines);

    engine.send("position " + mate_in_two);
    engine.send("go mate 1");
    engine.sync();
    pause_ms(300);
    for (const auto &line : engine.sync()) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
    engine.send("stop");
    lines = read_search(engine);
    EXPECT_EQ(best_move_text(lines), "d5f6") << last(lines);
}

// go searchmoves holds the root to the listed moves that are legal, up to the next keyword of go; texts
// that are no legal move are passed over, and a list without a legal move is no list at all.
TEST(SearchMoves, TheRootSearchesOnlyTheListedLegalMoves) {
    EngineProcess engine;
    start(engine);
    auto search = [&](const std::string &position, const std::string &go) {
        engine.send("ucinewgame");
        engine.send("position " + position);
        engine.send(go);
        return read_search(engine);
    };

    // The queen that takes the queen is left out: another move, one of the list, is played.
    const std::string queens = "fen 4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1";
    ASSERT_EQ(best_move_text(search(queens, "go depth 6")), "d2d5");
    std::vector<std::string> others;
    std::string list;
    for (const auto &move : legal_moves(queens)) {
        if (move == "d2d5") continue;
        others.push_back(move);
        list += " " + move;
    }
    auto lines = search(queens, "go depth 6 searchmoves" + list);
    const std::string best = best_move_text(lines);
    EXPECT_NE(std::find(others.begin(), others.end(), best), others.end()) << last(lines);

    // Illegal texts and one legal move, the list ended by the depth keyword, which still counts.
    lines = search("startpos", "go searchmoves e2e5 a1a1 e7e8q xyzzy h2h3 depth 5");
    EXPECT_EQ(best_move_text(lines), "h2h3") << last(lines);
    EXPECT_EQ(final_report(lines).rfind("info depth 5 ", 0), 0u) << final_report(lines);

    // No legal move listed: the same search as without the list, to the node (with one thread, the only
    // one that repeats a search exactly).
    const std::string plain = without_times(final_report(search("startpos", "go depth 5")));
    lines = search("startpos", "go depth 5 searchmoves e7e5 e2e5");
    if (search_threads() == 1) {
        EXPECT_EQ(without_times(final_report(lines)), plain);
    } else {
        EXPECT_TRUE(is_legal("startpos", best_move_text(lines))) << last(lines);
    }
}

// At MultiPV 1 and Move Overhead 0 the engine answers as it did before it had them, line for line and node
// for node: the transcript holds the answers of that engine to the same commands. So it does with a
// strength that is not limited: UCI_LimitStrength off whatever the UCI_Elo, or on at full strength; and
// with UCI_ShowWDL off, as it is by default, or set off after it was on; at Skill Level 20; and
// with a debug log, whose file is then removed.
TEST(MultiPv, OneLineAnswersAsBefore) {
    std::ifstream file(ZEPHALIN_TEST_DATA "/one_line_transcript.txt");
    ASSERT_TRUE(file.good());
    struct Step {
        std::string command;
        std::vector<std::string> answer;
    };
    std::vector<Step> steps;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("#", 0) == 0) continue;
        if (line.rfind("> ", 0) == 0)
            steps.push_back({line.substr(2), {}});
        else if (!steps.empty())
            steps.back().answer.push_back(line);
    }
    ASSERT_GT(steps.size(), 10u);
    const std::vector<std::vector<std::string>> after_uci = {
        {},
        {"setoption name UCI_Elo value 800"},
        {"setoption name UCI_Elo value 1000", "setoption name UCI_LimitStrength value false"},
        {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 2360"},
        {"setoption name UCI_ShowWDL value true", "setoption name UCI_ShowWDL value false"},
        {"setoption name Skill Level value 20"},
        {"setoption name Debug Log File value one line transcript " + std::to_string(getpid()) + ".log"},
    };
    for (const auto &options : after_uci) {
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        for (const auto &step : steps) {
            engine.send(step.command);
            if (step.command == "uci") {
                engine.read_until("uciok");
                for (const auto &option : options) engine.send(option);
            }
            if (step.command.rfind("go", 0) == 0) {
                EXPECT_EQ(search_without_times(engine), step.answer)
                    << step.command << " after " << options.size();
            }
        }
    }
    std::remove(("one line transcript " + std::to_string(getpid()) + ".log").c_str());
}

namespace {

// One line of a multi-line report.
struct ReportLine {
    int index, depth;
    int64_t score; // mates as far beyond any centipawn score as they are short
    std::vector<std::string> pv;
};

ReportLine report_line(const std::string &line) {
    auto w = words(line);
    ReportLine r{static_cast<int>(field(line, "multipv")), static_cast<int>(field(line, "depth")), 0, {}};
    const int64_t mate = field(line, "mate");
    r.score = line.find(" score mate ") == std::string::npos ? field(line, "cp")
              : mate > 0                                     ? 1000000 - mate
                                                             : -1000000 - mate;
    auto pv = std::find(w.begin(), w.end(), "pv");
    for (auto it = pv + 1; it < w.end() && is_move(*it); ++it) r.pv.push_back(*it);
    return r;
}

// Checks the principal-variation lines of a multi-line search and returns its last block, the final report.
// Each block is lines 1, 2, ... of one depth with distinct first moves and scores best first; every block but
// the last has `lines` lines, the last (lines finished when the search ended) at most that many.
std::vector<ReportLine> check_blocks(const std::vector<std::string> &lines, size_t count) {
    std::vector<std::vector<ReportLine>> blocks;
    for (const auto &line : lines) {
        if (line.rfind("info depth ", 0) != 0 || line.find(" pv ") == std::string::npos) continue;
        EXPECT_TRUE(is_pv_line(line)) << line;
        ReportLine r = report_line(line);
        if (r.index == 1) blocks.emplace_back();
        if (blocks.empty() || r.index != static_cast<int>(blocks.back().size()) + 1) {
            ADD_FAILURE() << "out of order: " << line;
            return {};
        }
        const auto &block = blocks.back();
        if (!block.empty()) {
            EXPECT_EQ(r.depth, block.back().depth) << line;
            EXPECT_LE(r.score, block.back().score) << line;
            for (const auto &other : block) EXPECT_NE(r.pv.at(0), other.pv.at(0)) << line;
        }
        blocks.back().push_back(r);
    }
    if (blocks.empty()) {
        ADD_FAILURE() << "no lines";
        return {};
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i].size(), count) << "block " << i;
    EXPECT_LE(blocks.back().size(), count);
    // bestmove is line 1's move, and its ponder move the second move of line 1.
    const auto best = words(lines.back());
    EXPECT_EQ(best.at(1), blocks.back()[0].pv.at(0)) << lines.back();
    if (blocks.back()[0].pv.size() > 1) {
        EXPECT_EQ(best.at(3), blocks.back()[0].pv[1]) << lines.back();
    }
    return blocks.back();
}

} // namespace

// MultiPV 3: each iteration reports its best lines, best first, as many as the root has moves.
TEST(MultiPv, LinesBestFirst) {
    struct Case {
        const char *position;
        const char *go;
        size_t lines;
        std::vector<std::string> first_moves; // the first moves of the lines, in order where they are forced
        bool in_order;
    };
    const Case cases[] = {
        // Two legal moves: two lines.
        {"fen 1r5k/8/8/8/8/8/P7/K7 w - - 0 1", "go depth 6", 2, {"a2a3", "a2a4"}, false},
        // One capture wins a queen: it is line 1.
        {"fen 4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1", "go depth 6", 3, {"d2d5"}, true},
        // The lines are counted among the listed moves.
        {"startpos", "go depth 5 searchmoves e2e4 d2d4", 2, {"d2d4", "e2e4"}, false},
        {"fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10", "go depth 7", 3, {}, false},
    };
    EngineProcess engine;
    start(engine);
    engine.send("setoption name MultiPV value 3");
    for (const auto &c : cases) {
        engine.send("ucinewgame");
        engine.send(std::string("position ") + c.position);
        engine.send(c.go);
        const auto lines = read_search(engine);
        const auto final_block = check_blocks(lines, c.lines);
        ASSERT_EQ(final_block.size(), c.lines) << c.position;
        EXPECT_EQ(final_block[0].depth, field(c.go, "depth")) << c.position;
        std::vector<std::string> firsts;
        for (const auto &r : final_block) firsts.push_back(r.pv.at(0));
        if (c.in_order) {
            for (size_t i = 0; i < c.first_moves.size(); ++i)
                EXPECT_EQ(firsts[i], c.first_moves[i]) << c.position;
        } else if (!c.first_moves.empty()) {
            std::sort(firsts.begin(), firsts.end());
            EXPECT_EQ(firsts, c.first_moves) << c.position;
        }
    }
    // Stopped in the middle of an iteration: the lines finished at the depth reached.
    engine.send("position fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    engine.send("go infinite");
    pause_ms(300);
    engine.send("stop");
    check_blocks(read_search(engine), 3);
}

// No move of a multi-line search is easy, so ponderhit with Sometimes does not end it at once as it ends a
// one-line search whose move stands out; the answer to ponderhit and isready shows which happened.
TEST(MultiPv, PonderhitSometimesDoesNotCutItShort) {
    for (int lines : {1, 3}) {
        EngineProcess engine;
        start(engine);
        engine.send("setoption name Ponder value true");
        engine.send("setoption name Move on Ponderhit value Sometimes");
        engine.send("setoption name MultiPV value " + std::to_string(lines));
        engine.send("position fen 4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
        engine.send("go ponder wtime 600000 btime 600000"); // some 13 s planned, once pondering ends
        engine.sync(); // read at the end of the first iteration, which marks the capture as easy
        engine.send("ponderhit");
        auto before_ready = engine.sync();
        const bool answered = !before_ready.empty() && before_ready.back().rfind("bestmove", 0) == 0;
        EXPECT_EQ(answered, lines == 1) << lines << " lines";
        if (!answered) {
            engine.send("stop");
            EXPECT_EQ(best_move_text(read_search(engine)), "d2d5");
        }
    }
}
