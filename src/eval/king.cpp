#include "eval/king.hpp"

#include <algorithm>
#include <bit>

#include "board/attacks.hpp"
#include "eval/pawns.hpp"

namespace zephalin {

namespace {

// By the number of king attackers; counts from 8 on give 50.
constexpr int KING_ATTACK_SCALE_SIZE = 16;
constexpr int KING_ATTACK_SCALE[KING_ATTACK_SCALE_SIZE] = {0,  1,  4,  9,  16, 25, 36, 49,
                                                           50, 50, 50, 50, 50, 50, 50, 50};

// Squares where a king on its first rank shuts in its own rook, by the king's square; empty elsewhere.
struct RookTrapTable {
    uint64_t zone[2][64];
};
constexpr RookTrapTable make_rook_traps() {
    RookTrapTable t{};
    const uint64_t white[][2] = {{B1, bit_of(A1) | bit_of(A2)},
                                 {C1, bit_of(A1) | bit_of(B1) | bit_of(A2) | bit_of(B2)},
                                 {F1, bit_of(G1) | bit_of(H1) | bit_of(G2) | bit_of(H2)},
                                 {G1, bit_of(H1) | bit_of(H2)}};
    for (const auto &e : white) {
        t.zone[White][e[0]] = e[1];
        t.zone[Black][e[0] ^ 56] = __builtin_bswap64(e[1]);
    }
    return t;
}
constexpr RookTrapTable ROOK_TRAP_ZONE = make_rook_traps();

constexpr uint64_t FILE_B = FILE_A << 1, FILE_G = FILE_A << 6;

} // namespace

int king_attack_danger(int attackers, int weight) {
    return KING_ATTACK_SCALE[std::min(attackers, KING_ATTACK_SCALE_SIZE - 1)] * weight / 8;
}

template <Colour Us>
ZEPHALIN_NODE_CALL PackedScore evaluate_king(BoardThread &t, const EvalWork &w, const PawnEntry &pawns) {
    using S = Side<Us>;
    constexpr Colour Them = S::them;
    constexpr int ours_off = S::offset, theirs_off = Side<Them>::offset;
    const uint64_t *bb = t.board.piece_bb;
    const int king_square = (Us == White ? t.board.white_king_square : t.board.black_king_square) & 63;
    const uint64_t our_pawns = bb[W_PAWN + ours_off], their_pawns = bb[W_PAWN + theirs_off];
    PackedScore score = 0;

    // A pawn next to the king that nothing defends can be taken.
    if (w.king_zone[Us] & their_pawns & ~w.attacks[Them]) score += make_score(0, 5);

    const uint64_t trapped = ROOK_TRAP_ZONE.zone[Us][king_square] & bb[W_ROOK + ours_off];
    if (trapped) {
        // The rook nearest the side's first rank, the lower file first: the exact mirror for both colours
        // (two Black rooks on the eighth rank are taken a-file first, as White's on the first).
        const int rook =
            Us == White ? lowest_square(trapped) : lowest_square(__builtin_bswap64(trapped)) ^ 56;
        const uint64_t front = (Us == White ? front_span_white[rook] : front_span_black[rook]) & our_pawns;
        if (front) {
            const int pawn = Us == White ? lowest_square(front) : highest_square(front);
            score += make_score(10 * S::relative_rank(pawn) - 60, 0);
        }
    }

    const PackedScore shelter = Us == White ? pawns.white_shelter : pawns.black_shelter;
    int danger = king_attack_danger(w.king_attackers[Us], w.king_attack_weight[Us]) + opening(shelter);
    if (!bb[W_QUEEN + theirs_off]) {
        const int pieces = popcount(bb[W_KNIGHT + theirs_off] | bb[W_LIGHT_BISHOP + theirs_off] |
                                    bb[W_DARK_BISHOP + theirs_off] | bb[W_ROOK + theirs_off]);
        danger = danger * pieces / 8;
    }
    score -= make_score(danger, 0);

    // The enemy king on an edge file with our rook or queen on the file next to it.
    const uint64_t their_king = bb[W_KING + theirs_off];
    const uint64_t heavies = bb[W_ROOK + ours_off] | bb[W_QUEEN + ours_off];
    const uint64_t pawns_all = our_pawns | their_pawns;
    uint64_t next_file = 0;
    if (their_king & FILE_A)
        next_file = FILE_B;
    else if (their_king & FILE_H)
        next_file = FILE_G;
    if (heavies & next_file) score += (pawns_all & next_file) ? make_score(0, 5) : make_score(5, 20);
    return score;
}

template PackedScore evaluate_king<White>(BoardThread &t, const EvalWork &, const PawnEntry &);
template PackedScore evaluate_king<Black>(BoardThread &t, const EvalWork &, const PawnEntry &);

} // namespace zephalin
