/*
 * Drives the static exchange check and the move validity check from two tables, where a row names
 * a position, one move and the answer wanted. For a row, load_fen sets up the thread record t,
 * make_move_word packs the move, and the White or Black variant of the check runs according to the
 * side to move. Both tests reuse that one board, and a row replaces the position the row before it
 * left. Moves go in unfiltered, so the validity table can hold impossible ones.
 */
#include <gtest/gtest.h>

#include "board/see.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

// One row of either table. A kind of 0 means a move without a special kind; en passant, castling
// and promotion need their MOVE_KIND_ value. The verdict in expected belongs to whichever check
// the test runs.
struct MoveTestCase {
    const char *fen;
    int from, to;
    uint32_t kind;
    bool expected;
    // Printed only when the row fails; it has no part in the verdict.
    const char *why;
};

// Asks whether the exchange that the move starts is acceptable to the side making it. Loading must
// come first, because white_to_move, which picks the variant, is read from the new position.
bool see_of(const MoveTestCase &c) {
    load_fen(c.fen);
    const Move m = make_move_word(c.from, c.to, c.kind);
    return t.board.white_to_move ? see_ok_white(t, m) : see_ok_black(t, m);
}

// Follows the same path as see_of but ends in the validity check. The side comes from the FEN and
// not from the piece on the from square, so the row with Black to move and e1 to e2 asks Black's
// check about a White king.
bool valid_of(const MoveTestCase &c) {
    load_fen(c.fen);
    const Move m = make_move_word(c.from, c.to, c.kind);
    return t.board.white_to_move ? move_valid_white(t, m) : move_valid_black(t, m);
}

} // namespace

// An even exchange counts as acceptable, a losing one does not. After d2-d4, c5xd4, e3xd4 each
// side has lost a pawn, so true is expected. With a Black knight on b5 the exchange goes on with
// Nxd4, White has lost two pawns for one, and the answer turns to false.
TEST(StaticExchange, Cases) {
    // Some rows form pairs that differ by one piece, so a failure points at one rule. With a rook
    // on h6 the c6 pawn is pinned to its king on a6 and cannot retake on d5; with the rook on h8
    // it can, and White has given a rook for a bishop.
    const MoveTestCase cases[] = {
        {"4k3/8/2p5/3b4/8/8/8/3RK3 w - - 0 1", D1, D5, 0, false, "rook takes a bishop a pawn defends"},
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", D1, D5, 0, true, "queen takes an undefended pawn"},
        {"3rk3/8/8/3p4/8/4N3/8/3RK3 w - - 0 1", E3, D5, 0, true, "knight takes, rooks trade behind"},
        {"4k3/8/8/2p5/8/5N2/8/4K3 w - - 0 1", F3, D4, 0, false, "knight steps where a pawn takes"},
        {"4k3/8/8/2p5/8/4P3/3P4/4K3 w - - 0 1", D2, D4, 0, true, "pawn step, pawns trade, nothing follows"},
        {"4k3/8/8/1np5/8/4P3/3P4/4K3 w - - 0 1", D2, D4, 0, false, "pawn step, the knight takes last"},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", E1, D2, 0, true, "king takes an undefended pawn"},
        {"4k3/8/8/8/8/1n6/3p4/4K3 w - - 0 1", E1, D2, 0, false, "king takes a defended pawn"},
        {"8/8/k1p4R/3b4/8/8/8/3RK3 w - - 0 1", D1, D5, 0, true, "the only defender is pinned"},
        {"7R/8/k1p5/3b4/8/8/8/3RK3 w - - 0 1", D1, D5, 0, false, "the same defender unpinned"},
        {"3rk3/8/3n4/8/8/8/3R4/3QK3 w - - 0 1", D2, D6, 0, true, "the queen behind the rook recaptures"},
        {"3rk3/8/3n4/8/8/8/3R4/4K3 w - - 0 1", D2, D6, 0, false, "no second attacker"},
        // Black's mirrors.
        {"3rk3/8/8/8/3B4/2P5/8/4K3 b - - 0 1", D8, D4, 0, false, "rook takes a bishop a pawn defends"},
        {"3qk3/8/8/8/3P4/8/8/4K3 b - - 0 1", D8, D4, 0, true, "queen takes an undefended pawn"},
        {"3rk3/8/4n3/8/3P4/8/8/3RK3 b - - 0 1", E6, D4, 0, true, "knight takes, rooks trade behind"},
    };
    // EXPECT_EQ does not end the loop, so one run reports every failing row.
    for (const MoveTestCase &c : cases) EXPECT_EQ(see_of(c), c.expected) << c.why << ": " << c.fen;
}

