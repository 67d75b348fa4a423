// The piece, king-safety and passed-pawn terms on small positions where one rule decides the value.
#include <gtest/gtest.h>

#include <string>

#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "eval/king.hpp"
#include "eval/material.hpp"
#include "eval/passed.hpp"
#include "eval/pawns.hpp"
#include "eval/pieces.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

struct Terms {
    EvalWork work;
    PackedScore white_pieces, black_pieces; // each from its own side's view
    const PawnEntry *pawns;
};

// Sets up a FEN and walks the pieces as the full evaluation does, the king zones then joining the
// attack sets.
Terms walk_pieces(const char *fen) {
    testing::internal::CaptureStdout();
    set_position_from_fen(t, fen);
    testing::internal::GetCapturedStdout();
    Terms terms;
    PawnEntry &entry = pawn_hash_entry(t, t.board.state->pawn_key);
    if (entry.key != t.board.state->pawn_key) evaluate_pawns(t, entry);
    terms.pawns = &entry;
    init_eval_work(t, terms.work);
    terms.white_pieces = evaluate_pieces<White>(t, terms.work, entry);
    terms.black_pieces = evaluate_pieces<Black>(t, terms.work, entry);
    terms.work.attacks[White] |= terms.work.king_zone[White];
    terms.work.attacks[Black] |= terms.work.king_zone[Black];
    return terms;
}

struct TermCase {
    const char *what;
    const char *fen;
    int opening, endgame;
};

void expect_score(PackedScore s, const TermCase &c) {
    EXPECT_EQ(opening(s), c.opening) << c.what << ": " << c.fen;
    EXPECT_EQ(endgame(s), c.endgame) << c.what << ": " << c.fen;
}

class EvalTerms : public testing::Test {
  protected:
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
    }
};

} // namespace

// White's piece terms; every case is worked out by hand in its comment.
TEST_F(EvalTerms, WhitePieces) {
    const TermCase cases[] = {
        // 14 rook squares (2, 3) each, open file (23, 16), the Black king on it (15, 0).
        {"open file", "k7/8/8/8/8/7K/8/R7 w - - 0 1", 28 + 23 + 15, 42 + 16},
        // The long diagonal above a first-rank bishop: 7 squares (5, 5) each; no pawns to weigh.
        {"bishop mobility", "k7/8/8/8/8/8/8/B6K w - - 0 1", 35, 35},
        // Bishop a7 shut in by b6 and c7 (-80, -80); b8 (5, 5); dark pawns b6 and c7 weigh 2 each,
        // so k = 0 + 4 / 2 = 2.
        {"trapped bishop", "7k/B1p5/1p6/8/8/8/8/7K w - - 0 1", 5 - 2 - 80, 5 - 2 - 80},
        // Knight d5 defended by c4, attacking the loose knight b6: (11, 13) + (3, 3) on the d-file,
        // four squares above it (6, 8) each.
        {"knight outpost", "k7/8/1n6/3N4/2P5/8/8/7K w - - 0 1", 24 + 14, 32 + 16},
        // The same knight without the pawn: outpost (2, 3); the pawn no longer blocks anything.
        {"undefended outpost", "k7/8/1n6/3N4/8/8/8/7K w - - 0 1", 24 + 2, 32 + 3},
    };
    for (const TermCase &c : cases) expect_score(walk_pieces(c.fen).white_pieces, c);
}

TEST_F(EvalTerms, XrayBlockers) {
    struct Case {
        const char *fen;
        uint64_t white_blockers;
        int pin_square, source;
    };
    const Case cases[] = {
        {"3k4/8/8/8/8/8/8/3Q3K w - - 0 1", 0, -1, -1},            // a direct check records no blocker
        {"3k4/8/8/3p4/8/8/8/3Q3K w - - 0 1", bit_of(D5), D5, D1}, // the pawn between queen and king
        {"3k4/3p4/8/3p4/8/8/8/3Q3K w - - 0 1", 0, -1, -1},        // two pieces between: none
        {"7k/8/8/8/3R4/8/8/B6K w - - 0 1", bit_of(D4), D4, A1},   // the own rook on the bishop's line
    };
    for (const Case &c : cases) {
        const Terms terms = walk_pieces(c.fen);
        EXPECT_EQ(terms.work.xray_blockers[White], c.white_blockers) << c.fen;
        if (c.pin_square >= 0) {
            EXPECT_EQ(t.pin_source_white[c.pin_square], c.source) << c.fen;
        }
    }
    // A Black bishop looking through a White rook at the White king earns Black (15, 25); mirrored from
    // the White bishop through a Black rook.
    // White: b2, c3 and the rook d4 reachable (5, 5) each, the rook attacked (7, 10), the x-ray (15, 25).
    const Terms white = walk_pieces("7k/8/8/8/3r4/8/8/B6K w - - 0 1");
    EXPECT_EQ(white.white_pieces, make_score(15 + 7 + 15, 15 + 10 + 25));
    const Terms black = walk_pieces("b6k/8/8/3R4/8/8/8/7K b - - 0 1");
    EXPECT_EQ(black.black_pieces, white.white_pieces);
    EXPECT_EQ(black.work.xray_blockers[Black], bit_of(D5));
}

