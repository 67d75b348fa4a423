// The root move list (legality, capture keys, hash move, order) and the aspiration windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/types.hpp"
#include "shell/position.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

std::vector<std::string> root_list(const char *fen, uint32_t hash_move = 0) {
    init_engine_tables(t);
    new_game(t);
    set_position_from_fen(t, fen);
    int count = prepare_root_moves(t, hash_move);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[MOVE_TEXT_SIZE];
        texts.push_back(move_to_text(t, t.root_moves[i], text));
    }
    EXPECT_EQ(t.root_moves[count], 0u) << fen;
    return texts;
}

// Captures, promotions, castling and ordinary moves; queen side castling passes an attacked d1.
const char *const kOrderFen = "4k3/1P6/8/3q4/2P5/4N3/8/R3K2R w KQ - 0 1";

} // namespace

TEST(RootMoves, OnlyLegalMovesAreKept) {
    struct Case {
        const char *fen;
        size_t legal;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
        {"8/2p5/3p4/KP5r/1R3p2/4P3/6P1/8 w - - 0 1", 14},                        // pins along the fifth rank
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6}, // in check
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 6}, // its mirror
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 44},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0}, // checkmate
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},                                // stalemate
    };
    for (const auto &c : cases) EXPECT_EQ(root_list(c.fen).size(), c.legal) << c.fen;
}

TEST(RootMoves, CapturesByValueThenPromotionsCastlingAndMoveWord) {
    auto moves = root_list(kOrderFen);
    ASSERT_GE(moves.size(), 7u);
    // Pawn takes queen before knight takes queen; then the pushes by move word: promotions from the
    // queen down, then castling.
    const std::vector<std::string> head = {"c4d5", "e3d5", "b7b8q", "b7b8r", "b7b8b", "b7b8n", "e1g1"};
    EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + head.size()), head);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e1c1"), 0);
    // The ordinary moves follow by descending move word: from-square first, then to-square.
    for (size_t i = head.size() + 1; i < moves.size(); ++i)
        EXPECT_LT(t.root_moves[i] & MOVE_MASK, t.root_moves[i - 1] & MOVE_MASK) << moves[i];
}

TEST(RootMoves, HashMoveLeadsUnlessItIsACapture) {
    auto quiet = root_list(kOrderFen, make_move_word(A1, A2));
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(quiet[0], "a1a2");
    EXPECT_EQ(quiet[1], "c4d5");
    // A capturing hash move keeps its capture key.
    auto capture = root_list(kOrderFen, make_move_word(E3, D5));
    ASSERT_GE(capture.size(), 2u);
    EXPECT_EQ(capture[0], "c4d5");
    EXPECT_EQ(capture[1], "e3d5");
}

TEST(RootSearch, AspirationWindows) {
    struct Case {
        int score, alpha, beta;
    };
    const Case cases[] = {
        {24000, 23992, 24008}, {24995, 24987, 30000},    {-24995, -30000, -24987}, {0, -8, 8},
        {24992, 24984, 25000}, {-24992, -25000, -24984},
    };
    for (const auto &c : cases) {
        AspirationWindow w = aspiration_window(c.score);
        EXPECT_EQ(w.alpha, c.alpha) << c.score;
        EXPECT_EQ(w.beta, c.beta) << c.score;
    }
}
