#include <gtest/gtest.h>

#include <cstring>

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "eval/evaluate.hpp"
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

struct Quiescence : ::testing::Test {
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
        // A small table keeps the many clears of these tests cheap.
        if (trans_entry_count != TRANS_MIN_ENTRIES) trans_resize(TRANS_MIN_MEGABYTES);
    }

    // Sets up a FEN and places it at the search root as a search start does: the key list rebuilt
    // from the game's records, the current record copied into the root slot, the slots above cleared.
    static void set_root(const char *fen) {
        ::testing::internal::CaptureStdout();
        set_position_from_fen(t, fen);
        ::testing::internal::GetCapturedStdout();
        prepare_search_root(t, false);
        trans_clear();
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    }

    // Makes a move of the side to move as the root does: make, then evaluate the child fully.
    static void make_root_move(const char *text) {
        const Move m = move_from_text(t, text);
        if (t.board.white_to_move) {
            make_move_white(t, m);
        } else {
            make_move_black(t, m);
        }
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, m);
    }

    static void make_root_move_word(Move m) {
        if (t.board.white_to_move) {
            make_move_white(t, m);
        } else {
            make_move_black(t, m);
        }
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, m);
    }

    static int pv(int alpha, int beta, int qdepth) {
        return t.board.white_to_move ? qsearch_pv_white(t, alpha, beta, qdepth)
                                     : qsearch_pv_black(t, alpha, beta, qdepth);
    }
    static int zero_window(int beta, int qdepth) {
        return t.board.white_to_move ? qsearch_white(t, beta, qdepth) : qsearch_black(t, beta, qdepth);
    }
};

// A rook mates on the back rank.
constexpr const char *BACK_RANK = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

} // namespace

TEST_F(Quiescence, MateFoundByAQuietCheckScoresFromTheRoot) {
    set_root(BACK_RANK);
    EXPECT_EQ(qsearch_pv_white(t, -MATE_SCORE, MATE_SCORE, 1), MATE_SCORE - 1);

    // The mated side at ply 1: with the stand pat above beta every evasion is generated, none exists.
    set_root(BACK_RANK);
    make_root_move("a1a8");
    const int eval = t.board.state->eval;
    EXPECT_EQ(qsearch_check_black(t, eval - 100, 0), -29999);
    EXPECT_EQ(qsearch_pv_check_black(t, -MATE_SCORE, MATE_SCORE, 0), -29999);
    // Below beta only captures are looked for: no mate is claimed, the stand pat (+200) is returned.
    trans_clear();
    EXPECT_EQ(qsearch_check_black(t, eval + 400, 0), eval + 210);
}

TEST_F(Quiescence, StandPatAboveBetaReturnsAtOnce) {
    set_root(START_FEN);
    const int eval = t.board.state->eval;
    const uint64_t nodes = t.white_move_count;
    EXPECT_EQ(qsearch_white(t, eval, 0), eval + 5);
    EXPECT_EQ(t.white_move_count, nodes); // no move was made
}

TEST_F(Quiescence, FarBelowBetaPawnCapturesGiveWayToAFlatBonus) {
    // The rook could take the loose pawn on a3. Far below beta pawns leave the targets and the attacked
    // pawn is counted as 160 instead; close to beta the capture is searched.
    set_root("4k3/8/8/8/8/p7/8/R3K3 w - - 0 1");
    const int eval = t.board.state->eval;
    const uint64_t nodes = t.white_move_count;
    EXPECT_EQ(qsearch_white(t, eval + 400, 0), eval + 165);
    EXPECT_EQ(t.white_move_count, nodes);
    trans_clear();
    EXPECT_GT(qsearch_white(t, eval + 60, 0), eval + 5);
    EXPECT_GT(t.white_move_count, nodes);
}