TEST_F(EvalTerms, KingSafety) {
    const TermCase cases[] = {
        // King g1 shuts in the rook h1 behind its pawn: 10 * rank index - 60; Black has no piece, so no
        // danger counts.
        {"rook trapped, pawn h2", "4k3/8/8/8/8/8/7P/6KR w - - 0 1", -50, 0},
        {"rook trapped, pawn h3", "4k3/8/8/8/8/7P/8/6KR w - - 0 1", -40, 0},
        // The Black king on h8 with a White rook on the pawnless g-file.
        {"edge-file king", "7k/8/8/8/8/6R1/8/4K3 w - - 0 1", 5, 20},
        // A rook and a bishop reach the zone of a king behind unmoved pawns (shelter 10): 4 * 40 / 8 + 10.
        {"danger, queen", "q5k1/5ppp/8/3b4/8/8/5PPP/4r1K1 w - - 0 1", -30, 0},
        // Without a queen the danger shrinks by the three pieces: 30 * 3 / 8.
        {"danger, no queen", "n5k1/5ppp/8/3b4/8/8/5PPP/4r1K1 w - - 0 1", -11, 0},
        // The same with a pawn on the g-file.
        {"edge-file king, pawn", "7k/8/6p1/8/8/6R1/8/4K3 w - - 0 1", 0, 5},
    };
    for (const TermCase &c : cases) {
        const Terms terms = walk_pieces(c.fen);
        expect_score(evaluate_king<White>(t, terms.work, *terms.pawns), c);
    }

    // Two rooks shut in on the first rank: the one on the lower file is looked at, for Black as for White
    // (g8 here, whose file holds no pawn, not h8 in front of the h4 pawn).
    const Terms black = walk_pieces("5krr/8/8/8/7p/8/8/4K3 b - - 0 1");
    EXPECT_EQ(evaluate_king<Black>(t, black.work, *black.pawns), 0);
    const Terms white = walk_pieces("4k3/8/8/7P/8/8/8/5KRR w - - 0 1");
    EXPECT_EQ(evaluate_king<White>(t, white.work, *white.pawns), 0);

    // Danger by the attacker tally: scale[count] * weight / 8, the scale flat from eight attackers on.
    struct Danger {
        int count, weight, danger;
    };
    for (Danger d :
         {Danger{2, 65, 32}, Danger{2, 40, 20}, Danger{1, 40, 5}, Danger{8, 100, 625}, Danger{20, 100, 625}})
        EXPECT_EQ(king_attack_danger(d.count, d.weight), d.danger)
            << d.count << " attackers, weight " << d.weight;
}

TEST_F(EvalTerms, PassedPawns) {
    const TermCase cases[] = {
        // Rook ending, White rook in front of its pawn on the seventh: (-100, -100); nothing Black in
        // front (25, 50); a8 not attacked by Black (20, 40).
        {"rook in front", "R7/P5k1/8/8/8/8/6K1/7r w - - 0 1", -100 + 25 + 20, -100 + 50 + 40},
        // A free pawn on the sixth with an empty, safe path and no rooks: free square (3, 5), no own
        // blocker (3, 5), no enemy blocker (15, 30), safe path (10, 20).
        {"free passer", "8/8/P7/8/8/8/1k5K/8 w - - 0 1", 3 + 3 + 15 + 10, 5 + 5 + 30 + 20},
    };
    for (const TermCase &c : cases) {
        const Terms terms = walk_pieces(c.fen);
        expect_score(evaluate_passed_pawns<White>(t, terms.work, *terms.pawns, t.board.state->flags), c);
    }
}
