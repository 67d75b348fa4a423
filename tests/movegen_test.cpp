#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/attacks.hpp"
#include "board/evasions.hpp"
#include "board/movegen.hpp"
#include "board/ordering.hpp"
#include "board/perft.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

std::vector<Move> collect(Move *list, Move *end) { return std::vector<Move>(list, end); }

// Without explicit targets, every enemy piece of the loaded position.
std::vector<Move> captures_of(const char *fen, uint64_t targets, bool explicit_targets) {
    load_fen(fen);
    if (!explicit_targets) targets = t.board.piece_bb[t.board.white_to_move ? BLACK_PIECES : WHITE_PIECES];
    Move list[MOVE_LIST_SIZE];
    Move *end =
        t.board.white_to_move ? gen_captures_white(t, list, targets) : gen_captures_black(t, list, targets);
    EXPECT_EQ(*end, 0u);
    return collect(list, end);
}

std::vector<Move> captures_of(const char *fen) { return captures_of(fen, 0, false); }
std::vector<Move> captures_of(const char *fen, uint64_t targets) { return captures_of(fen, targets, true); }

std::vector<Move> quiet_of(const char *fen) {
    load_fen(fen);
    Move list[MOVE_LIST_SIZE];
    Move *end = t.board.white_to_move ? gen_quiet_white(t, list) : gen_quiet_black(t, list);
    EXPECT_EQ(*end, 0u);
    return collect(list, end);
}

std::vector<Move> evasions_of(const char *fen, uint64_t targets = 0) {
    load_fen(fen);
    if (!targets) targets = t.board.piece_bb[t.board.white_to_move ? BLACK_PIECES : WHITE_PIECES];
    Move list[MOVE_LIST_SIZE];
    Move *end =
        t.board.white_to_move ? gen_evasions_white(t, list, targets) : gen_evasions_black(t, list, targets);
    EXPECT_EQ(*end, 0u);
    return collect(list, end);
}

std::vector<Move> identities(const std::vector<Move> &moves) {
    std::vector<Move> ids;
    for (Move m : moves) ids.push_back(m & MOVE_MASK);
    return ids;
}

bool contains(const std::vector<Move> &moves, Move move) {
    auto ids = identities(moves);
    return std::find(ids.begin(), ids.end(), move) != ids.end();
}

} // namespace

TEST(Generators, StartPositionQuietMoves) {
    const auto moves = quiet_of(START_FEN);
    ASSERT_EQ(moves.size(), 20u);
    for (Move m : moves) {
        EXPECT_EQ(move_order(m), HISTORY_START) << m;
        EXPECT_EQ(m & MOVE_CHECK_FLAG, 0u) << m;
    }
    // Each pawn's double step comes right before its single step.
    for (int file = 0; file < 8; ++file) {
        auto ids = identities(moves);
        auto d = std::find(ids.begin(), ids.end(), make_move_word(A2 + file, A4 + file));
        ASSERT_NE(d, ids.end());
        EXPECT_EQ(*(d + 1), make_move_word(A2 + file, A3 + file));
    }
}

