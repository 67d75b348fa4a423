// What the quiescence search still looks at depends on how many of its plies lie above the node.
#include <gtest/gtest.h>

#include <cstring>

#include "board/make_move.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/qsearch.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

struct QuiescencePlies : ::testing::Test {
    void SetUp() override {
        init_engine_tables(t);
        if (trans_entry_count != TRANS_MIN_ENTRIES) trans_resize(TRANS_MIN_MEGABYTES);
    }

    // From a new game, as a search start places a position at the root.
    static void set_root(const char *fen) {
        ::testing::internal::CaptureStdout();
        new_game(t);
        set_position_from_fen(t, fen);
        ::testing::internal::GetCapturedStdout();
        prepare_search_root(t, false);
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    }

    static bool has_entry(uint64_t key) {
        const TransEntry *bucket = trans_bucket(key);
        for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
            if (bucket[i].check == trans_check(key)) return true;
        return false;
    }
};

} // namespace

// Qxd5 loses the queen to cxd5 by the exchange count: at the first principal-variation ply it is still
// searched after the other moves (its child leaves an entry in the table), one ply further down it is not.
TEST_F(QuiescencePlies, LosingCapturesOnlyAtTheFirstPrincipalVariationPly) {
    const char *fen = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";
    const Move capture = make_move_word(D1, D5);
    for (int qdepth : {1, 0}) {
        set_root(fen);
        make_move_white(t, capture);
        const uint64_t child = t.board.state->key;
        unmake_move_white(t, capture);
        qsearch_pv_white(t, -MATE_SCORE, MATE_SCORE, qdepth);
        EXPECT_EQ(has_entry(child), qdepth == 1) << "qdepth " << qdepth;
    }
}

// Black in check from the rook: with a single evasion the child keeps the node's quiescence ply and White
// may still answer with quiet knight checks at -1; with a choice of king moves the child is a ply deeper.
// White has nothing to take, so any White move made is such a check.
TEST_F(QuiescencePlies, ASingleEvasionCostsNoPly) {
    struct Case {
        const char *fen;
        int qdepth;
        bool white_checks;
    };
    static const Case cases[] = {
        {"R6k/7p/8/8/3N4/8/8/4K3 b - - 0 1", -1, true}, // only Kg7
        {"R6k/7p/8/8/3N4/8/8/4K3 b - - 0 1", -2, false},
        {"R6k/8/8/8/3N4/8/8/4K3 b - - 0 1", 0, true}, // Kg7 or Kh7
        {"R6k/8/8/8/3N4/8/8/4K3 b - - 0 1", -1, false},
    };
    for (const Case &c : cases) {
        set_root(c.fen);
        ASSERT_NE(t.board.state->white_checkers, 0u) << c.fen;
        // At or below the stand pat every evasion is tried, and White's stand pat stays below its bound.
        const int beta = t.board.state->eval - 50;
        const uint64_t before = t.white_move_count;
        qsearch_check_black(t, beta, c.qdepth);
        EXPECT_EQ(t.white_move_count > before, c.white_checks) << c.fen << " qdepth " << c.qdepth;
    }
}
