#include <gtest/gtest.h>

#include "board/attacks.hpp"
#include "eval/attack_pass.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

uint64_t squares(std::initializer_list<int> list) {
    uint64_t set = 0;
    for (int sq : list) set |= bit_of(sq);
    return set;
}

} // namespace

TEST(AttackPass, StartPosition) {
    load_fen(START_FEN);
    const PlyState &s = *t.board.state;
    // Ranks 2 and 3 plus the first-rank squares the pieces see (all but a1 and h1).
    EXPECT_EQ(s.white_attacks, 0x0000000000FFFF7EULL);
    EXPECT_EQ(s.black_attacks, 0x7EFFFF0000000000ULL);
    EXPECT_EQ(s.white_checkers | s.black_checkers | s.white_xray_blockers | s.black_xray_blockers, 0u);
}

TEST(AttackPass, CheckersOfEveryKind) {
    struct Case {
        const char *fen;
        uint64_t white_checkers, black_checkers;
    };
    const Case cases[] = {
        {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", squares({D7}), 0},                // pawn
        {"4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", squares({D6}), 0},                // knight
        {"4k3/8/8/8/B7/8/8/4K3 b - - 0 1", squares({A4}), 0},                 // bishop
        {"4k3/8/8/8/8/8/8/4KR1r w - - 0 1", 0, 0},                            // the rook is blocked
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", 0, squares({H1})},                 // rook along the rank
        {"8/8/8/8/8/8/3k4/4K2q w - - 0 1", squares({E1}), squares({D2, H1})}, // kings side by side
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 0, squares({D2})},                // Black pawn
    };
    for (const Case &c : cases) {
        load_fen(c.fen);
        EXPECT_EQ(t.board.state->white_checkers, c.white_checkers) << c.fen;
        EXPECT_EQ(t.board.state->black_checkers, c.black_checkers) << c.fen;
    }
}

TEST(AttackPass, XrayBlockersAndPinSources) {
    // White rook a8 pins the Black knight d8 against the king e8... it stands alone between them.
    load_fen("R2nk3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, squares({D8}));
    EXPECT_EQ(t.pin_source_white[D8], A8);
    // Two pieces between: no blocker. A piece of either colour counts.
    load_fen("R1nnk3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, 0u);
    load_fen("4k3/8/8/8/4Q3/8/4B3/4K2r b - - 0 1");
    EXPECT_EQ(t.board.state->black_xray_blockers, 0u); // the rook on h1 attacks e1 directly
    load_fen("4k3/8/8/8/b7/8/2N5/4K3 w - - 0 1");
    EXPECT_EQ(t.board.state->black_xray_blockers, 0u); // a4 shares no line with e1
    load_fen("4k3/8/8/b7/8/2N5/8/4K3 w - - 0 1");
    EXPECT_EQ(t.board.state->black_xray_blockers, squares({C3}));
    EXPECT_EQ(t.pin_source_black[C3], A5);
    // A bishop does not x-ray along a file, a rook not along a diagonal; a queen along both.
    load_fen("4k3/4p3/8/8/8/8/8/4B1K1 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, 0u);
    load_fen("4k3/4p3/8/8/8/8/8/4Q1K1 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, squares({E7}));
    load_fen("4k3/3p4/8/8/Q7/8/8/6K1 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, squares({D7}));
    load_fen("4k3/3p4/8/8/R7/8/8/6K1 w - - 0 1");
    EXPECT_EQ(t.board.state->white_xray_blockers, 0u);
}
