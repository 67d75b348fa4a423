// A position and its colour-flipped mirror must search alike. Exact scores may differ where moves of
// equal ordering value come in another order (ties fall to the square numbers, which the mirror changes,
// and a fail-soft node returns the first score that clears its bound). Whether the zero-window quiescence
// fails high or low does not depend on that order, so it must agree move for move between the twins.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/see.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawns.hpp"
#include "search/conventions.hpp"
#include "search/qsearch.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// From a new game, as a search start places a position at the root.
void set_root(const std::string &fen) {
    ::testing::internal::CaptureStdout();
    new_game(t);
    set_position_from_fen(t, fen.c_str());
    ::testing::internal::GetCapturedStdout();
    prepare_search_root(t, false);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
}

int zero_window(int beta) {
    const bool white = t.board.white_to_move;
    const bool in_check = (white ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
    if (white) return in_check ? qsearch_check_white(t, beta, 0) : qsearch_white(t, beta, 0);
    return in_check ? qsearch_check_black(t, beta, 0) : qsearch_black(t, beta, 0);
}

std::vector<std::string> random_positions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(ZEPHALIN_TEST_DATA) + "/perft_random.txt");
    for (std::string line; std::getline(in, line);) fens.push_back(line.substr(0, line.find(';')));
    return fens;
}

} // namespace

// Bounds around the evaluation reach every branch of the delta pruning and of the quiet checks.
TEST(SearchMirror, QuiescenceFailsHighOrLowAlikeInBothColours) {
    init_engine_tables(t);
    if (trans_entry_count != TRANS_MIN_ENTRIES) trans_resize(TRANS_MIN_MEGABYTES);
    static const int offsets[] = {-120, 20, 120, 180, 260, 420, 650, 950};
    const std::vector<std::string> fens = random_positions();
    ASSERT_GE(fens.size(), 200u);
    for (const std::string &fen : fens) {
        const std::string mirror = zephalin::testing::mirror_fen(fen);
        set_root(fen);
        const int eval = t.board.state->eval;
        set_root(mirror);
        ASSERT_EQ(t.board.state->eval, eval) << fen;
        for (int offset : offsets) {
            const int beta = eval + offset;
            set_root(fen);
            const bool high = zero_window(beta) >= beta;
            set_root(mirror);
            EXPECT_EQ(zero_window(beta) >= beta, high) << fen << " beta = eval + " << offset;
        }
    }
}

// Four Black passers against one White pawn: the connected-passer bonus looks back at the first two passers
// scored, so both colours must take their pawns in the mirrored order (ranks from their own side, files from
// a to h) for the structure to score alike.
TEST(SearchMirror, PawnStructureOfManyPassersMirrors) {
    init_engine_tables(t);
    static const char *fens[] = {
        "8/7k/R7/7p/Pp3pp1/7K/8/8 w - - 0 1",
        "8/7k/RPn5/p6p/Pp3pp1/4n2K/8/RN6 w - - 0 1",
    };
    for (const char *fen : fens) {
        set_root(fen);
        PawnEntry original{};
        evaluate_pawns(t, original);
        const int eval = t.board.state->eval;
        set_root(zephalin::testing::mirror_fen(fen));
        PawnEntry mirrored{};
        evaluate_pawns(t, mirrored);
        EXPECT_EQ(opening(mirrored.score), -opening(original.score)) << fen;
        EXPECT_EQ(endgame(mirrored.score), -endgame(original.score)) << fen;
        EXPECT_EQ(t.board.state->eval, eval) << fen;
    }
}

// Qg8 blocks the check; White holds g8 with two queens, and which one takes first decides whether the Black
// queen on c4 joins in behind the one on f7. The mirrored test must choose the mirrored queen.
TEST(SearchMirror, ExchangeTestTakesTheMirroredAttackerAmongEquals) {
    init_engine_tables(t);
    const char *fen = "1Q5k/5Q2/3p1P2/2p1p3/2q5/3RR3/2BK4/2B3q1 b - - 0 1";
    set_root(fen);
    const bool black = see_ok_black(t, make_move_word(G1, G8));
    set_root(zephalin::testing::mirror_fen(fen));
    EXPECT_EQ(see_ok_white(t, make_move_word(G8, G1)), black);
}