TEST_F(Quiescence, RepetitionScoresZero) {
    // The root repeats the position four half moves earlier, with no capture or pawn move between.
    set_root("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const char *line[] = {"a1a2", "e8d8", "a2a1", "d8e8"};
    for (const char *m : line) make_root_move(m);
    EXPECT_EQ(qsearch_pv_white(t, -MATE_SCORE, MATE_SCORE, 1), 0);
    EXPECT_EQ(qsearch_white(t, -500, 0), 0);
}

TEST_F(Quiescence, WinsMaterialAndAvoidsLosingCaptures) {
    struct Case {
        const char *fen;
        int least_gain, most_gain; // over the root's own evaluation
    };
    static const Case cases[] = {
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 700, 1200},    // a pawn takes a hanging queen
        {"4k3/pp6/8/3r4/8/4N3/PP6/4K3 w - - 0 1", 350, 800}, // a knight takes a loose rook
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", -50, 150},    // Qxd5 cxd5 is refused
        {"4k3/8/8/8/3p4/4P3/8/2R1K3 b - - 0 1", 40, 250},    // Black takes a loose pawn
    };
    for (const Case &c : cases) {
        set_root(c.fen);
        const int eval = t.board.state->eval;
        const int score = pv(-MATE_SCORE, MATE_SCORE, 1);
        EXPECT_GE(score, eval + c.least_gain) << c.fen;
        EXPECT_LE(score, eval + c.most_gain) << c.fen;
        // The zero-window search sees a gain that clears its bound.
        if (c.least_gain > 0) {
            set_root(c.fen);
            EXPECT_GE(zero_window(eval + c.least_gain, 0), eval + c.least_gain) << c.fen;
        }
    }
}

TEST_F(Quiescence, MirroredPositionsScoreAlike) {
    static const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
        BACK_RANK,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char *fen : fens) {
        set_root(fen);
        const int score = pv(-MATE_SCORE, MATE_SCORE, 1);
        const int zero = zero_window(score, 0);
        const std::string mirrored = zephalin::testing::mirror_fen(fen);
        set_root(mirrored.c_str());
        EXPECT_EQ(pv(-MATE_SCORE, MATE_SCORE, 1), score) << fen;
        EXPECT_EQ(zero_window(score, 0), zero) << fen;
    }
}

