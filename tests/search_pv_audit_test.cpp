// The principal-variation node, the nodes in check and the exclusion search, each asked one narrow
// question on a small position set up from a FEN.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/make_move.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/node_support.hpp"
#include "search/trans.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"

namespace zephalin {
namespace {

constexpr int TEST_HASH_MEGABYTES = 16;
constexpr int CLEARED_SLOTS = 256;

// A new game on the FEN with the root record prepared as the search start prepares it.
void start_from(const char *fen) {
    static const bool ready = [] {
        init_engine_tables();
        trans_resize(TEST_HASH_MEGABYTES);
        return true;
    }();
    (void)ready;
    new_game();
    set_position_from_fen(fen);
    const int n = static_cast<int>(board.state - board.state_stack);
    for (int i = 0; i <= n; ++i) board.key_history[i] = board.state_stack[i].key;
    board.key_history_top = n;
    board.state_stack[SEARCH_ROOT_SLOT] = *board.state;
    board.state_stack[0] = PlyState{};
    for (int i = SEARCH_ROOT_SLOT + 1; i < CLEARED_SLOTS; ++i) board.state_stack[i] = PlyState{};
    board.state = &board.state_stack[SEARCH_ROOT_SLOT];
    white_move_count = black_move_count = null_move_count = 0;
    trans_next_age();
    evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
}

// A capture takes a piece: en passant does, a promotion onto an empty square does not, whatever bits its
// kind shares with en passant.
TEST(NodeMoveTests, CaptureMeansAPieceIsTaken) {
    start_from("r3k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
    struct Case {
        uint32_t move;
        bool capture;
        bool quiet;
    };
    static const Case cases[] = {
        {make_move_word(B7, B8, MOVE_KIND_PROMO_QUEEN), false, false},
        {make_move_word(B7, B8, MOVE_KIND_PROMO_ROOK), false, false},
        {make_move_word(B7, B8, MOVE_KIND_PROMO_BISHOP), false, false},
        {make_move_word(B7, B8, MOVE_KIND_PROMO_KNIGHT), false, false},
        {make_move_word(B7, A8, MOVE_KIND_PROMO_QUEEN), true, false},
        {make_move_word(E5, D6, MOVE_KIND_EN_PASSANT), true, false},
        {make_move_word(A1, A8), true, false},
        {make_move_word(E1, G1, MOVE_KIND_CASTLE), false, true},
        {make_move_word(H1, H5), false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(node::is_capture(c.move), c.capture) << std::hex << c.move;
        EXPECT_EQ(node::is_quiet(c.move), c.quiet) << std::hex << c.move;
    }
}

} // namespace
} // namespace zephalin
