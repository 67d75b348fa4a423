#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/perft.hpp"
#include "eval/attack_pass.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct PerftCase {
    const char *fen;
    int depth;
    uint64_t nodes;
};

// The six positions usually used to check a move generator; the counts agree with an independent engine.
const PerftCase kShallow[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

const PerftCase kDeep[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

// One line of a perft data file: FEN;depth;nodes.
struct PerftLine {
    std::string fen;
    int depth;
    uint64_t nodes;
};
PerftLine read_perft_line(const std::string &line) {
    const size_t a = line.find(';'), b = line.find(';', a + 1);
    return {line.substr(0, a), std::stoi(line.substr(a + 1, b - a - 1)), std::stoull(line.substr(b + 1))};
}

} // namespace

TEST(Perft, StandardPositions) {
    for (const PerftCase &c : kShallow) {
        load_fen(c.fen);
        EXPECT_EQ(perft(t, c.depth), c.nodes) << c.fen;
    }
}

TEST(Perft, StandardPositionsDeep) {
    if (kSanitized) GTEST_SKIP() << "the deep counts run in the release build";
    for (const PerftCase &c : kDeep) {
        load_fen(c.fen);
        EXPECT_EQ(perft(t, c.depth), c.nodes) << c.fen;
    }
}

// A position and its colour-flipped mirror have the same move tree.
TEST(Perft, MirroredPositionsCountAlike) {
    for (const PerftCase &c : kShallow) {
        const std::string mirrored = mirror_fen(c.fen);
        load_fen(mirrored);
        EXPECT_EQ(perft(t, c.depth), c.nodes) << mirrored;
    }
}

// Positions reached by random play (checks, pins, en passant, promotions, castling rights), with the
// counts of an independent engine; written by tools/gen_perft_data.py. Each is also counted mirrored.
TEST(Perft, RandomPlayPositions) {
    std::ifstream in(std::string(ZEPHALIN_TEST_DATA) + "/perft_random.txt");
    ASSERT_TRUE(in) << "tests/data/perft_random.txt is missing";
    std::string line;
    int positions = 0, in_check = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto [fen, depth, nodes] = read_perft_line(line);
        ++positions;
        load_fen(fen);
        in_check +=
            (t.board.white_to_move ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
        EXPECT_EQ(perft(t, depth), nodes) << fen;
        // The colour-flipped mirror has the same tree (in the release build only, to keep the sanitizer run
        // short).
        if (kSanitized) continue;
        const std::string mirrored = mirror_fen(fen);
        load_fen(mirrored);
        EXPECT_EQ(perft(t, depth), nodes) << mirrored;
    }
    EXPECT_GE(positions, 200);
    EXPECT_GT(in_check, 0);
}

// Chess960 positions with UCI_Chess960 on: start positions, positions reached by random play that keep
// castling rights on both sides, and the castlings standard chess never meets (the king already on its
// destination, the rook on the king's, a rook shielding its king along the first rank), each also
// mirrored. Counts of an independent engine, written by tools/gen_perft960_data.py.
TEST(Perft, Chess960Positions) {
    std::ifstream in(std::string(ZEPHALIN_TEST_DATA) + "/perft_chess960.txt");
    ASSERT_TRUE(in) << "tests/data/perft_chess960.txt is missing";
    init_engine_tables(t);
    uci_chess960 = true;
    std::string line;
    int positions = 0, castling_both_sides = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto [fen, depth, nodes] = read_perft_line(line);
        // The deeper hand-made cases run in the release build only.
        if (kSanitized && depth > 3) continue;
        ++positions;
        set_position_from_fen(t, fen.c_str());
        attack_pass(t);
        const uint8_t rights = t.board.state->castling;
        castling_both_sides += (rights & 3) && (rights & 12);
        EXPECT_EQ(perft(t, depth), nodes) << fen;
    }
    uci_chess960 = false;
    EXPECT_GE(positions, 150);
    EXPECT_GT(castling_both_sides, 100);
}
