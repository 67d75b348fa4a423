#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "eval/eval_thread.hpp"
#include "eval/pawns.hpp"
#include "eval_test_setup.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

PawnEntry pawn_entry_of(const char *fen) {
    eval_test::set_fen(fen);
    PawnEntry e{};
    e.spare = 0xA5;
    evaluate_pawns(t, e);
    return e;
}

std::pair<int, int> halves(PackedScore s) { return {opening(s), endgame(s)}; }

} // namespace

TEST(PawnStructure, StartPosition) {
    PawnEntry e = pawn_entry_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(e.key, t.board.state->pawn_key);
    EXPECT_EQ(e.white_light_pawns, 6);
    EXPECT_EQ(e.white_dark_pawns, 6);
    EXPECT_EQ(e.black_light_pawns, 6);
    EXPECT_EQ(e.black_dark_pawns, 6);
    EXPECT_EQ(e.white_passed_files, 0);
    EXPECT_EQ(e.black_passed_files, 0);
    EXPECT_EQ(e.white_draw_weight, 0);
    EXPECT_EQ(e.black_draw_weight, 0);
    EXPECT_EQ(halves(e.white_shelter), std::make_pair(10, 0));
    EXPECT_EQ(halves(e.black_shelter), std::make_pair(10, 0));
    EXPECT_EQ(halves(e.score), std::make_pair(0, 0));
    EXPECT_EQ(e.white_pawn_files, 8);
    EXPECT_EQ(e.black_pawn_files, 8);
    EXPECT_EQ(e.open_files, 0);
    EXPECT_EQ(e.spare, 0xA5);
}

// Whole scores worked out term by term: island, isolation, passer, king distances.
TEST(PawnStructure, LonePassersAndTheGap) {
    struct Case {
        const char *fen;
        int op, eg, passed_files;
    };
    static const Case cases[] = {
        // e6 alone: island (0,-3), isolated (-15,-20), passed (40,50), empty wing (5,10), passer king
        // distances 6*3 - 3*36 = -90, nearest kings 6 - 30 = -24.
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 30, -77, 0x10},
        // a4 and c4: two islands, both isolated and passed; the c-pawn pays the gap (-1,-2) once.
        {"4k3/8/8/8/P1P5/8/8/4K3 w - - 0 1", -11, -10, 0x05},
    };
    for (const Case &c : cases) {
        PawnEntry e = pawn_entry_of(c.fen);
        EXPECT_EQ(halves(e.score), std::make_pair(c.op, c.eg)) << c.fen;
        EXPECT_EQ(e.white_passed_files, c.passed_files) << c.fen;
    }
}

