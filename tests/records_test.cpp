// Two searching records in one process. Everything a search writes lies in its thread's record but the
// transposition table, which is emptied before every search here: a search on one record then gives the
// nodes and the moves it gives alone, whatever another record set up and searched in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/pv.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/position.hpp"
#include "shell/root.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

namespace zephalin {
namespace {

constexpr int TEST_HASH_MEGABYTES = 16;
constexpr int DEEPEST = 8; // half plies

struct Step {
    uint64_t nodes;
    uint32_t move;
    int score;
    bool operator==(const Step &) const = default;
};

// A record of its own, set up on a FEN as a search start sets up the main thread's.
std::unique_ptr<RootThread> record_on(const char *fen) {
    auto r = std::make_unique<RootThread>();
    new_game(*r);
    set_position_from_fen(*r, fen);
    prepare_search_root(*r, false);
    evaluate(*r, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    return r;
}

// One iteration of a full-window search of the record's root, on an empty table.
Step search_step(RootThread &r, int depth) {
    trans_clear();
    const bool white = r.board.white_to_move != 0;
    const bool check = (white ? r.board.state->black_checkers : r.board.state->white_checkers) != 0;
    const int score = white ? search_pv_white(r, -MATE_SCORE, MATE_SCORE, depth, check)
                            : search_pv_black(r, -MATE_SCORE, MATE_SCORE, depth, check);
    return {r.white_move_count + r.black_move_count + r.null_move_count,
            static_cast<uint32_t>(r.board.state[1].move & MOVE_MASK), score};
}

std::vector<Step> deepen_alone(const char *fen) {
    auto r = record_on(fen);
    std::vector<Step> steps;
    for (int depth = 2; depth <= DEEPEST; depth += 2) steps.push_back(search_step(*r, depth));
    return steps;
}

TEST(Records, TwoSearchesInOneProcessEachGiveWhatTheyGiveAlone) {
    init_engine_tables(t);
    trans_resize(TEST_HASH_MEGABYTES);
    // A middlegame with White to move and an ending with Black to move: different pieces, pawns and sides,
    // so that a history, pawn hash, cache or gain table shared between the two would change both searches.
    static const char *first = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    static const char *second = "8/5pk1/6p1/3R4/1r5P/6P1/5PK1/8 b - - 0 40";
    const std::vector<Step> first_alone = deepen_alone(first);
    const std::vector<Step> second_alone = deepen_alone(second);
    ASSERT_NE(first_alone.back().move, 0u);
    ASSERT_NE(second_alone.back().move, 0u);

    // Both set up before either searches, then their iterations taken in turn.
    auto a = record_on(first);
    auto b = record_on(second);
    for (int i = 0, depth = 2; depth <= DEEPEST; ++i, depth += 2) {
        EXPECT_EQ(search_step(*a, depth), first_alone[i]) << "first position at depth " << depth;
        EXPECT_EQ(search_step(*b, depth), second_alone[i]) << "second position at depth " << depth;
    }
}

} // namespace
} // namespace zephalin