TEST(Generators, PromotionsSplitBetweenCaptureAndQuietLists) {
    // The knight promotion checks the king on f6: it joins the queen promotion in the capture list.
    auto caps = captures_of("8/4P3/5k2/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0], 0xD8007000u | make_move_word(E7, E8));
    EXPECT_EQ(caps[1], 0xC2004000u | make_move_word(E7, E8));
    auto quiet = quiet_of("8/4P3/5k2/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(contains(quiet, make_move_word(E7, E8, MOVE_KIND_PROMO_ROOK)));
    EXPECT_TRUE(contains(quiet, make_move_word(E7, E8, MOVE_KIND_PROMO_BISHOP)));
    EXPECT_FALSE(contains(quiet, make_move_word(E7, E8, MOVE_KIND_PROMO_KNIGHT)));

    // With the king on h6 the knight promotion is quiet, ahead of rook and bishop.
    caps = captures_of("8/4P3/7k/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(caps.size(), 1u);
    quiet = quiet_of("8/4P3/7k/8/8/8/8/4K3 w - - 0 1");
    auto ids = identities(quiet);
    auto n = std::find(ids.begin(), ids.end(), make_move_word(E7, E8, MOVE_KIND_PROMO_KNIGHT));
    ASSERT_NE(n, ids.end());
    EXPECT_EQ(*(n + 1), make_move_word(E7, E8, MOVE_KIND_PROMO_ROOK));
    EXPECT_EQ(*(n + 2), make_move_word(E7, E8, MOVE_KIND_PROMO_BISHOP));

    // Black's mirror, capturing towards file a first: the queen promotion carries the bonus.
    caps = captures_of("4k3/8/8/8/8/8/1p6/R1R1K3 b - - 0 1", bit_of(A1) | bit_of(C1));
    ASSERT_GE(caps.size(), 3u);
    EXPECT_EQ(caps[0], 0xD8007000u | make_move_word(B2, B1));
    EXPECT_EQ(caps[1], (capture_order[capture_index(B_PAWN, W_ROOK)] + 0x28000000u) |
                           make_move_word(B2, A1, MOVE_KIND_PROMO_QUEEN));
    EXPECT_EQ(caps[2] & MOVE_MASK, make_move_word(B2, C1, MOVE_KIND_PROMO_QUEEN));
}

TEST(Generators, CaptureValuesAndEnPassant) {
    // Pawn takes queen carries the greatest capture value.
    auto caps = captures_of("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0], 0xD0200000u | make_move_word(E4, D5));
    // En passant is generated whatever the targets hold; the pawn on the higher file first.
    caps = captures_of("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", 0);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0], capture_order[9] | make_move_word(E5, D6, MOVE_KIND_EN_PASSANT));
    EXPECT_EQ(caps[1], capture_order[9] | make_move_word(C5, D6, MOVE_KIND_EN_PASSANT));
}

TEST(Generators, CastlingTestsOnlyTheKingsPath) {
    // A rook on b8 attacks b1: queen-side castling stays; on d8 it attacks d1: it goes.
    auto quiet = quiet_of("1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_TRUE(contains(quiet, make_move_word(E1, C1, MOVE_KIND_CASTLE)));
    EXPECT_TRUE(contains(quiet, make_move_word(E1, G1, MOVE_KIND_CASTLE)));
    quiet = quiet_of("3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_FALSE(contains(quiet, make_move_word(E1, C1, MOVE_KIND_CASTLE)));
    EXPECT_TRUE(contains(quiet, make_move_word(E1, G1, MOVE_KIND_CASTLE)));
    quiet = quiet_of("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    EXPECT_TRUE(contains(quiet, 0x1F3E));
    EXPECT_TRUE(contains(quiet, 0x1F3A));
    // Rights claimed by a set-up position without the rook, or with the king elsewhere, give no castling.
    quiet = quiet_of("4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1");
    EXPECT_FALSE(contains(quiet, make_move_word(E1, G1, MOVE_KIND_CASTLE)));
    EXPECT_TRUE(contains(quiet, make_move_word(E1, C1, MOVE_KIND_CASTLE)));
    quiet = quiet_of("4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1");
    EXPECT_FALSE(contains(quiet, make_move_word(E1, G1, MOVE_KIND_CASTLE)));
    EXPECT_FALSE(contains(quiet, make_move_word(D1, G1, MOVE_KIND_CASTLE)));
}

TEST(Generators, KingCapturesAnythingButStepsOnlyToSafeSquares) {
    // The knight on d2 is defended by the rook on d8; the king may still take it (pseudo-legal).
    auto caps = captures_of("3rk3/8/8/8/8/8/3n4/4K3 w - - 0 1");
    EXPECT_TRUE(contains(caps, make_move_word(E1, D2)));
    auto quiet = quiet_of("3rk3/8/8/8/8/8/3n4/4K3 w - - 0 1");
    for (Move m : quiet) {
        EXPECT_EQ(t.board.state->black_attacks & bit_of(move_to(m)), 0u) << m;
    }
    EXPECT_FALSE(contains(quiet, make_move_word(E1, F1)));
    EXPECT_TRUE(contains(quiet, make_move_word(E1, E2)));
}

TEST(Generators, QuietCheckFlags) {
    // Black king on e8; direct checks from the destination are flagged, king moves never.
    const auto quiet = quiet_of("4k3/8/5P2/8/4N3/3B4/8/4K2R w - - 0 1");
    auto flagged = [&](int from, int to) {
        for (Move m : quiet)
            if ((m & MOVE_MASK) == make_move_word(from, to)) return (m & MOVE_CHECK_FLAG) != 0;
        ADD_FAILURE() << "move missing " << from << "-" << to;
        return false;
    };
    struct Case {
        int from, to;
        bool check;
    };
    const Case cases[] = {{H1, H8, true}, {H1, H7, false}, {E4, D6, true}, {E4, G5, false},
                          {D3, B5, true}, {D3, A6, false}, {F6, F7, true}, {E1, F1, false}};
    for (const Case &c : cases) EXPECT_EQ(flagged(c.from, c.to), c.check) << c.from << "-" << c.to;
}

TEST(Evasions, RookCheckOnTheFile) {
    // King moves avoid e2 (behind the king on the check line), the bishop takes, queen and knight interpose.
    const auto moves = evasions_of("4r1k1/8/8/8/B7/8/3P1P2/2N1K2Q w - - 0 1", ALL_SQUARES);
    auto ids = identities(moves);
    std::sort(ids.begin(), ids.end());
    std::vector<Move> expected = {make_move_word(E1, D1), make_move_word(E1, F1), make_move_word(A4, E8),
                                  make_move_word(H1, E4), make_move_word(C1, E2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // A quiet interposition carries the victim-0 value of its piece.
    for (Move m : moves)
        if ((m & MOVE_MASK) == make_move_word(H1, E4)) {
            EXPECT_EQ(m >> 16, 0x0200u);
        }
}

TEST(Evasions, DoubleCheckAllowsOnlyKingMoves) {
    // Rook e8 and knight f3 both check the king on e1.
    const auto moves = evasions_of("4r1k1/8/8/8/8/5n2/8/R3K3 w - - 0 1", ALL_SQUARES);
    ASSERT_FALSE(moves.empty());
    for (Move m : moves) EXPECT_EQ(move_from(m), E1) << m;
    EXPECT_FALSE(contains(moves, make_move_word(E1, E2)));
    // A pawn as one checker: its line is no escape restriction.
    const auto with_pawn = evasions_of("4k3/8/8/8/8/8/3p4/R3K2r w - - 0 1", ALL_SQUARES);
    for (Move m : with_pawn) EXPECT_EQ(move_from(m), E1) << m;
}

TEST(Evasions, TargetsRestrictToCaptures) {
    const char *fen = "4r1k1/8/8/8/8/8/3n4/4K2R w - - 0 1";
    EXPECT_EQ(identities(evasions_of(fen)), std::vector<Move>{make_move_word(E1, D2)});
    EXPECT_EQ(evasions_of(fen, ALL_SQUARES).size(), 3u); // and Kd1, Kf2
}

TEST(Evasions, NoPawnStepOntoTheChecker) {
    // A knight on e4 (or a pawn on e4) checks; the e2 pawn may not double-step onto it.
    struct Case {
        const char *fen;
        uint64_t d1, d2, d3;
    };
    const Case cases[] = {{"4k3/8/8/8/4n3/8/3KP3/8 w - - 0 1", 6, 78, 464},
                          {"4k3/8/8/8/4p3/3K4/4P3/8 w - - 0 1", 7, 40, 302},
                          {"8/3kp3/8/4N3/8/8/8/4K3 b - - 0 1", 6, 78, 464}};
    for (const Case &c : cases) {
        const auto moves = evasions_of(c.fen, ALL_SQUARES);
        EXPECT_FALSE(contains(moves, make_move_word(E2, E4))) << c.fen;
        EXPECT_FALSE(contains(moves, make_move_word(E7, E5))) << c.fen;
        load_fen(c.fen);
        EXPECT_EQ(perft(t, 1), c.d1) << c.fen;
        EXPECT_EQ(perft(t, 2), c.d2) << c.fen;
        EXPECT_EQ(perft(t, 3), c.d3) << c.fen;
    }
}

TEST(Generators, MostMovesStayWithinTheList) {
    // The position with the most legal moves known (218).
    load_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    Move list[MOVE_LIST_SIZE];
    EXPECT_LT(gen_all_moves(t, list) - list, MOVE_LIST_SIZE);
    EXPECT_EQ(perft(t, 1), 218u);
}
