#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/movegen.hpp"
#include "board/picker.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

struct Picker : ::testing::Test {
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
    }
    static void set_fen(const char *fen) {
        ::testing::internal::CaptureStdout();
        set_position_from_fen(t, fen);
        ::testing::internal::GetCapturedStdout();
        t.board.state->killer1 = t.board.state->killer2 = 0;
    }
};

Move word(const char *text) { return move_from_text(t, text); }

// Every move of a sequence in 15-bit form, in the order returned.
std::vector<uint32_t> drain(MovePicker &p) {
    std::vector<uint32_t> out;
    for (int guard = 0; guard < MOVE_LIST_SIZE; ++guard) {
        Move m = t.board.white_to_move ? next_move_white(t, p) : next_move_black(t, p);
        if (m == 0) return out;
        out.push_back(m & MOVE_MASK);
    }
    ADD_FAILURE() << "the picker did not end";
    return out;
}

std::vector<uint32_t> generated_moves() {
    Move list[MOVE_LIST_SIZE];
    std::vector<uint32_t> out;
    const uint64_t enemies = t.board.piece_bb[t.board.white_to_move ? BLACK_PIECES : WHITE_PIECES];
    Move *end =
        t.board.white_to_move ? gen_captures_white(t, list, enemies) : gen_captures_black(t, list, enemies);
    for (Move *m = list; m < end; ++m) out.push_back(*m & MOVE_MASK);
    end = t.board.white_to_move ? gen_quiet_white(t, list) : gen_quiet_black(t, list);
    for (Move *m = list; m < end; ++m) out.push_back(*m & MOVE_MASK);
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t index_of(const std::vector<uint32_t> &moves, uint32_t m) {
    return std::find(moves.begin(), moves.end(), m) - moves.begin();
}

// Bishop c4 takes a knight (an even trade), rook d1 takes a bishop that a pawn defends (it loses).
constexpr const char *TRADES = "4k3/5p2/4n3/2p5/2Bb4/8/8/3RK3 w - - 0 1";

} // namespace

TEST_F(Picker, EveryMoveOnceWhateverTheHashMoveAndKillers) {
    struct Case {
        const char *fen, *hash, *killer1, *killer2;
    };
    static const Case cases[] = {
        {TRADES, "d1d4", "e1f2", "c4b5"},  // a losing capture as hash move, quiet killers
        {TRADES, "c4b5", "c4b5", "d1d2"},  // the hash move is also a killer
        {TRADES, nullptr, "c4e6", "d1d4"}, // killers that are captures now
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1g1", "e5d7", "a1b1"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", "b4c3", "e8c8", "a6e2"},
    };
    for (const Case &c : cases) {
        set_fen(c.fen);
        t.board.state->killer1 = static_cast<uint16_t>(word(c.killer1));
        t.board.state->killer2 = static_cast<uint16_t>(word(c.killer2));
        MovePicker p;
        picker_init(p, STAGE_HASH, c.hash ? word(c.hash) : 0);
        std::vector<uint32_t> picked = drain(p);
        if (c.hash) {
            ASSERT_FALSE(picked.empty()) << c.fen;
            EXPECT_EQ(picked.front(), word(c.hash)) << c.fen;
        }
        std::sort(picked.begin(), picked.end());
        EXPECT_EQ(picked, generated_moves()) << c.fen << " hash " << (c.hash ? c.hash : "none");
    }
}

TEST_F(Picker, EvenTradesComeFirstLosingCapturesLast) {
    set_fen(TRADES);
    MovePicker p;
    picker_init(p, STAGE_HASH, 0);
    std::vector<uint32_t> picked = drain(p);
    ASSERT_GE(picked.size(), 3u);
    EXPECT_EQ(picked.front(), word("c4e6")); // the trade mark spares it the exchange test
    EXPECT_EQ(picked.back(), word("d1d4"));  // deferred behind every quiet move
    EXPECT_LT(index_of(picked, word("c4b5")), index_of(picked, word("d1d4")));
}

TEST_F(Picker, PromotionsByTheirCaptureMark) {
    // Pushing to a8 is answered by Rxa8: the push carries no trade mark, fails the exchange test and
    // waits; taking the rook on b8 while promoting keeps the pawn-takes-rook mark.
    set_fen("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    MovePicker p;
    picker_init(p, STAGE_HASH, 0);
    std::vector<uint32_t> picked = drain(p);
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(picked.front(), word("a7b8") | MOVE_KIND_PROMO_QUEEN << 12);
    EXPECT_EQ(picked.back(), word("a7a8") | MOVE_KIND_PROMO_QUEEN << 12);
}

TEST_F(Picker, RoomForEveryDeferredCapture) {
    // Two rows of queens facing defended pawns and rooks: 66 captures that lose material, more than
    // the 64 entries a deferred list is usually given.
    set_fen("k6K/pppppppp/pppppppp/QQQQQQQQ/pppppppp/pppppppp/QQQQQQQQ/rrrrrrrr w - - 0 1");
    MovePicker p;
    picker_init(p, STAGE_HASH, 0);
    std::vector<uint32_t> picked = drain(p);
    EXPECT_GT(p.bad_count, 64);
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, generated_moves());
}

