// Clock safety over pipes with the real clock: an engine short of time answers at once with a legal
// move, and a whole game on a tiny clock is never lost on time.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>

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
