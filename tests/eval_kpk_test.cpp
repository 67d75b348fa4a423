#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "eval/kpk.hpp"

using namespace zephalin;

namespace {

struct Kpk : ::testing::Test {
    static void SetUpTestSuite() {
        init_kpk_tables();
        init_unstoppable_pawn_sets();
    }
};

int king_distance(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// A second solver: a plain search of king and pawn against king to a fixed number of plies, remembering
// for each position the shortest depth that won and the longest that did not.
class KpkSearch {
  public:
    KpkSearch() : won_at_(2 * 64 * 64 * 64, NONE), lost_at_(2 * 64 * 64 * 64, -1) {}

    bool wins(int wk, int bk, int pawn, bool pawn_side_to_move, int plies) {
        if (plies <= 0) return false;
        size_t key = ((pawn_side_to_move * 64u + wk) * 64u + bk) * 64u + pawn;
        if (won_at_[key] <= plies) return true;
        if (lost_at_[key] >= plies) return false;
        bool result =
            pawn_side_to_move ? pawn_side_wins(wk, bk, pawn, plies) : lone_king_loses(wk, bk, pawn, plies);
        if (result)
            won_at_[key] = static_cast<int16_t>(std::min<int>(won_at_[key], plies));
        else
            lost_at_[key] = static_cast<int16_t>(std::max<int>(lost_at_[key], plies));
        return result;
    }

  private:
    static constexpr int16_t NONE = 10000;

    static bool on_board_step(int from, int df, int dr, int &to) {
        int f = file_of(from) + df, r = rank_of(from) + dr;
        if (f < 0 || f > 7 || r < 0 || r > 7) return false;
        to = make_square(f, r);
        return true;
    }

    bool pawn_side_wins(int wk, int bk, int pawn, int plies) {
        int ahead = pawn + 8;
        if (ahead != wk && ahead != bk) {
            if (rank_of(ahead) == 7) {
                if (king_distance(bk, ahead) > 1 || king_distance(wk, ahead) == 1) return true;
            } else {
                if (wins(wk, bk, ahead, false, plies - 1)) return true;
                int two = pawn + 16;
                if (rank_of(pawn) == 1 && two != wk && two != bk && wins(wk, bk, two, false, plies - 1))
                    return true;
            }
        }
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                int to;
                if ((df || dr) && on_board_step(wk, df, dr, to) && to != pawn && king_distance(to, bk) > 1 &&
                    wins(to, bk, pawn, false, plies - 1))
                    return true;
            }
        return false;
    }

    static bool pawn_attacks(int pawn, int sq) {
        return rank_of(sq) == rank_of(pawn) + 1 && std::abs(file_of(sq) - file_of(pawn)) == 1;
    }

    bool lone_king_loses(int wk, int bk, int pawn, int plies) {
        bool any_move = false;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                int to;
                if (!(df || dr) || !on_board_step(bk, df, dr, to)) continue;
                if (king_distance(to, wk) <= 1 || pawn_attacks(pawn, to)) continue;
                if (to == pawn) return false; // takes the pawn
                any_move = true;
                if (!wins(wk, to, pawn, true, plies - 1)) return false;
            }
        return any_move || pawn_attacks(pawn, bk);
    }

    std::vector<int16_t> won_at_, lost_at_;
};

bool possible(int wk, int bk, int pawn) {
    return wk != bk && wk != pawn && bk != pawn && king_distance(wk, bk) > 1;
}

} // namespace

TEST_F(Kpk, KnownPositions) {
    struct Case {
        int wk, bk, pawn;
        bool mover, waiter;
    };
    static const Case cases[] = {
        {E6, E8, E5, true, true},   {A6, A8, A5, false, false}, {E1, E5, E2, false, false},
        {D6, D8, D7, true, false},  // Kc6 wins; with the lone king to move it is stalemate
        {F6, F8, E6, false, true},  // the opposition decides
        {A1, H1, A7, true, true},   // the lone king is too far
        {H1, B8, B7, false, false}, // the pawn falls
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kpk_mover_wins(c.wk, c.bk, c.pawn), c.mover) << c.wk << " " << c.bk << " " << c.pawn;
        EXPECT_EQ(kpk_waiter_wins(c.wk, c.bk, c.pawn), c.waiter) << c.wk << " " << c.bk << " " << c.pawn;
    }
}