TEST_F(Picker, KillersAfterTheGoodCapturesIfTheirSquareIsEmpty) {
    set_fen(TRADES);
    t.board.state->killer1 = static_cast<uint16_t>(word("d1d4")); // occupied destination: not a killer now
    t.board.state->killer2 = static_cast<uint16_t>(word("e1f1"));
    MovePicker p;
    picker_init(p, STAGE_HASH, 0);
    std::vector<uint32_t> picked = drain(p);
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(picked[0], word("c4e6"));
    EXPECT_EQ(picked[1], word("e1f1"));     // killer 2, straight after the captures
    EXPECT_EQ(picked.back(), word("d1d4")); // still a losing capture, and only once
    EXPECT_EQ(std::count(picked.begin(), picked.end(), word("e1f1")), 1);
}

TEST_F(Picker, QuietMovesBySortedWordChecksFirstAfterReset) {
    set_fen(TRADES);
    reset_history(t);
    MovePicker p;
    picker_init(p, STAGE_GEN_QUIET, 0);
    std::vector<Move> words;
    for (Move m; (m = next_move_white(t, p)) != 0 && p.stage == STAGE_QUIET;) words.push_back(m);
    ASSERT_FALSE(words.empty());
    for (Move w : words) EXPECT_EQ(move_order(w), HISTORY_START);
    EXPECT_TRUE(words.front() & MOVE_CHECK_FLAG); // Bb5+ leads
    EXPECT_TRUE(std::is_sorted(words.rbegin(), words.rend()));
}

TEST_F(Picker, TacticalSequenceCapturesOfTargetsThenChecks) {
    set_fen(TRADES);
    MovePicker p;
    picker_init(p, STAGE_TACTICAL_HASH, word("e1f1"));
    p.targets = t.board.piece_bb[BLACK_PIECES];
    std::vector<uint32_t> picked = drain(p);
    // Hash move first, then the captures best first with no exchange test, then the checks.
    ASSERT_GE(picked.size(), 4u);
    EXPECT_EQ(picked[0], word("e1f1"));
    EXPECT_EQ(picked[1], word("d1d4"));
    EXPECT_EQ(picked[2], word("c4e6"));
    EXPECT_EQ(picked[3], word("c4b5"));

    // Targets without the knight: its capture is not generated.
    picker_init(p, STAGE_TACTICAL_HASH, 0);
    p.targets = t.board.piece_bb[B_DARK_BISHOP];
    picked = drain(p);
    ASSERT_GE(picked.size(), 1u);
    EXPECT_EQ(picked[0], word("d1d4"));
    EXPECT_EQ(index_of(picked, word("c4e6")), picked.size());
}

TEST_F(Picker, GainSequenceEndsWithTheGainMoves) {
    set_fen(TRADES);
    MovePicker p;
    picker_init(p, STAGE_GAIN_HASH, 0);
    p.gain_threshold = INT16_MAX + 1; // above every entry of the gain table
    std::vector<uint32_t> picked = drain(p);
    ASSERT_GE(picked.size(), 3u);
    EXPECT_EQ(picked[0], word("d1d4"));
    EXPECT_EQ(picked[1], word("c4e6"));
    EXPECT_EQ(picked[2], word("c4b5"));
    const std::size_t tactical = picked.size();

    picker_init(p, STAGE_GAIN_HASH, 0);
    p.gain_threshold = INT16_MIN; // every quiet move of a gain kind qualifies
    picked = drain(p);
    EXPECT_GT(picked.size(), tactical);
}

TEST_F(Picker, NothingToPlayEndsAfterTheHashMove) {
    // Black's king is stalemated and it has nothing else: no captures, no quiet moves.
    set_fen("k7/8/1QK5/8/8/8/8/8 b - - 0 1");
    MovePicker p;
    picker_init(p, STAGE_HASH, 0);
    EXPECT_EQ(next_move_black(t, p), 0u);
}

TEST(SortQuietMoves, RemovesTheThreeMovesAndSortsTheRest) {
    struct Case {
        std::vector<Move> in;
        uint32_t a, b, c;
        std::vector<Move> out;
    };
    const Case cases[] = {
        {{0x08000105, 0x08008203, 0x09000001, 0x08000307},
         0,
         0,
         0,
         {0x09000001, 0x08008203, 0x08000307, 0x08000105}},
        {{0x08000105, 0x08000203, 0x08000307}, 0x0307, 0, 0, {0x08000203, 0x08000105}}, // trailing
        {{0x08000105, 0x08000203, 0x08000307}, 0x0105, 0x0203, 0x0307, {}},             // all of them
        {{0x0A000105, 0x08000203, 0x0C000307, 0x08000410},
         0x0203,
         0x0105,
         0,
         {0x0C000307, 0x08000410}},                             // front and middle
        {{0x08000105, 0x08008203}, 0x0203, 0, 0, {0x08000105}}, // the check flag is not part of the move
    };
    for (const Case &c : cases) {
        Move list[8] = {};
        std::copy(c.in.begin(), c.in.end(), list);
        Move *end = sort_quiet_moves(list, list + c.in.size(), c.a, c.b, c.c);
        EXPECT_EQ(std::vector<Move>(list, end), c.out);
        EXPECT_EQ(*end, 0u);
    }
}
