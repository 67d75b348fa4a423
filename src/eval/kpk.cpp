#include "eval/kpk.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace zephalin {

uint8_t kpk_mover[KPK_TABLE_SIZE];
uint8_t kpk_waiter[KPK_TABLE_SIZE];
uint64_t square_far_mover_white[64], square_far_mover_black[64];
uint64_t square_far_waiter_white[64], square_far_waiter_black[64];
uint64_t king_escort_white[64], king_escort_black[64];

namespace {

int distance(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// The set seen from the other side: rank r becomes rank 7 - r.
uint64_t flip_ranks(uint64_t set) { return __builtin_bswap64(set); }

uint64_t neighbours(int sq) {
    uint64_t set = 0;
    for (int t = 0; t < 64; ++t)
        if (distance(sq, t) == 1) set |= bit_of(t);
    return set;
}

// A position of the analysis: pawn side's king, lone king, White pawn on squares 8-55.
constexpr int PAWN_SLOTS = 48;
constexpr int POSITIONS = 64 * 64 * PAWN_SLOTS;
constexpr int FIRST_PAWN_SQUARE = A2, LAST_PAWN_SQUARE = H7;

constexpr int position_of(int wk, int bk, int pawn) {
    return (wk * 64 + bk) * PAWN_SLOTS + pawn - FIRST_PAWN_SQUARE;
}

struct Analysis {
    uint64_t king_zone[64];
    uint8_t mover_win[POSITIONS];
    uint8_t waiter_win[POSITIONS];
    // Lone-king moves of a waiter position not yet known to lose; UNWINNABLE once a move saves it.
    uint8_t waiter_open_moves[POSITIONS];
    int queue[2 * POSITIONS]; // positions won, mover ones as 2p, waiter ones as 2p + 1
    int queue_head = 0, queue_tail = 0;
};

constexpr uint8_t UNWINNABLE = 0xFF;

uint64_t pawn_attacks(int pawn) {
    uint64_t b = bit_of(pawn);
    return ((b & FILES_B_TO_H) << 7) | ((b & FILES_A_TO_G) << 9);
}

// Kings apart, nothing on another piece's square.
bool placement_possible(const Analysis &a, int wk, int bk, int pawn) {
    return wk != bk && wk != pawn && bk != pawn && !(a.king_zone[wk] & bit_of(bk));
}

bool mover_legal(const Analysis &a, int wk, int bk, int pawn) {
    return placement_possible(a, wk, bk, pawn) && !(pawn_attacks(pawn) & bit_of(bk));
}

bool promotes_safely(const Analysis &a, int wk, int bk, int pawn) {
    int promotion = pawn + 8;
    if (rank_of(pawn) != 6 || promotion == wk || promotion == bk) return false;
    return !(a.king_zone[bk] & bit_of(promotion)) || (a.king_zone[wk] & bit_of(promotion));
}

void win_mover(Analysis &a, int p) {
    if (a.mover_win[p]) return;
    a.mover_win[p] = 1;
    a.queue[a.queue_tail++] = 2 * p;
}

void win_waiter(Analysis &a, int p) {
    if (a.waiter_win[p]) return;
    a.waiter_win[p] = 1;
    a.queue[a.queue_tail++] = 2 * p + 1;
}

// Squares the lone king may step to; the pawn's square only when the other king does not guard it.
uint64_t lone_king_moves(const Analysis &a, int wk, int bk, int pawn) {
    return a.king_zone[bk] & ~a.king_zone[wk] & ~bit_of(wk) & ~pawn_attacks(pawn);
}

void seed(Analysis &a) {
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int pawn = FIRST_PAWN_SQUARE; pawn <= LAST_PAWN_SQUARE; ++pawn) {
                int p = position_of(wk, bk, pawn);
                if (!placement_possible(a, wk, bk, pawn)) {
                    a.waiter_open_moves[p] = UNWINNABLE;
                    continue;
                }
                if (mover_legal(a, wk, bk, pawn) && promotes_safely(a, wk, bk, pawn)) win_mover(a, p);
                uint64_t moves = lone_king_moves(a, wk, bk, pawn);
                if (moves & bit_of(pawn)) {
                    a.waiter_open_moves[p] = UNWINNABLE; // the pawn falls
                } else if (moves) {
                    a.waiter_open_moves[p] = static_cast<uint8_t>(popcount(moves));
                } else {
                    a.waiter_open_moves[p] = UNWINNABLE;
                    if (pawn_attacks(pawn) & bit_of(bk)) win_waiter(a, p); // mated
                }
            }
}

// A mover position p = (wk, bk, pawn) is won: every waiter position whose lone king can step to bk
// loses one way out.
void unmove_lone_king(Analysis &a, int wk, int bk, int pawn) {
    for (uint64_t from = a.king_zone[bk]; from; from &= from - 1) {
        int sq = lowest_square(from);
        if (!placement_possible(a, wk, sq, pawn)) continue;
        int w = position_of(wk, sq, pawn);
        uint8_t &open = a.waiter_open_moves[w];
        if (open == UNWINNABLE || open == 0) continue;
        if (--open == 0) win_waiter(a, w);
    }
}

// A waiter position (wk, bk, pawn) is won: every mover position with a move to it is won.
void unmove_pawn_side(Analysis &a, int wk, int bk, int pawn) {
    for (uint64_t from = a.king_zone[wk]; from; from &= from - 1) {
        int sq = lowest_square(from);
        if (mover_legal(a, sq, bk, pawn)) win_mover(a, position_of(sq, bk, pawn));
    }
    int back = pawn - 8;
    if (back < FIRST_PAWN_SQUARE || back == wk || back == bk) return;
    if (mover_legal(a, wk, bk, back)) win_mover(a, position_of(wk, bk, back));
    int start = pawn - 16;
    if (rank_of(pawn) == 3 && start != wk && start != bk && mover_legal(a, wk, bk, start))
        win_mover(a, position_of(wk, bk, start));
}

Analysis analysis; // scratch space of the start-up analysis (about 2.3 MB)

} // namespace

