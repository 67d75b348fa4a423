/*
 * Checks the material table and the plain count that stands in when a set of pieces has no index
 * of its own. The table tests build an index from piece counts, read the entry there and compare
 * it with fixed numbers or with the entry for the exchanged colours. The board tests load a FEN
 * into the shared record t and then question the material functions about it, so a position must
 * be set before t is read. The last test plays two moves to see the irregular mark come and go.
 */
#include <gtest/gtest.h>

#include "eval/material.hpp"
#include "eval_test_setup.hpp"
#include "shell/position.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// Googletest runs the suite set-up once before the first test here, so the table is filled once
// and the tests then only read it.
struct MaterialTable : ::testing::Test {
    static void SetUpTestSuite() { init_material_table(); }
};

// Counts in the order of the index digits.
struct Config {
    // The order matters: the case rows, swapped() and swapped_index() fill these by position. A
    // count must stay below its digit's range: 2 for queens and for bishops of one square colour,
    // 3 for rooks and knights, 9 for pawns. A bigger count spills into the next digit, so two
    // White queens would read as one Black queen.
    int wq, bq, wr, br, wl, wd, bl, bd, wn, bn, wp, bp;
    int index() const {
        return wq * MATERIAL_WEIGHT_W_QUEEN + bq * MATERIAL_WEIGHT_B_QUEEN + wr * MATERIAL_WEIGHT_W_ROOK +
               br * MATERIAL_WEIGHT_B_ROOK + wl * MATERIAL_WEIGHT_W_LIGHT + wd * MATERIAL_WEIGHT_W_DARK +
               bl * MATERIAL_WEIGHT_B_LIGHT + bd * MATERIAL_WEIGHT_B_DARK + wn * MATERIAL_WEIGHT_W_KNIGHT +
               bn * MATERIAL_WEIGHT_B_KNIGHT + wp * MATERIAL_WEIGHT_W_PAWN + bp * MATERIAL_WEIGHT_B_PAWN;
    }
    // Bishops change owner but keep their square colour: wl trades places with bl, not with bd.
    Config swapped() const { return {bq, wq, br, wr, bl, bd, wl, wd, bn, wn, bp, wp}; }
};

// The index of the material with the colours exchanged.
int swapped_index(int index) {
    // The division drops the lower digits, the remainder the higher ones. Each weight is the
    // previous weight times its range, as in 4 * 3 = 12 and 5184 * 9 = 46656. Index 16 gives 16 /
    // 4 % 3 = 1 and 16 / 12 % 3 = 1: one rook each.
    auto digit = [&](int weight, int range) { return index / weight % range; };
    Config c{digit(1, 2),   digit(2, 2),   digit(4, 3),   digit(12, 3),   digit(36, 2),   digit(72, 2),
             digit(144, 2), digit(288, 2), digit(576, 3), digit(1728, 3), digit(5184, 9), digit(46656, 9)};
    return c.swapped().index();
}

uint8_t swapped_flags(uint8_t f) {
    // These bits name no side and pass through unchanged. A bit not handled in this function is
    // dropped, so an entry carrying one fails the symmetry test.
    uint8_t out = f & (ENDING_KIND_MASK | FLAG_KBNK);
    if (f & FLAG_WHITE_PIECES) out |= FLAG_BLACK_PIECES;
    if (f & FLAG_BLACK_PIECES) out |= FLAG_WHITE_PIECES;
    if (f & FLAG_WHITE_LONE_MINOR) out |= FLAG_BLACK_LONE_MINOR;
    if (f & FLAG_BLACK_LONE_MINOR) out |= FLAG_WHITE_LONE_MINOR;
    return out;
}

} // namespace

