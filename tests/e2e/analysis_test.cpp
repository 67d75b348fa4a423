// The limits and options an analysing GUI sends, over pipes: go nodes, go mate and go searchmoves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

    // No legal move listed: the same search as without the list, to the node.
    const std::string plain = without_times(final_report(search("startpos", "go depth 5")));
    lines = search("startpos", "go depth 5 searchmoves e7e5 e2e5");
    EXPECT_EQ(without_times(final_report(lines)), plain);
}
