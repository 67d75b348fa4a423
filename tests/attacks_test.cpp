/*
 * Checks the attack tables against answers found another way: rotated occupancies go into t.board,
 * and each sliding look-up must equal a walk along the line, square by square. The look-ups read
 * whichever occupancy was stored last, so put_occupancy has to run before them. The line, piece
 * and mask tables need no occupancy and are compared with hand-listed sets. The key test stands
 * outside the fixture and replays the key generator to prove the order of its draws.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/attacks.hpp"
#include "board/keys.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

uint64_t squares(std::initializer_list<int> list) {
    uint64_t set = 0;
    for (int sq : list) set |= bit_of(sq);
    return set;
}

// Puts an occupancy into the board's four bit orders, keeping the rest of the board as it is.
void put_occupancy(uint64_t occupied) {
    t.board.occupied = occupied;
    // The loop below only adds bits, so the three rotated words must start empty or squares of the
    // previous occupancy would stay set.
    t.board.occupied_file = t.board.occupied_diag_h1a8 = t.board.occupied_diag_a1h8 = 0;
    for (uint64_t b = occupied; b; b &= b - 1) {
        int sq = lowest_square(b);
        t.board.occupied_file |= file_bit[sq];
        t.board.occupied_diag_h1a8 |= diag_h1a8_bit[sq];
        t.board.occupied_diag_a1h8 |= diag_a1h8_bit[sq];
    }
}

// Collects the squares from sq in steps of (df, dr), leaving out sq itself and keeping the first
// occupied square, whatever stands there. From a1 with step (1, 0) and d1 occupied it gives b1,
// c1, d1. The step must not be (0, 0): on an empty square the loop would never end.
uint64_t slow_ray(int sq, int df, int dr, uint64_t occupied) {
    uint64_t set = 0;
    for (int f = file_of(sq) + df, r = rank_of(sq) + dr; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += df, r += dr) {
        set |= bit_of(make_square(f, r));
        if (occupied & bit_of(make_square(f, r))) break;
    }
    return set;
}

// put_occupancy leaves occupancies that match no pieces, so the whole board is saved before each
// test and put back after it, for the tests that share t.
class AttackTables : public ::testing::Test {
  protected:
    void SetUp() override {
        init_attack_tables();
        saved_ = t.board;
    }
    void TearDown() override { t.board = saved_; }
    Board saved_;
};

} // namespace

TEST_F(AttackTables, RotatedOrdersPlaceTheLineEnds) {
    struct Case {
        int sq;
        int file_bit, h1a8_bit, a1h8_bit;
    };
    // In the file order a1 is 0 * 8 + 7 - 0 = 7 and h2 is 7 * 8 + 7 - 1 = 62. The h1a8 order
    // numbers its lines from the a1 corner: the lines before the long one hold 1 + 2 + ... + 7 =
    // 28 squares, so a8 is bit 28 and h1 bit 35. The a1h8 order starts at the h1 corner in the
    // same way.
    const Case cases[] = {
        {A1, 7, 0, 28}, {H1, 63, 35, 0}, {A8, 0, 28, 63}, {H8, 56, 63, 35},
        {A2, 6, 1, 36}, {B1, 15, 2, 21}, {G1, 55, 27, 1}, {H2, 62, 42, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(square_to_file_bit[c.sq], c.file_bit) << c.sq;
        EXPECT_EQ(square_to_diag_h1a8_bit[c.sq], c.h1a8_bit) << c.sq;
        EXPECT_EQ(square_to_diag_a1h8_bit[c.sq], c.a1h8_bit) << c.sq;
    }
    // Each order is a permutation of the 64 bits.
    uint64_t seen_file = 0, seen_h1a8 = 0, seen_a1h8 = 0;
    for (int sq = 0; sq < 64; ++sq) {
        seen_file |= file_bit[sq];
        seen_h1a8 |= diag_h1a8_bit[sq];
        seen_a1h8 |= diag_a1h8_bit[sq];
    }
    // Sixty-four single bits fill the word only if no two coincide, so a full set proves that none
    // is repeated.
    EXPECT_EQ(seen_file, ALL_SQUARES);
    EXPECT_EQ(seen_h1a8, ALL_SQUARES);
    EXPECT_EQ(seen_a1h8, ALL_SQUARES);
    // These corners are one-square lines at bit 63. Their shift of 64 is the full width of the
    // word, which C++ leaves undefined for a single 64-bit shift.
    EXPECT_EQ(line_shift[LINE_DIAG_H1A8][H8], 64);
    EXPECT_EQ(line_shift[LINE_DIAG_A1H8][A8], 64);
}

TEST_F(AttackTables, SlidingLookUpsEqualARayWalk) {
    // The fixed seed gives the same occupancies in each run, so a failure can be repeated.
    std::mt19937_64 random(20261222);
    for (int round = 0; round < 400; ++round) {
        // Dense, medium and sparse occupancies.
        uint64_t occupied = random();
        // Each AND halves the expected count: about 32 occupied squares when round % 3 is 0, 16
        // when it is 1, and 8 when it is 2.
        if (round % 3 >= 1) occupied &= random();
        if (round % 3 == 2) occupied &= random();
        put_occupancy(occupied);
        for (int sq = 0; sq < 64; ++sq) {
            // The walk starts beside sq, so the look-up must give the same set whether or not sq
            // itself is occupied.
            ASSERT_EQ(attacks_on_rank(t, sq), slow_ray(sq, 1, 0, occupied) | slow_ray(sq, -1, 0, occupied))
                << sq << " " << occupied;
            ASSERT_EQ(attacks_on_file(t, sq), slow_ray(sq, 0, 1, occupied) | slow_ray(sq, 0, -1, occupied))
                << sq << " " << occupied;
            ASSERT_EQ(attacks_on_diag_h1a8(t, sq),
                      slow_ray(sq, 1, -1, occupied) | slow_ray(sq, -1, 1, occupied))
                << sq << " " << occupied;
            ASSERT_EQ(attacks_on_diag_a1h8(t, sq),
                      slow_ray(sq, 1, 1, occupied) | slow_ray(sq, -1, -1, occupied))
                << sq << " " << occupied;
        }
    }
}

TEST_F(AttackTables, RookAndBishopReferenceLookUps) {
    put_occupancy(bit_of(A1));
    EXPECT_EQ(rook_attacks(t, A1), squares({B1, C1, D1, E1, F1, G1, H1, A2, A3, A4, A5, A6, A7, A8}));
    put_occupancy(squares({A1, D1}));
    EXPECT_EQ(attacks_on_rank(t, A1), squares({B1, C1, D1}));
    // Only a1 and d1 are occupied, so the diagonal from a1 is open and its full line can stand for
    // the bishop's part.
    EXPECT_EQ(queen_attacks(t, A1), squares({B1, C1, D1, A2, A3, A4, A5, A6, A7, A8}) | (diagonal_lines[A1]));
    // h8 is a line of one square on the file + rank diagonal, whatever the occupancy.
    for (uint64_t occupied : {uint64_t{0}, ALL_SQUARES, squares({H8, G7, A8, H1})}) {
        put_occupancy(occupied);
        EXPECT_EQ(attacks_on_diag_h1a8(t, H8), 0u);
        EXPECT_EQ(attacks_on_diag_h1a8(t, A1), 0u);
    }
}

TEST_F(AttackTables, LineTables) {
    // The set leaves out the first square and includes the second, so swapping the two changes it.
    // Squares that share no line give just the second one.
    EXPECT_EQ(between[D4][H8], squares({E5, F6, G7, H8}));
    EXPECT_EQ(between[D4][E6], squares({E6}));
    EXPECT_EQ(between[D4][D4], squares({D4}));
    EXPECT_EQ(between[A1][H1], squares({B1, C1, D1, E1, F1, G1, H1}));
    EXPECT_EQ(between[E8][E1], squares({E7, E6, E5, E4, E3, E2, E1}));
    // The king's neighbours on the checking line are removed, so b2 goes when the checker is on
    // d4. A checker on b2 itself stays in the set, since the king may capture it.
    EXPECT_EQ(king_escape[A1][D4], squares({A2, B1}));
    EXPECT_EQ(king_escape[A1][B2], squares({A2, B1, B2}));
    EXPECT_EQ(king_escape[E1][E8], squares({D1, F1, D2, F2}));
    EXPECT_EQ(king_escape[E1][F3], king_attacks[E1]); // a knight's check removes nothing
    EXPECT_EQ(king_escape[E4][E4], 0u);
    struct DirectionCase {
        int a, b, line;
    };
    const DirectionCase lines[] = {{A8, H1, LINE_DIAG_H1A8}, {C1, H6, LINE_DIAG_A1H8}, {A3, H3, LINE_RANK},
                                   {B1, B8, LINE_FILE},      {A1, B3, LINE_NONE},      {E4, E4, LINE_NONE}};
    for (const DirectionCase &c : lines) {
        EXPECT_EQ(direction[c.a][c.b], c.line) << c.a << " " << c.b;
        EXPECT_EQ(direction[c.b][c.a], c.line) << c.a << " " << c.b;
    }
    EXPECT_EQ(off_diagonal_lines[D4] & bit_of(D4), bit_of(D4));
    // The square itself is not counted: 7 + 7 on rank and file, and 7 + 6 on the diagonals of 8
    // and 7 squares.
    EXPECT_EQ(popcount(orthogonal_lines[D4]), 14);
    EXPECT_EQ(popcount(diagonal_lines[D4]), 13);
}

TEST_F(AttackTables, PieceTables) {
    EXPECT_EQ(knight_attacks[A1], squares({B3, C2}));
    EXPECT_EQ(knight_attacks[H8], squares({G6, F7}));
    EXPECT_EQ(popcount(knight_attacks[D4]), 8);
    EXPECT_EQ(king_attacks[H1], squares({G1, G2, H2}));
    // These are the squares a pawn attacks from, not those it attacks: one rank below the target
    // for White, one above for Black.
    EXPECT_EQ(pawn_attackers_white[E4], squares({D3, F3}));
    EXPECT_EQ(pawn_attackers_white[A4], squares({B3}));
    EXPECT_EQ(pawn_attackers_black[H5], squares({G6}));
    EXPECT_EQ(pawn_attackers_white[A1], 0u);
}

TEST_F(AttackTables, EvaluationMasks) {
    EXPECT_EQ(passed_pawn_mask_white[E5], squares({D6, E6, F6, D7, E7, F7, D8, E8, F8}));
    EXPECT_EQ(passed_pawn_mask_black[A3], squares({A2, B2, A1, B1}));
    EXPECT_EQ(front_span_white[E6], squares({E7, E8}));
    EXPECT_EQ(front_span_black[E3], squares({E2, E1}));
    // The support span covers the adjacent files on the pawn's own rank and behind it, as seen by
    // its side.
    EXPECT_EQ(support_span_white[B2], squares({A1, A2, C1, C2}));
    EXPECT_EQ(support_span_black[H7], squares({G7, G8}));
    EXPECT_EQ(adjacent_files[0], 0x0202020202020202ULL);
    EXPECT_EQ(files_left_of[2], 0x0303030303030303ULL);
    EXPECT_EQ(files_right_of[7], 0u);
    // Indices count from 0, so index 6 is the seventh rank. ranks_above leaves its own rank out,
    // while ranks_from and ranks_up_to include it.
    EXPECT_EQ(ranks_above[6], 0xFF00000000000000ULL);
    EXPECT_EQ(ranks_below[0], 0u);
    EXPECT_EQ(ranks_from[7], 0xFF00000000000000ULL);
    EXPECT_EQ(ranks_up_to[0], 0xFFULL);
    EXPECT_EQ(adjacent_files_near[A1], squares({B1, B2, B3}));
    EXPECT_EQ(file_without_square[C3], 0x0404040404040404ULL & ~bit_of(C3));
    EXPECT_EQ(rank_neighbours[A5], squares({B5}));
    // Neighbours must not wrap round the board's edge: one step down from a5 (32) would be h4
    // (31).
    EXPECT_EQ(left_neighbour[A5] | right2_neighbour[G5] | left2_neighbour[B5], 0u);
    EXPECT_EQ(left2_neighbour[C5] | right_neighbour[C5], squares({A5, D5}));
    // Only diagonals heading towards the centre files count: from b2 the rays to h8 and c1 stay,
    // while a1 and a3 are left out.
    EXPECT_EQ(king_centre_rays[B2], squares({C3, D4, E5, F6, G7, H8, C1}));
    EXPECT_EQ(king_centre_rays[G1], squares({F2, E3, D4, C5, B6, A7}));
}

TEST(HashKeys, ReferenceValues) {
    init_attack_tables();
    EXPECT_EQ(side_key, 0x1220AB8C8D92BD3DULL);
    EXPECT_EQ(castle_keys[0], 0u);
    // The index is a mask of castling rights, and each entry is the XOR of the keys of its set
    // bits.
    EXPECT_EQ(castle_keys[15], castle_keys[1] ^ castle_keys[2] ^ castle_keys[4] ^ castle_keys[8]);
    EXPECT_EQ(castle_keys[3], castle_keys[1] ^ castle_keys[2]);
    // The keys are drawn in a fixed order: rebuilding them gives the same values.
    uint64_t first_pawn_key = piece_square_keys[W_PAWN][E2], last_ep_key = en_passant_keys[7];
    init_hash_keys();
    EXPECT_EQ(piece_square_keys[W_PAWN][E2], first_pawn_key);
    EXPECT_EQ(en_passant_keys[7], last_ep_key);
    // After side_key, the four single castling keys, 1024 piece-square keys and 8 en-passant keys.
    uint64_t replay = 0;
    key_generator_state = 1;
    // 1 + 4 + 1024 + 8 = 1037 draws from state 1 end on the last en-passant key, so one draw more
    // or fewer in the set-up would change the result.
    for (int draw = 0; draw < 1 + 4 + 1024 + 8; ++draw) replay = random_key64();
    EXPECT_EQ(replay, last_ep_key);
}
