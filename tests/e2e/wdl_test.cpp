// UCI_ShowWDL over pipes: every scored line carries the chances after its score, summing to 1000, from
// the side to move's view; a mate on the board is certain either way; the game's ply counts, from the
// FEN's move number and the moves played after it.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "search_report.hpp"

using namespace zephalin_test;

namespace {

struct Chances {
    int win = -1, draw = -1, loss = -1;
};

// The chances of a report line, and the line as it would read without them (then a principal-variation
// line of the usual shape); win stays -1 when the line has no "wdl W D L" right after the score and its
// bound word.
Chances chances_of(const std::string &line, std::string &without) {
    auto w = words(line);
    Chances c;
    if (w.size() > 5 && w[5] == "multipv") w.erase(w.begin() + 5, w.begin() + 7);
    const bool bound = w.size() > 8 && (w[8] == "upperbound" || w[8] == "lowerbound");
    const size_t at = bound ? 9 : 8;
    if (w.size() < at + 4 || w[at] != "wdl") return c;
    for (size_t i = at + 1; i <= at + 3; ++i)
        if (!is_number(w[i])) return c;
    c = {std::stoi(w[at + 1]), std::stoi(w[at + 2]), std::stoi(w[at + 3])};
    // An exact score has an empty bound word in the usual shape.
    w.erase(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at) + 4);
    if (!bound) w.insert(w.begin() + 8, "");
    without = std::accumulate(w.begin() + 1, w.end(), w[0],
                              [](const std::string &a, const std::string &b) { return a + " " + b; });
    return c;
}

} // namespace

TEST(ShowWdl, TableOfPositions) {
    struct Case {
        const char *name, *position, *score_start; // score_start: how the final score begins
        Chances low, high;                         // each chance within [low, high]
    };
    const Case cases[] = {
        {"White a queen up",
         "fen rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "cp ",
         {800, 0, 0},
         {1000, 200, 50}},
        {"Black a queen up, Black to move",
         "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq - 0 1",
         "cp ",
         {800, 0, 0},
         {1000, 200, 50}},
        {"White a queen down",
         "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1",
         "cp -",
         {0, 0, 800},
         {50, 200, 1000}},
        {"the start", "startpos", "cp ", {0, 350, 0}, {450, 1000, 450}},
        {"mate in one", "fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1", {1000, 0, 0}, {1000, 0, 0}},
        {"mated in one", "fen 1r6/8/8/8/8/p7/P4k2/7K w - - 0 1", "mate -1", {0, 0, 1000}, {0, 0, 1000}},
    };
    EngineProcess engine;
    start(engine);
    engine.send("setoption name UCI_ShowWDL value true");
    for (const auto &c : cases) {
        engine.send("ucinewgame");
        engine.send(std::string("position ") + c.position);
        engine.send("go depth 8");
        const auto lines = read_search(engine);
        Chances final;
        std::string final_line;
        for (const auto &line : lines) {
            if (line.find(" score ") == std::string::npos) continue;
            std::string without;
            const Chances got = chances_of(line, without);
            ASSERT_GE(got.win, 0) << c.name << ": " << line;
            EXPECT_TRUE(is_pv_line(without)) << c.name << ": " << line;
            EXPECT_GE(got.draw, 0) << line;
            EXPECT_GE(got.loss, 0) << line;
            EXPECT_EQ(got.win + got.draw + got.loss, 1000) << c.name << ": " << line;
            final = got;
            final_line = line;
        }
        ASSERT_GE(final.win, 0) << c.name << ": no scored line";
        EXPECT_NE(final_line.find(std::string(" score ") + c.score_start), std::string::npos)
            << c.name << ": " << final_line;
        EXPECT_GE(final.win, c.low.win) << c.name << ": " << final_line;
        EXPECT_LE(final.win, c.high.win) << c.name << ": " << final_line;
        EXPECT_GE(final.draw, c.low.draw) << c.name << ": " << final_line;
        EXPECT_LE(final.draw, c.high.draw) << c.name << ": " << final_line;
        EXPECT_GE(final.loss, c.low.loss) << c.name << ": " << final_line;
        EXPECT_LE(final.loss, c.high.loss) << c.name << ": " << final_line;
    }
}

// The same position reached by moves from the start and set up by a FEN with the move number it has gets
// the same chances; later in the game, by the FEN's move number, a level score is a draw more often.
TEST(ShowWdl, TheMoveNumberCountsAsTheMovesPlayed) {
    EngineProcess engine;
    start(engine);
    engine.send("setoption name UCI_ShowWDL value true");
    // After 1 e4 e5 2 Nf3 Nc6 3 Bb5 a6 4 Ba4 Nf6 5 O-O Be7 6 Re1 b5 7 Bb3 d6: ply 14, past the plies the
    // model holds at its lowest.
    const char *after = "r1bqk2r/2p1bppp/p1np1n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 w kq - 0 ";
    const std::string positions[] = {
        "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6",
        std::string("fen ") + after + "8", std::string("fen ") + after + "40"};
    std::vector<std::string> finals;
    std::vector<Chances> chances;
    for (const auto &position : positions) {
        engine.send("ucinewgame");
        engine.send("position " + position);
        engine.send("go depth 8");
        const auto lines = read_search(engine);
        ASSERT_GE(lines.size(), 2u) << position;
        std::string without;
        chances.push_back(chances_of(lines[lines.size() - 2], without));
        ASSERT_GE(chances.back().win, 0) << lines[lines.size() - 2];
        auto w = words(lines[lines.size() - 2]);
        finals.push_back(
            w.size() > 12 ? w[6] + " " + w[7] + " " + w[8] + " " + w[9] + " " + w[10] + " " + w[11] : "");
    }
    if (search_threads() == 1) {
        EXPECT_EQ(finals[0], finals[1]);
    }
    EXPECT_GT(chances[2].draw, chances[1].draw + 100) << finals[1] << " / " << finals[2];
}