TEST_F(MaterialTable, ReferenceEntries) {
    struct Case {
        const char *what;
        Config config;
        int value, scale, flags;
    };
    //                                     Q  q  R  r  L  D  l  d  N  n  P  p
    static const Case cases[] = {
        {"start position", {1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 8, 8}, 0, 128, 0x03},
        {"bare kings", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 192, 0x00},
        {"lone rook", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 591, 128, 0x02},
        {"lone queen", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1056, 128, 0x02},
        {"lone light bishop", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0, 128, 0x20},
        {"two knights", {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, 0, 128, 0x02},
        {"two knights v pawn", {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1}, 159, 128, 0x02},
        {"pawn v two knights", {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0}, -159, 128, 0x01},
        {"king and pawn", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 125, 184, 0x1C},
        {"rook and pawn v rook", {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}, 89, 98, 0x0B},
        {"opposite bishops and pawn", {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, 36, 52, 0x70},
        {"queen v rook", {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 322, 128, 0x03},
        {"bishop and knight v king", {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}, 680, 128, 0x82},
        {"same bishops", {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 3, 2}, 121, 126, 0x6C},
        {"knights, many pawns", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5, 5}, 0, 133, 0x77},
        {"queens", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, 0, 114, 0x07},
        {"bishop v knight", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, 0, 128, 0x78},
    };
    for (const Case &c : cases) {
        int index = c.config.index();
        const MaterialEntry &e = material_table[index];
        EXPECT_EQ(e.value, c.value) << c.what << " (index " << index << ")";
        EXPECT_EQ(e.scale, c.scale) << c.what;
        EXPECT_EQ(e.flags, c.flags) << c.what;
    }
    // The full set has every digit at its highest, so it must land on the last entry.
    EXPECT_EQ(Config({1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 8, 8}).index(), MATERIAL_TABLE_SIZE - 1);
}

// Exchanging the colours negates the value, keeps the scale and the ending, and swaps the side bits.
TEST_F(MaterialTable, EveryEntryIsColourSymmetric) {
    for (int index = 0; index < MATERIAL_TABLE_SIZE; ++index) {
        const MaterialEntry &e = material_table[index];
        const MaterialEntry &m = material_table[swapped_index(index)];
        // A set that is its own mirror is compared with itself, which forces its value to 0.
        ASSERT_EQ(e.value, -m.value) << index;
        ASSERT_EQ(e.scale, m.scale) << index;
        ASSERT_EQ(e.flags, swapped_flags(m.flags)) << index;
    }
}

TEST(MaterialCounts, FallbackCountsTheBitboards) {
    struct Case {
        const char *placement;
        // White minus Black, with 975 for a queen, 500 for a rook, 325 for a minor piece and 100
        // for a pawn. The bishop pair gets 50 more: 2 * 325 + 50 = 700.
        int value;
        bool fits;
    };
    static const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, true},
        {"4k3/8/8/8/8/8/8/QQQ1K3", 2925, false},            // three queens
        {"4k3/8/8/8/8/8/8/QQ2K3", 1950, false},             // two queens
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/P3K3", 100, false}, // nine White pawns
        {"4k3/8/8/8/8/8/8/NNN1K3", 975, false},             // three knights
        {"4k3/8/8/8/8/8/8/B1B1K3", 650, false},             // two bishops on dark squares
        {"4k3/8/8/8/8/8/8/BB2K3", 700, true},               // the pair: light and dark
        {"rrr1k3/8/8/8/8/8/8/4K3", -1500, false},           // three Black rooks
        {"4k3/8/8/8/8/8/8/4K3", 0, true},
    };
    for (const Case &c : cases) {
        eval_test::set_fen(c.placement);
        EXPECT_EQ(material_fallback(t), c.value) << c.placement;
        EXPECT_EQ(material_fits_index(t), c.fits) << c.placement;
        EXPECT_EQ((t.board.state->material & MATERIAL_IRREGULAR) != 0, !c.fits) << c.placement;
        // The evaluation's one-pass form answers both questions alike.
        int32_t fallback = 12345;
        EXPECT_EQ(material_outside_index(t, fallback), !c.fits) << c.placement;
        // 12345 is a marker: it must survive when the material fits, since the output is written
        // only for material outside the index.
        EXPECT_EQ(fallback, c.fits ? 12345 : c.value) << c.placement;
    }
}

// A second queen leaves the index; once it is taken the index describes the material exactly again.
TEST(MaterialCounts, IndexIsRightAgainWhenTheExtraQueenGoes) {
    eval_test::set_fen("3qk3/1P6/8/8/8/8/8/Q3K3 w - - 0 1");
    play_move(t, make_move_word(B7, B8, MOVE_KIND_PROMO_QUEEN));
    EXPECT_TRUE(t.board.state->material & MATERIAL_IRREGULAR);
    EXPECT_FALSE(material_fits_index(t));
    // Two White queens against one: 2 * 975 - 975 = 975, with the pawn gone.
    EXPECT_EQ(material_fallback(t), 975);
    play_move(t, make_move_word(D8, B8));
    EXPECT_TRUE(material_fits_index(t));
    const Config queens{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The index read from the board state must equal one built from bare counts, so no trace of
    // the pawn or the extra queen may remain.
    EXPECT_EQ(material_index(t.board.state->material), queens.index());
    EXPECT_EQ(material_table[queens.index()].flags, FLAG_WHITE_PIECES | FLAG_BLACK_PIECES | ENDING_QUEENS);
}