TEST_F(Kpk, ImpossiblePlacementsAreNeverWins) {
    EXPECT_FALSE(kpk_mover_wins(E4, E5, A2));  // kings side by side
    EXPECT_FALSE(kpk_waiter_wins(E4, E4, A2)); // kings on one square
    EXPECT_FALSE(kpk_mover_wins(E2, A8, E2));  // king on the pawn
    EXPECT_FALSE(kpk_mover_wins(A1, D6, E5));  // lone king in check, pawn side to move
    // Pawns on the first or last rank fall outside the tables, even at their ends.
    for (int pawn : {A1, H1, A8, H8}) {
        EXPECT_FALSE(kpk_mover_wins(A1, A1, pawn));
        EXPECT_FALSE(kpk_waiter_wins(H8, H8, pawn));
    }
}

TEST_F(Kpk, EveryPositionAgreesWithAPlainSearch) {
    constexpr int PLIES = 60; // longer than any win of this ending
    KpkSearch search;
    int checked = 0;
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int pawn = A2; pawn <= H7; ++pawn) {
                if (!possible(wk, bk, pawn)) continue;
                bool in_check =
                    rank_of(bk) == rank_of(pawn) + 1 && std::abs(file_of(bk) - file_of(pawn)) == 1;
                if (!in_check) {
                    ASSERT_EQ(kpk_mover_wins(wk, bk, pawn), search.wins(wk, bk, pawn, true, PLIES))
                        << wk << " " << bk << " " << pawn;
                }
                ASSERT_EQ(kpk_waiter_wins(wk, bk, pawn), search.wins(wk, bk, pawn, false, PLIES))
                    << wk << " " << bk << " " << pawn;
                ++checked;
            }
    EXPECT_EQ(checked, 168024); // every placement with the kings apart and on free squares
}

TEST_F(Kpk, UnstoppablePawnSets) {
    // Pawn e5: the own king on d7, e7 or f7 escorts it to e8; on a5 only b7 does, the rook file does not
    // count.
    EXPECT_EQ(king_escort_white[E5], bit_of(D7) | bit_of(E7) | bit_of(F7));
    EXPECT_EQ(king_escort_white[A5], bit_of(B7));
    EXPECT_EQ(king_escort_white[E2], 0u);
    // Pawn e4 needs four moves: the lone king on e8 or a8 catches it, on a1 it does not.
    EXPECT_FALSE(square_far_mover_white[E4] & bit_of(E8));
    EXPECT_FALSE(square_far_mover_white[E4] & bit_of(A8));
    EXPECT_TRUE(square_far_mover_white[E4] & bit_of(A1));
    // With the lone king to move it gains a tempo: distance 5 is still near, 6 is far.
    EXPECT_FALSE(square_far_waiter_white[E4] & bit_of(A3));
    EXPECT_TRUE(square_far_waiter_white[E4] & bit_of(A2));
    // From the second rank the double step saves a move: e2 needs five, like e3.
    EXPECT_EQ(square_far_mover_white[E2], square_far_mover_white[E3]);
    EXPECT_EQ(square_far_mover_white[E1], 0u);
    for (int s = 0; s < 64; ++s) {
        int m = s ^ 56;
        EXPECT_EQ(square_far_mover_black[m], __builtin_bswap64(square_far_mover_white[s])) << s;
        EXPECT_EQ(square_far_waiter_black[m], __builtin_bswap64(square_far_waiter_white[s])) << s;
        EXPECT_EQ(king_escort_black[m], __builtin_bswap64(king_escort_white[s])) << s;
    }
    EXPECT_EQ(king_escort_black[E4], bit_of(D2) | bit_of(E2) | bit_of(F2));
}