TEST(PawnStructure, KingsOnlyHaveNoDistanceTerm) {
    PawnEntry e = pawn_entry_of("7k/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(halves(e.score), std::make_pair(0, 0));
    EXPECT_EQ(e.open_files, 8);
    EXPECT_EQ(e.white_draw_weight, 36);
    EXPECT_EQ(e.black_draw_weight, 36);
}

TEST(PawnStructure, Shelters) {
    struct Case {
        const char *fen;
        int white_king, white_penalty, black_king, black_penalty;
    };
    static const Case cases[] = {
        // No pawns: 30 + 55 + 30, the diagonal's value for no pawn, and storms 5 + 10 + 10.
        {"8/8/8/8/8/8/8/8 w - - 0 1", A1, 150, G8, 148},
        {"8/8/8/8/8/8/8/8 w - - 0 1", D1, 144, E8, 144},
        // Three pawns on their second rank and no air square: 10; the g3 pawn stopped by g2 storms at half
        // of 50; unmoved enemy pawns do not storm.
        {"6k1/5ppp/8/8/8/6p1/5PPP/6K1 w - - 0 1", G1, 10 + 25, G8, 10},
        // Pawns behind the king do not shelter it; enemy pawns far back do not storm.
        {"8/8/8/8/8/8/5PPP/8 w - - 0 1", G3, 148, G6, 115 + 8},
    };
    for (const Case &c : cases) {
        eval_test::set_fen(c.fen);
        EXPECT_EQ(shelter_white(t, c.white_king), c.white_penalty) << c.fen;
        EXPECT_EQ(shelter_black(t, c.black_king), c.black_penalty) << c.fen;
    }
}

TEST(PawnStructure, CastlingSquareShelterCountsWhenClearlyBetter) {
    // The king on e1 has no cover; g1 behind f2 g2 h2 costs 10 + 25 for the empty storm files, + 5.
    PawnEntry kept = pawn_entry_of("4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1");
    PawnEntry lost = pawn_entry_of("4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1");
    EXPECT_EQ(halves(kept.white_shelter), std::make_pair(40, 0));
    EXPECT_EQ(halves(lost.white_shelter), std::make_pair(shelter_white(t, E1), 0));
    EXPECT_GT(shelter_white(t, E1), 40);
}

// The colour-flipped position gives the mirrored entry.
TEST(PawnStructure, MirroredPositionsGiveMirroredEntries) {
    static const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqk2r/pp3ppp/2n1p3/2ppP3/3P4/P1P5/2P2PPP/R1BQKBNR w KQkq - 0 1",
        "4k3/1p4p1/8/P1P1P3/8/3p4/5PP1/6K1 w - - 0 1",
        "8/p7/1p3k2/2p5/P1P1p3/1P2P1p1/5pP1/6K1 b - - 0 1",
        "2k5/8/1PP5/p7/8/8/3ppp2/5K2 w - - 0 1",
        "r3k2r/ppp2p1p/3p2p1/3Pp3/2P1P3/8/PP3PPP/R3K2R b KQkq - 0 1",
        "P3k3/8/1P6/8/8/8/1p6/p3K3 w - - 0 1", // pawns on the last ranks from a hand-made FEN
        "8/2p5/8/kPp5/1P6/8/8/7K w - - 0 1",
    };
    for (const char *fen : fens) {
        PawnEntry e = pawn_entry_of(fen);
        PawnEntry m = pawn_entry_of(zephalin::testing::mirror_fen(fen).c_str());
        EXPECT_EQ(halves(e.score), std::make_pair(-opening(m.score), -endgame(m.score))) << fen;
        EXPECT_EQ(e.white_shelter, m.black_shelter) << fen;
        EXPECT_EQ(e.black_shelter, m.white_shelter) << fen;
        EXPECT_EQ(e.white_passed_files, m.black_passed_files) << fen;
        EXPECT_EQ(e.white_draw_weight, m.black_draw_weight) << fen;
        EXPECT_EQ(e.white_pawn_files, m.black_pawn_files) << fen;
        // Mirroring the ranks swaps the square colours as well.
        EXPECT_EQ(e.white_light_pawns, m.black_dark_pawns) << fen;
        EXPECT_EQ(e.white_dark_pawns, m.black_light_pawns) << fen;
    }
}

// The pawn hash is a fixed table of 65536 entries found by the low 16 bits of the pawn key; start-up
// zeroes it, so no entry matches a real pawn key before it is computed.
TEST(PawnHash, EntryByLowKeyBitsAndZeroedAtStartUp) {
    eval_test::set_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const uint64_t key = t.board.state->pawn_key;
    PawnEntry &e = pawn_hash_entry(t, key);
    EXPECT_EQ(&e, &t.pawn_hash[key & 0xFFFF]);
    EXPECT_EQ(&pawn_hash_entry(t, key ^ 0x10000), &e); // higher bits only tell entries apart
    evaluate_pawns(t, e);
    EXPECT_EQ(e.key, key);
    init_pawn_hash(t);
    EXPECT_EQ(e.key, 0u);
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(sizeof t.pawn_hash / sizeof t.pawn_hash[0], 65536u);
}
