// The principal-variation node, the nodes in check and the exclusion search, each asked one narrow
// question on a small position set up from a FEN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/make_move.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/exclude.hpp"
#include "search/in_check.hpp"
#include "search/node_support.hpp"
#include "search/pv.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

namespace zephalin {
namespace {

constexpr int TEST_HASH_MEGABYTES = 16;

// A new game on the FEN with the root record prepared as the search start prepares it.
void start_from(const char *fen) {
    static const bool ready = [] {
        init_engine_tables(t);
        trans_resize(TEST_HASH_MEGABYTES);
        return true;
    }();
    (void)ready;
    new_game(t);
    set_position_from_fen(t, fen);
    prepare_search_root(t, false);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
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
        EXPECT_EQ(node::is_capture(t, c.move), c.capture) << std::hex << c.move;
        EXPECT_EQ(node::is_quiet(t, c.move), c.quiet) << std::hex << c.move;
    }
}

// The greatest depth of either half among the table entries of `key`.
int deepest_entry(uint64_t key) {
    const TransEntry *bucket = trans_bucket(key);
    int depth = 0;
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
        if (bucket[i].check == trans_check(key)) depth = std::max(depth, trans_deeper_half(bucket[i]));
    return depth;
}

// The key of the position after a move of the side to move.
uint64_t child_key(uint32_t move) {
    uint64_t key;
    if (t.board.white_to_move) {
        make_move_white(t, move);
        key = t.board.state->key;
        unmake_move_white(t, move);
    } else {
        make_move_black(t, move);
        key = t.board.state->key;
        unmake_move_black(t, move);
    }
    return key;
}

// In check with a single evasion, a quiet king move that checks nothing: as the hash move (found by the
// internal iterative deepening above depth 5) it keeps the node's depth, otherwise it loses a ply.
TEST(PvNode, SingleEvasionKeepsTheDepthOnlyAsTheHashMove) {
    const char *fen = "7k/8/8/8/8/8/7P/r6K w - - 0 1";
    struct Case {
        int depth;
        int child_depth;
    };
    static const Case cases[] = {{6, 6}, {4, 2}};
    for (const Case &c : cases) {
        start_from(fen);
        ASSERT_NE(t.board.state->black_checkers, 0u);
        search_pv_white(t, -MATE_SCORE, MATE_SCORE, c.depth, true);
        EXPECT_EQ(deepest_entry(child_key(make_move_word(H1, G2))), c.child_depth) << "depth " << c.depth;
    }
}

// The extension of a move at a principal-variation node, read from the depth its child stores: the move is
// made the hash move first, so that it is searched at once as a principal-variation child.
TEST(PvNode, MoveExtensionsByKindRankAndPhase) {
    constexpr int DEPTH = 6;
    struct Case {
        const char *fen;
        uint32_t move;
        int extension;
    };
    static const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_move_word(G1, F3), 0},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", make_move_word(E4, D5), 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_word(A1, A8), 1},
        // A passed pawn: 1 from the fourth rank on, 2 from the sixth; a pawn that is not passed gets nothing.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", make_move_word(E2, E3), 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", make_move_word(E2, E4), 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", make_move_word(E4, E5), 1},
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", make_move_word(E5, E6), 2},
        {"4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", make_move_word(E5, E6), 0},
        {"4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", make_move_word(E5, E4), 1},
        {"4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", make_move_word(E4, E3), 2},
        // In check, an evasion is extended while enough material is left.
        {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", make_move_word(C7, C6), 1},
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", make_move_word(E8, D8), 0},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        const bool white = t.board.white_to_move != 0;
        const bool check = (white ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
        trans_store_lower(t.board.state->key, c.move, 1, -MATE_SCORE);
        if (white)
            search_pv_white(t, -MATE_SCORE, MATE_SCORE, DEPTH, check);
        else
            search_pv_black(t, -MATE_SCORE, MATE_SCORE, DEPTH, check);
        EXPECT_EQ(deepest_entry(child_key(c.move)), DEPTH - 2 + c.extension)
            << c.fen << " " << std::hex << c.move;
    }
}

// The depth at which each node in check searches its first evasion (made the hash move), read from the
// depth its child stores: quiet evasions lose more depth with little material left, checking ones keep
// the full depth at the shallow node while enough material is left.
TEST(CheckNodes, FirstEvasionDepthByKindAndMaterial) {
    static const char *quiet_full = "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3";
    static const char *quiet_bare = "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1";
    static const char *check_full = "r1bk1bnr/ppp2ppp/8/8/8/3n4/PPP2PPP/RNBQKBNR w KQ - 0 1";
    static const char *check_bare = "3k4/8/8/8/8/3n4/8/3QK3 w - - 0 1";
    const uint32_t c6 = make_move_word(C7, C6), kd8 = make_move_word(E8, D8), qxd3 = make_move_word(D1, D3);
    using Search = int (*)(int beta, int depth);
    struct Case {
        const char *name;
        const char *fen;
        uint32_t move;
        Search white, black;
        int depth;
        int child_depth;
    };
    static const Case cases[] = {
        {"shallow, quiet", quiet_full, c6, on_record<search_shallow_check_white>,
         on_record<search_shallow_check_black>, 4, 3},
        {"shallow, quiet, bare", quiet_bare, kd8, on_record<search_shallow_check_white>,
         on_record<search_shallow_check_black>, 4, 2},
        {"shallow, check", check_full, qxd3, on_record<search_shallow_check_white>,
         on_record<search_shallow_check_black>, 4, 4},
        {"shallow, check, bare", check_bare, qxd3, on_record<search_shallow_check_white>,
         on_record<search_shallow_check_black>, 4, 3},
        {"cut, quiet", quiet_full, c6, on_record<search_cut_check_white>, on_record<search_cut_check_black>,
         10, 9},
        {"cut, quiet, bare", quiet_bare, kd8, on_record<search_cut_check_white>,
         on_record<search_cut_check_black>, 10, 8},
        {"cut, check", check_full, qxd3, on_record<search_cut_check_white>, on_record<search_cut_check_black>,
         10, 9},
        {"cut, check, bare", check_bare, qxd3, on_record<search_cut_check_white>,
         on_record<search_cut_check_black>, 10, 9},
        {"all, quiet", quiet_full, c6, on_record<search_all_check_white>, on_record<search_all_check_black>,
         10, 9},
        {"all, quiet, bare", quiet_bare, kd8, on_record<search_all_check_white>,
         on_record<search_all_check_black>, 10, 8},
        {"all, check", check_full, qxd3, on_record<search_all_check_white>, on_record<search_all_check_black>,
         10, 9},
        {"all, check, bare", check_bare, qxd3, on_record<search_all_check_white>,
         on_record<search_all_check_black>, 10, 9},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        const bool white = t.board.white_to_move != 0;
        ASSERT_NE(white ? t.board.state->black_checkers : t.board.state->white_checkers, 0u) << c.name;
        trans_store_lower(t.board.state->key, c.move, 1, -MATE_SCORE);
        (white ? c.white : c.black)(t.board.state->eval, c.depth);
        EXPECT_EQ(deepest_entry(child_key(c.move)), c.child_depth) << c.name;
    }
}

// A fail high stores a lower bound marked by the node's kind, and the exclusion searches store theirs under
// the exclusion key only.
TEST(CheckNodes, FailHighStoresTheBoundOfItsKind) {
    static const char *in_check = "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3";
    static const char *quiet = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const uint32_t absent = make_move_word(A1, A2); // no piece stands on a1 in either position
    struct Case {
        const char *name;
        const char *fen;
        int (*search)(int beta, int depth);
        int depth;
        uint8_t flags;
        bool exclusion;
    };
    static const Case cases[] = {
        {"shallow in check", in_check, on_record<search_shallow_check_black>, 4, TRANS_LOWER, false},
        {"cut in check", in_check, on_record<search_cut_check_black>, 10, TRANS_LOWER, false},
        {"all in check", in_check, on_record<search_all_check_black>, 10, TRANS_LOWER | TRANS_LOWER_ALL,
         false},
        {"exclusion in check", in_check,
         [](int beta, int depth) {
             return search_exclude_check_black(t, beta, depth, make_move_word(A1, A2));
         },
         10, TRANS_LOWER, true},
        {"exclusion", quiet,
         [](int beta, int depth) { return search_exclude_white(t, beta, depth, make_move_word(A1, A2)); }, 10,
         TRANS_LOWER, true},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        const int beta = t.board.state->eval - 1000;
        const int score = c.search(beta, c.depth);
        ASSERT_GE(score, beta) << c.name;
        const uint64_t real_key = t.board.state->key;
        const uint64_t key = !c.exclusion                 ? real_key
                             : t.board.white_to_move != 0 ? exclusion_key<White>(t, absent)
                                                          : exclusion_key<Black>(t, absent);
        const TransEntry *bucket = trans_bucket(key);
        const TransEntry *e = nullptr;
        for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
            if (bucket[i].check == trans_check(key) && bucket[i].lower_depth == c.depth) e = &bucket[i];
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->flags, c.flags) << c.name;
        EXPECT_EQ(e->lower_value, score) << c.name;
        if (c.exclusion) {
            EXPECT_EQ(deepest_entry(real_key), 0) << c.name;
        }
    }
}

// The shallow node in check prunes interpositions that lose by exchange, and a node left with nothing
// but a mated score then fails low by one instead of claiming the mate; near a mated bound it searches
// them.
TEST(ShallowCheckNode, LosingInterpositionsArePrunedUnlessBetaIsAMatedBound) {
    // Both interpositions (Nc1, Ne1) lose the knight to the rook; the king has no square.
    const char *fen = "7k/8/8/8/8/3N4/6PP/r6K w - - 0 1";
    start_from(fen);
    EXPECT_EQ(search_shallow_check_white(t, 0, 2), -1);
    start_from(fen);
    EXPECT_GE(search_shallow_check_white(t, -MATE_BOUND, 2), -MATE_BOUND);
}

} // namespace
} // namespace zephalin