// Covers moves that do not fit the position as well as good ones. In castling, an attack matters
// only on squares the king stands on or crosses: going e1-d1-c1 it is stopped by an attack on d1,
// while b1, which only the rook passes, may be attacked.
TEST(MoveValidity, Cases) {
    // load_fen takes the castling letters as written, so the row with KQ and no rook on h1 reaches
    // the check with the king-side right still set, and the check itself has to look for the rook.
    const MoveTestCase cases[] = {
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", E2, E3, 0, false, "pawn step onto a piece"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E2, E3, 0, true, "pawn step"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E2, E4, 0, true, "double step"},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", E2, E4, 0, false, "double step onto a piece"},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", E2, E4, 0, false, "double step through a piece"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, MOVE_KIND_EN_PASSANT, true, "en passant"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", E5, D6, MOVE_KIND_EN_PASSANT, false, "en passant no longer on"},
        {"4k3/8/8/p6P/8/8/8/4K3 w - - 0 1", H5, A5 + 8, 0, false, "a capture may not wrap round the board"},
        {"4k3/8/8/8/7P/8/8/4K3 w - a6 0 1", H4, A6, MOVE_KIND_EN_PASSANT, false, "en passant from afar"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, 0, false, "reaching the last rank needs a promotion"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, MOVE_KIND_PROMO_QUEEN, true, "promotion"},
        {"4k3/8/P7/8/8/8/8/4K3 w - - 0 1", A6, A7, MOVE_KIND_PROMO_QUEEN, false,
         "promotion short of the last rank"},
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, MOVE_KIND_PROMO_KNIGHT, false,
         "a rook move with a promotion kind"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", B1, C3, MOVE_KIND_EN_PASSANT, false,
         "a knight move with the en-passant kind"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, G1, MOVE_KIND_CASTLE, true, "castling"},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", E1, G1, MOVE_KIND_CASTLE, false,
         "castling after the right is lost"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, F1, MOVE_KIND_CASTLE, false, "castling kind on a king step"},
        {"4k3/8/8/8/8/8/4Q3/R3K2R w KQ - 0 1", E2, G1, MOVE_KIND_CASTLE, false,
         "castling kind on a queen move"},
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", E1, G1, MOVE_KIND_CASTLE, false, "castling without the rook"},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, G1, MOVE_KIND_CASTLE, false, "castling out of check"},
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, C1, MOVE_KIND_CASTLE, false, "castling across d1 attacked"},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, C1, MOVE_KIND_CASTLE, true, "b1 may be attacked"},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", E1, D1, 0, false, "capturing an own piece"},
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", E1, D2, 0, false, "king step into an attack"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", E1, D1, 0, true,
         "behind the king the attack set cannot tell; the search takes it back"},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", A1, H8, 0, true, "bishop along an open diagonal"},
        {"4k3/8/8/8/8/8/1p6/B3K3 w - - 0 1", A1, H8, 0, false, "bishop through a piece"},
        {"4k3/8/8/8/8/8/1p6/B3K3 w - - 0 1", A1, B2, 0, true, "bishop takes the piece that blocks it"},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", A1, A5, 0, false, "bishop along a file"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", A1, A8, 0, true, "rook along an open file"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", A1, B2, 0, false, "rook one step on a diagonal"},
        {"4k3/8/8/8/8/8/8/R1n1K3 w - - 0 1", A1, D1, 0, false, "rook through a piece on its rank"},
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", D4, H8, 0, true, "queen along an open diagonal"},
        {"4k3/8/5p2/8/3Q4/8/8/4K3 w - - 0 1", D4, G7, 0, false, "queen through a piece on a diagonal"},
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", D4, E6, 0, false, "queen with a knight's jump"},
        {"4k3/8/8/8/4R3/8/8/4K3 w - - 0 1", E4, E8, 0, false, "capturing the king"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", E1, E2, 0, false, "moving the opponent's piece"},
        // Black's mirrors.
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", E7, E6, 0, false, "pawn step onto a piece"},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E7, E5, 0, true, "double step"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", E8, C8, MOVE_KIND_CASTLE, true, "castling"},
        {"r3k2r/8/8/8/8/8/8/4K3 b k - 0 1", E8, C8, MOVE_KIND_CASTLE, false,
         "castling after the right is lost"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", A2, A1, 0, false, "reaching the first rank needs a promotion"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", E4, D3, MOVE_KIND_EN_PASSANT, true, "en passant"},
    };
    for (const MoveTestCase &c : cases) EXPECT_EQ(valid_of(c), c.expected) << c.why << ": " << c.fen;
}
