/*
 * Checks the two precomputed evaluation tables: piece-square scores, with an opening and an
 * endgame half per piece code and square, and shelter entries, one per king file. Both are filled
 * once before the suite's first test and only read afterwards. Some tests pin single entries to
 * fixed numbers, others check rules that hold across whole rows, so a change of tuning values
 * breaks the former while a broken mirror breaks the latter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "eval/tables.hpp"

using namespace zephalin;

namespace {

struct EvalTables : ::testing::Test {
    static void SetUpTestSuite() {
        init_piece_square_table();
        init_shelter_table();
    }
};

std::pair<int, int> entry(int code, int sq) {
    PackedScore s = piece_square_table[code][sq];
    return {opening(s), endgame(s)};
}

// The constant has the lowest bit of each byte set, which is the a-file; the shift moves it to the
// wanted file, 0 to 7.
uint64_t file_mask(int file) { return uint64_t{0x0101010101010101} << file; }

} // namespace

TEST_F(EvalTables, PieceSquareReferenceEntries) {
    struct Case {
        int code, sq, op, eg;
    };
    // Black entries are stored negated, so a Black piece's bad square counts for White: the knight
    // on h8 has (58, 22) where the White knight on a1 has (-58, -22).
    static const Case cases[] = {
        {W_KNIGHT, A1, -58, -22}, {W_KNIGHT, A8, -120, -15}, {W_KNIGHT, D5, 26, 10}, {W_KING, G1, 49, -50},
        {W_KING, D4, -10, 22},    {W_PAWN, D2, 2, -13},      {W_PAWN, A7, -17, -2},  {W_QUEEN, D1, -7, -7},
        {W_ROOK, A8, -4, -2},     {B_KNIGHT, H8, 58, 22},    {B_KING, B8, -49, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entry(c.code, c.sq), std::make_pair(c.op, c.eg)) << "code " << c.code << " square " << c.sq;
}

TEST_F(EvalTables, PawnsOnTheEdgeRanksAndEmptyRowsAreZero) {
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(piece_square_table[W_PAWN][make_square(f, 0)], 0);
        EXPECT_EQ(piece_square_table[W_PAWN][make_square(f, 7)], 0);
        EXPECT_EQ(piece_square_table[B_PAWN][make_square(f, 0)], 0);
        EXPECT_EQ(piece_square_table[B_PAWN][make_square(f, 7)], 0);
    }
    // These rows have to be zero so that a sum over the board can add each square without first
    // asking whether a piece stands there.
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(piece_square_table[EMPTY][sq], 0);
        EXPECT_EQ(piece_square_table[BLACK_PIECES][sq], 0);
    }
}

TEST_F(EvalTables, BlackRowsMirrorWhiteThroughTheCentre) {
    for (int code = W_PAWN; code <= W_QUEEN; ++code)
        for (int sq = 0; sq < 64; ++sq) {
            // 63 - sq turns the board by half, reversing files as well as ranks: the Black king on
            // b8 (57) takes the negated entry of the White king on g1 (6). Square colours survive
            // this turn.
            auto [op, eg] = entry(code, 63 - sq);
            EXPECT_EQ(entry(code + BLACK_OFFSET, sq), std::make_pair(-op, -eg)) << code << " " << sq;
        }
    // Both bishop kinds share their values.
    EXPECT_EQ(0, std::memcmp(piece_square_table[W_LIGHT_BISHOP], piece_square_table[W_DARK_BISHOP],
                             sizeof piece_square_table[0]));
}

TEST_F(EvalTables, StartPositionSumsToZero) {
    static const PieceCode back_rank[8] = {W_ROOK, W_KNIGHT,       W_DARK_BISHOP, W_QUEEN,
                                           W_KING, W_LIGHT_BISHOP, W_KNIGHT,      W_ROOK};
    PieceCode mailbox[64] = {};
    for (int f = 0; f < 8; ++f) {
        mailbox[make_square(f, 0)] = back_rank[f];
        mailbox[make_square(f, 1)] = W_PAWN;
        mailbox[make_square(f, 6)] = B_PAWN;
        // c8 is light and f8 dark: the bishop codes swap on the Black side.
        PieceCode b = back_rank[f] == W_DARK_BISHOP    ? B_LIGHT_BISHOP
                      : back_rank[f] == W_LIGHT_BISHOP ? B_DARK_BISHOP
                                                       : static_cast<PieceCode>(back_rank[f] + BLACK_OFFSET);
        mailbox[make_square(f, 7)] = b;
    }
    // The mirror rule alone does not make this zero. The Black queen on d8 (59) reads White's e1
    // (4), not d1 (3), so king and queen values on these two squares must balance as well.
    PackedScore sum = 0;
    for (int sq = 0; sq < 64; ++sq) sum += piece_square_table[mailbox[sq]][sq];
    EXPECT_EQ(opening(sum), 0);
    EXPECT_EQ(endgame(sum), 0);
}

TEST_F(EvalTables, ShelterZoneFilesRunFromTheEdgeSide) {
    // The zone is centred on the king's file but stays on the board, so a king on the a-file
    // shares the zone of the b-file. From the e-file on the order reverses, keeping the edge side
    // first: g gives 7, 6, 5.
    static const int zones[8][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                                    {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5}};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < SHELTER_ZONE_FILES; ++j)
            EXPECT_EQ(shelter_table[k].zone_files[j], file_mask(zones[k][j]))
                << "king file " << k << " zone " << j;
}

TEST_F(EvalTables, ShelterBytes) {
    // These values must be the same for every king file; only the zone files and the diagonal
    // penalties vary with it.
    for (int k = 0; k < 8; ++k) {
        const ShelterEntry &e = shelter_table[k];
        EXPECT_EQ(e.shelter[ZONE_MIDDLE][0], 55);
        EXPECT_EQ(e.shelter[ZONE_EDGE_SIDE][3], 15);
        EXPECT_EQ(e.shelter[ZONE_CENTRE_SIDE][2], 10);
        EXPECT_EQ(e.storm[ZONE_MIDDLE][2], 50);
        EXPECT_EQ(e.storm[ZONE_EDGE_SIDE][0], 5);
        EXPECT_EQ(e.no_luft_sum, 0);
        EXPECT_EQ(e.no_luft_penalty, 10);
    }
    // The diagonal penalty for a missing pawn falls from the edge files to the centre files.
    static const int no_pawn[8] = {10, 8, 6, 4, 4, 6, 8, 10};
    // This term explains why a bare king's shelter depends on its file: with 115 for missing cover
    // and 25 for storms, a1 costs 115 + 25 + 10 = 150 but d1 only 115 + 25 + 4 = 144.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(shelter_table[k].king_diagonal[0], no_pawn[k]);
    EXPECT_EQ(shelter_table[6].king_diagonal[5], 7);
    EXPECT_EQ(shelter_table[3].king_diagonal[2], 1);
}
