// Clock safety over pipes with the real clock: an engine short of time answers at once with a legal
// move, and a whole game on a tiny clock is never lost on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.hpp"

using zephalin_test::EngineProcess;
using zephalin_test::steady_ms;

namespace {

// Long enough for any answer on a loaded machine, far shorter than a search that ignored the clock.
constexpr int ANSWER_TIMEOUT_MS = 5000;

// The move of a "bestmove" line, or the empty text when none came.
std::string best_move(EngineProcess &engine) {
    auto lines = engine.read_until("bestmove", true, ANSWER_TIMEOUT_MS);
    if (engine.timed_out() || lines.empty()) return "";
    std::istringstream words(lines.back());
    std::string word, move;
    words >> word >> move;
    return move;
}

struct ClockCase {
    const char *fen;
    const char *legal_moves; // every legal move, space separated
};

// The legal moves were listed by a move generator that is not the engine's.
const ClockCase kPositions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3"},
    {"rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3", "c2c3 b1c3 b1d2 c1d2 d1d2"},
    {"rnbqkbnr/ppp2ppp/3p4/1B2p3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", "b8d7 b8c6 c8d7 d8d7 e8e7 c7c6"},
    {"8/P7/8/8/8/8/7k/K7 w - - 0 1", "a7a8n a7a8b a7a8r a7a8q a1a2 a1b2 a1b1"},
};

const char *kShortClocks[] = {"go wtime 50 btime 50", "go wtime 1 btime 1 winc 0 binc 0"};

} // namespace

TEST(Clock, ShortClockAnswersAtOnceWithALegalMove) {
    EngineProcess engine;
    for (const auto &c : kPositions) {
        std::istringstream words(c.legal_moves);
        std::set<std::string> legal{std::istream_iterator<std::string>(words), {}};
        for (const char *go : kShortClocks) {
            engine.send(std::string("position fen ") + c.fen);
            engine.send(go);
            std::string move = best_move(engine);
            ASSERT_TRUE(legal.count(move)) << go << " in " << c.fen << " gave \"" << move << "\"";
        }
    }
}

// One engine plays both sides of a 40-move game at 1 s for the whole game and no increment. The clock
// runs from the go command to the bestmove line, pipe included, as a referee's would.
TEST(Clock, FortyMovesOnOneSecondNeverLoseOnTime) {
    EngineProcess engine;
    engine.send("ucinewgame");
    int64_t clock_ms[2] = {1000, 1000};
    std::string moves;
    for (int ply = 0; ply < 80; ++ply) {
        int side = ply % 2;
        engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
        int64_t start = steady_ms();
        engine.send("go wtime " + std::to_string(clock_ms[0]) + " btime " + std::to_string(clock_ms[1]) +
                    " winc 0 binc 0");
        std::string move = best_move(engine);
        clock_ms[side] -= steady_ms() - start;
        ASSERT_FALSE(move.empty()) << "no bestmove at ply " << ply;
        ASSERT_GT(clock_ms[side], 0) << (side ? "Black" : "White") << " lost on time at ply " << ply;
        if (move == "NULL") break; // the game is over
        moves += " " + move;
    }
}

// Positions whose lines end in mate or stalemate. A mated or stalemated node has no hash move and stores
// nothing, which once made every iteration of such a search cost twice the last and left the input
// unread for seconds. Each must answer an infinite search soon after stop and a fixed-time search soon
// after its time; where every line is mate or stalemate within two moves, the 125 iterations take a
// moment and the search answers on its own.
TEST(Clock, MatesAndStalematesAnswerOnTime) {
    struct Case {
        const char *what, *fen, *best;
        bool runs_out;
    };
    const Case cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", true},
        {"mate in two", "2r3k1/5ppp/8/8/8/3R4/5PPP/3R2K1 w - - 0 1", "d3d8", false},
        {"mated in one", "k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", false},
        {"mated at the root", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "NULL", true},
        {"stalemated at the root", "5k2/5P2/5K2/8/8/8/8/8 b - - 0 1", "NULL", true},
        {"stalemate in one", "K7/P1k5/8/8/8/8/8/8 b - - 0 1", nullptr, true},
    };
    constexpr int SEARCH_MS = 1000;
    auto move_of = [](const std::vector<std::string> &lines) {
        for (const auto &line : lines)
            if (line.rfind("bestmove ", 0) == 0) return line.substr(9, line.find(' ', 9) - 9);
        return std::string();
    };
    EngineProcess engine;
    for (const auto &c : cases) {
        for (const bool infinite : {true, false}) {
            const std::string go = infinite ? "go infinite" : "go movetime " + std::to_string(SEARCH_MS);
            engine.send("ucinewgame");
            engine.send(std::string("position fen ") + c.fen);
            engine.send(go);
            // The input is read while the search runs.
            engine.send("isready");
            auto lines = engine.read_until("readyok", false, ANSWER_TIMEOUT_MS);
            ASSERT_FALSE(engine.timed_out()) << c.what << ", " << go << ": no readyok";
            std::string move = move_of(lines);
            if (move.empty() && infinite) {
                lines = engine.read_until("bestmove", true, SEARCH_MS);
                move = move_of(lines);
                EXPECT_TRUE(!c.runs_out || !move.empty()) << c.what << ": the iterations never ran out";
                if (move.empty()) engine.send("stop");
            }
            if (move.empty()) move = best_move(engine);
            ASSERT_FALSE(move.empty()) << c.what << ", " << go << ": no bestmove in time";
            if (c.best) {
                EXPECT_EQ(move, c.best) << c.what << ", " << go;
            }
        }
    }
}