void init_kpk_tables() {
    Analysis &a = analysis;
    a.queue_head = a.queue_tail = 0;
    std::fill(std::begin(a.mover_win), std::end(a.mover_win), 0);
    std::fill(std::begin(a.waiter_win), std::end(a.waiter_win), 0);
    for (int sq = 0; sq < 64; ++sq) a.king_zone[sq] = neighbours(sq);
    seed(a);
    while (a.queue_head < a.queue_tail) {
        int item = a.queue[a.queue_head++];
        int p = item >> 1;
        int pawn = p % PAWN_SLOTS + FIRST_PAWN_SQUARE, bk = p / PAWN_SLOTS % 64, wk = p / PAWN_SLOTS / 64;
        if (item & 1)
            unmove_pawn_side(a, wk, bk, pawn);
        else
            unmove_lone_king(a, wk, bk, pawn);
    }
    std::fill(std::begin(kpk_mover), std::end(kpk_mover), 0);
    std::fill(std::begin(kpk_waiter), std::end(kpk_waiter), 0);
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int pawn = FIRST_PAWN_SQUARE; pawn <= LAST_PAWN_SQUARE; ++pawn) {
                int p = position_of(wk, bk, pawn);
                uint8_t bit = static_cast<uint8_t>(1u << file_of(pawn));
                if (a.mover_win[p]) kpk_mover[kpk_index(wk, bk, pawn)] |= bit;
                if (a.waiter_win[p]) kpk_waiter[kpk_index(wk, bk, pawn)] |= bit;
            }
}

void init_unstoppable_pawn_sets() {
    for (int s = 0; s < 64; ++s) {
        square_far_mover_white[s] = square_far_waiter_white[s] = king_escort_white[s] = 0;
        square_far_mover_black[s] = square_far_waiter_black[s] = king_escort_black[s] = 0;
    }
    // White pawns; a Black pawn on s mirrors the White one on s ^ 56.
    for (int s = A2; s <= H7; ++s) {
        int r = rank_of(s), f = file_of(s);
        int promotion = make_square(f, 7);
        int moves = 7 - r - (r == 1 ? 1 : 0); // the double step saves one from the second rank
        uint64_t mover = 0, waiter = 0, escort = 0;
        for (int k = 0; k < 64; ++k) {
            int d = distance(k, promotion);
            if (d > moves) mover |= bit_of(k);
            if (d > moves + 1) waiter |= bit_of(k);
            bool guards_path = true;
            for (int t = s + 8; t <= promotion; t += 8) guards_path &= distance(k, t) <= 1;
            bool rook_file_square = (f == 0 || f == 7) && file_of(k) == f;
            if (guards_path && !rook_file_square) escort |= bit_of(k);
        }
        square_far_mover_white[s] = mover;
        square_far_waiter_white[s] = waiter;
        king_escort_white[s] = escort;
        int m = s ^ 56;
        square_far_mover_black[m] = flip_ranks(mover);
        square_far_waiter_black[m] = flip_ranks(waiter);
        king_escort_black[m] = flip_ranks(escort);
    }
}

} // namespace zephalin
