/*
 * Runs the check, evasion and gain generators on positions loaded into t and compares their lists
 * with the ordinary generators or with expected moves. A generator fills an array and returns its
 * end; its moves may still be illegal, so make_legal_move decides, and each move it accepts is
 * unmade before the next is tried. Moves are compared under MOVE_MASK wherever the bits above
 * could carry an ordering value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/evasions.hpp"
#include "board/movegen.hpp"
#include "board/perft.hpp"
#include "eval/evaluate.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

// Keeps the text before the first semicolon, or the whole line if it has none. A file that cannot
// be opened gives an empty list, which the caller must reject.
std::vector<std::string> data_positions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(ZEPHALIN_TEST_DATA) + "/perft_random.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) fens.push_back(line.substr(0, line.find(';')));
    return fens;
}

// white_checkers holds White's checking pieces, so the side to move is in check when the other
// colour's set is not empty.
uint64_t mover_checkers() {
    return t.board.white_to_move ? t.board.state->black_checkers : t.board.state->white_checkers;
}

// The legal moves among a list, by their identifying bits.
std::set<Move> legal_among(Move *list, Move *end) {
    std::set<Move> legal;
    for (Move *m = list; m != end; ++m) {
        // A refused move is not unmade, so this relies on make_legal_move leaving the board as it
        // was when it returns false.
        if (!make_legal_move(t, *m)) continue;
        unmake_legal_move(t, *m);
        legal.insert(*m & MOVE_MASK);
    }
    return legal;
}

// Only the list's words are masked; the move passed in must carry no bits outside MOVE_MASK, or it
// never matches.
bool contains(Move *list, Move *end, Move move) {
    return std::find_if(list, end, [&](Move m) { return (m & MOVE_MASK) == move; }) != end;
}

} // namespace

// Over the random-play positions: every checking move gives check once made, and the legal evasions are
// exactly the legal moves of the full generation.
TEST(Checks, EveryCheckingMoveChecksAndEvasionsAreComplete) {
    const auto fens = data_positions();
    ASSERT_FALSE(fens.empty());
    int checks_seen = 0, evasion_positions = 0;
    for (const std::string &fen : fens) {
        load_fen(fen);
        // Read before any move is made, because the test after make_legal_move needs the side that
        // moved.
        const bool white = t.board.white_to_move;
        const uint64_t own = t.board.piece_bb[white ? WHITE_PIECES : BLACK_PIECES];
        const uint64_t enemies = t.board.piece_bb[white ? BLACK_PIECES : WHITE_PIECES];
        Move list[MOVE_LIST_SIZE];
        if (!mover_checkers()) {
            Move all[2 * MOVE_LIST_SIZE];
            Move *all_end = gen_all_moves(t, all);
            Move *end = white ? gen_checks_white(t, list, 0) : gen_checks_black(t, list, 0);
            for (Move *m = list; m != end; ++m) {
                // Each is one of the ordinary generators' moves, kind included.
                EXPECT_TRUE(contains(all, all_end, *m & MOVE_MASK)) << fen << " " << *m;
                EXPECT_FALSE(own & bit_of(move_to(*m))) << fen << " " << *m;
                if (!make_legal_move(t, *m)) continue;
                // The side that moved now attacks the king of the side to move.
                const uint64_t checkers =
                    white ? t.board.state->white_checkers : t.board.state->black_checkers;
                EXPECT_NE(checkers, 0u) << fen << " move " << *m;
                unmake_legal_move(t, *m);
                ++checks_seen;
            }
            // The last argument names squares the checking moves must not land on: 0 excludes
            // none, and the enemy pieces exclude captures.
            end = white ? gen_checks_white(t, list, enemies) : gen_checks_black(t, list, enemies);
            for (Move *m = list; m != end; ++m)
                EXPECT_FALSE(enemies & bit_of(move_to(*m))) << fen << " " << *m;
            continue;
        }
        ++evasion_positions;
        Move *end =
            white ? gen_evasions_white(t, list, ALL_SQUARES) : gen_evasions_black(t, list, ALL_SQUARES);
        const std::set<Move> evasions = legal_among(list, end);
        Move all[2 * MOVE_LIST_SIZE];
        Move *all_end = white ? gen_captures_white(t, all, enemies) : gen_captures_black(t, all, enemies);
        // The quiet moves are written from the end of the captures, so both lie in one array,
        // which is why it has twice the usual size.
        all_end = white ? gen_quiet_white(t, all_end) : gen_quiet_black(t, all_end);
        std::set<Move> legal = legal_among(all, all_end);
        for (auto it = legal.begin(); it != legal.end();)
            it = move_kind(*it) == MOVE_KIND_CASTLE ? legal.erase(it) : std::next(it);
        EXPECT_EQ(evasions, legal) << fen;
        // Here the mask names the allowed targets, the reverse of its use in the check generators.
        // En passant is let through because its target square is empty.
        end = white ? gen_evasions_white(t, list, enemies) : gen_evasions_black(t, list, enemies);
        for (Move *m = list; m != end; ++m)
            EXPECT_TRUE(enemies & bit_of(move_to(*m)) || move_kind(*m) == MOVE_KIND_EN_PASSANT)
                << fen << " " << *m;
    }
    // Lower bounds keep the test from passing on data that hardly reaches either branch.
    EXPECT_GT(checks_seen, 100);
    EXPECT_GT(evasion_positions, 5);
}

TEST(Checks, DirectChecksAvoidPawnGuardedSquaresDiscoveredOnesDoNot) {
    // The knight on g4 masks the rook g1 from the king g8, so moving it off the file discovers
    // check.
    load_fen("6k1/4pp2/8/8/6N1/3Q4/8/4K1R1 w - - 0 1");
    Move list[MOVE_LIST_SIZE];
    Move *end = gen_checks_white(t, list, 0);
    EXPECT_FALSE(contains(list, end, make_move_word(D3, G6))); // f7 guards g6
    EXPECT_TRUE(contains(list, end, make_move_word(D3, D8)));
    EXPECT_TRUE(contains(list, end, make_move_word(G4, F6))); // discovered, onto a square e7 guards
    EXPECT_TRUE(contains(list, end, make_move_word(G4, E5)));
    // The words are tested unmasked, so anything at bit 15 or above shows up.
    for (Move *m = list; m != end; ++m) EXPECT_EQ(*m >> 15, 0u) << "no ordering value, no check flag";
}

TEST(Checks, DiscoveringPawnCaptureOntoTheLastRankIsLeftToThePromotions) {
    // The d7 pawn masks the rook a7 from the king h7; taking on e8 would discover check but is a promotion,
    // which only the capture generator writes with its promotion kind.
    load_fen("4r3/R2P3k/8/8/8/8/8/4K3 w - - 0 1");
    Move list[MOVE_LIST_SIZE];
    Move *end = gen_checks_white(t, list, 0);
    EXPECT_FALSE(contains(list, end, make_move_word(D7, E8)));
    // The push to d8 would open the seventh rank as well, but it too is a promotion.
    EXPECT_FALSE(contains(list, end, make_move_word(D7, D8)));
    end = gen_captures_white(t, list, t.board.piece_bb[BLACK_PIECES]);
    EXPECT_TRUE(contains(list, end, make_move_word(D7, E8, MOVE_KIND_PROMO_QUEEN)));
}

TEST(GainMoves, ThresholdAndOrder) {
    load_fen(START_FEN);
    Move list[MOVE_LIST_SIZE];
    std::memset(t.gain_table, 0, sizeof t.gain_table);
    EXPECT_EQ(gen_gain_moves_white(t, list, 1), list); // above every entry: nothing
    t.gain_table[gain_index(W_KNIGHT, make_move_word(G1, F3))] = 50;
    t.gain_table[gain_index(W_KNIGHT, make_move_word(B1, C3))] = 40;
    t.gain_table[gain_index(W_PAWN, make_move_word(E2, E4))] = 30;
    Move *end = gen_gain_moves_white(t, list, 35);
    // The threshold of 35 keeps the knight moves with 50 and 40 and drops the pawn move with 30.
    ASSERT_EQ(end - list, 2);
    // The gain sits above bit 16 and the move below it, so comparing whole words orders by gain
    // first.
    EXPECT_EQ(list[0], (50u << 16) | make_move_word(G1, F3));
    EXPECT_EQ(list[1], (40u << 16) | make_move_word(B1, C3));
    // A zero word follows the last move.
    EXPECT_EQ(*end, 0u);
    end = gen_gain_moves_white(t, list, 0);
    // The threshold is inclusive: at 0, entries of 0 pass too, which gives all 20 opening moves.
    ASSERT_EQ(end - list, 20);
    EXPECT_EQ(list[2], (30u << 16) | make_move_word(E2, E4));
    // Moves of equal gain still differ in their lower bits, so the order is strict even among the
    // 17 zeros.
    for (Move *m = list + 1; m != end; ++m) EXPECT_GT(m[-1], m[0]);
    // The table belongs to the shared t, so the gains set here are cleared for later tests.
    std::memset(t.gain_table, 0, sizeof t.gain_table);
}