TEST_F(Quiescence, NodeAtThePlyBoundReturnsItsEvaluation) {
    // Null moves carry the line up to the bound; there every variant returns the static evaluation at
    // once, draws or not, and writes nothing above its own slot.
    set_root("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    for (int i = 0; i < MAX_SEARCH_PLY; ++i) null_move_make(t);
    ASSERT_TRUE(at_ply_limit(t));
    ASSERT_TRUE(t.board.white_to_move);
    PlyState &above = t.board.state[1];
    std::memset(static_cast<void *>(&above), 0xA5, sizeof(PlyState));
    PlyState sentinel;
    std::memcpy(static_cast<void *>(&sentinel), &above, sizeof(PlyState));
    const int top = t.board.key_history_top;
    const uint64_t nodes = t.white_move_count;
    const int eval = t.board.state->eval;
    EXPECT_EQ(qsearch_white(t, eval - 50, 0), eval);
    EXPECT_EQ(qsearch_check_white(t, eval + 50, 0), eval);
    EXPECT_EQ(qsearch_pv_white(t, -MATE_SCORE, MATE_SCORE, 1), eval);
    EXPECT_EQ(qsearch_pv_check_white(t, -MATE_SCORE, MATE_SCORE, 1), eval);
    EXPECT_EQ(std::memcmp(&sentinel, &above, sizeof(PlyState)), 0);
    EXPECT_EQ(t.board.key_history_top, top);
    EXPECT_EQ(t.white_move_count, nodes);
    for (int i = 0; i < MAX_SEARCH_PLY; ++i) null_move_undo(t);
    EXPECT_EQ(search_ply(t), 0);
}

TEST_F(Quiescence, QuietChecksOnlyInTheFirstPlies) {
    // Ra8 mates; the zero-window search tries quiet checks down to qdepth -1 (when eval >= beta - 196).
    set_root(BACK_RANK);
    const int beta = t.board.state->eval + 150;
    EXPECT_EQ(qsearch_white(t, beta, -1), MATE_SCORE - 1); // Black is mated at ply 1
    trans_clear();
    EXPECT_EQ(qsearch_white(t, beta, -2), t.board.state->eval + 5); // no checks: the stand pat fails low
}

namespace {

// A small generator of its own, so that the lines played do not depend on anything else.
struct LineRandom {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

// The legal moves of the side to move, found by making each generated move.
int legal_moves(Move *out) {
    Move list[MOVE_LIST_SIZE];
    Move *end;
    const bool white = t.board.white_to_move;
    const bool in_check = (white ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
    if (in_check) {
        end = white ? gen_evasions_white(t, list, ALL_SQUARES) : gen_evasions_black(t, list, ALL_SQUARES);
    } else {
        const uint64_t enemies = t.board.piece_bb[white ? BLACK_PIECES : WHITE_PIECES];
        end = white ? gen_captures_white(t, list, enemies) : gen_captures_black(t, list, enemies);
        end = white ? gen_quiet_white(t, end) : gen_quiet_black(t, end);
    }
    int n = 0;
    for (Move *p = list; p < end; ++p) {
        const Move m = *p & MOVE_MASK;
        white ? make_move_white(t, m) : make_move_black(t, m);
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, m);
        const bool illegal = (white ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
        white ? unmake_move_white(t, m) : unmake_move_black(t, m);
        if (!illegal) out[n++] = m;
    }
    return n;
}

} // namespace

TEST_F(Quiescence, RandomLinesLeaveTheBoardAsFound) {
    LineRandom random{20261222};
    int positions = 0;
    for (int game = 0; game < 12 && positions < 300; ++game) {
        set_root(START_FEN);
        for (int ply = 0; ply < 60; ++ply) {
            const bool in_check =
                (t.board.white_to_move ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
            const Board before = t.board;
            const uint64_t key = t.board.state->key;
            const int beta = t.board.state->eval + static_cast<int>(random.next() % 400) - 200;
            int score;
            if (t.board.white_to_move) {
                score = in_check ? qsearch_pv_check_white(t, beta - 100, beta + 100, 1)
                                 : qsearch_pv_white(t, beta - 100, beta + 100, 1);
                score = in_check ? qsearch_check_white(t, beta, 0) : qsearch_white(t, beta, 0);
            } else {
                score = in_check ? qsearch_pv_check_black(t, beta - 100, beta + 100, 1)
                                 : qsearch_pv_black(t, beta - 100, beta + 100, 1);
                score = in_check ? qsearch_check_black(t, beta, 0) : qsearch_black(t, beta, 0);
            }
            ++positions;
            ASSERT_GE(score, -MATE_SCORE);
            ASSERT_LE(score, MATE_SCORE);
            ASSERT_EQ(std::memcmp(t.board.mailbox, before.mailbox, sizeof t.board.mailbox), 0);
            ASSERT_EQ(std::memcmp(t.board.piece_bb, before.piece_bb, sizeof t.board.piece_bb), 0);
            ASSERT_EQ(t.board.occupied, before.occupied);
            ASSERT_EQ(t.board.occupied_file, before.occupied_file);
            ASSERT_EQ(t.board.occupied_diag_h1a8, before.occupied_diag_h1a8);
            ASSERT_EQ(t.board.occupied_diag_a1h8, before.occupied_diag_a1h8);
            ASSERT_EQ(t.board.white_to_move, before.white_to_move);
            ASSERT_EQ(t.board.white_king_square, before.white_king_square);
            ASSERT_EQ(t.board.black_king_square, before.black_king_square);
            ASSERT_EQ(t.board.state, before.state);
            ASSERT_EQ(t.board.key_history_top, before.key_history_top);
            ASSERT_EQ(t.board.state->key, key);

            Move moves[MOVE_LIST_SIZE];
            const int n = legal_moves(moves);
            if (n == 0 || fifty_move_draw(t)) break;
            make_root_move_word(moves[random.next() % n]);
        }
    }
    EXPECT_GE(positions, 300);
}
