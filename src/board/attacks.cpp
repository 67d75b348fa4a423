/*
 * Fills global look-up tables of board geometry by walking the board square by square, so that
 * move generation and evaluation later need only array reads. `init_attack_tables` runs the
 * builders; until then the arrays hold zeros. The sliding tables rest on four occupancy words, in
 * each of which the squares of a rank, file or diagonal lie on neighbouring bits. `line_shift` and
 * the pattern index are both derived from that bit order and must keep agreeing on it.
 */
#include "board/attacks.hpp"

#include <cstdlib>

#include "board/keys.hpp"

namespace zephalin {

uint64_t square_bit[64];
uint64_t square_clear[64];
// Bits here are places in the rotated occupancy words, not board squares: a1 is bit 7 in file
// order, because each file runs from rank 8 down to rank 1.
uint64_t file_bit[64];
uint64_t file_clear[64];
uint64_t diag_h1a8_bit[64];
uint64_t diag_h1a8_clear[64];
uint64_t diag_a1h8_bit[64];
uint64_t diag_a1h8_clear[64];
int32_t line_shift[LINE_COUNT][64];
uint64_t rank_attacks[64][LINE_PATTERNS];
uint64_t file_attacks[64][LINE_PATTERNS];
uint64_t diag_h1a8_attacks[64][LINE_PATTERNS];
uint64_t diag_a1h8_attacks[64][LINE_PATTERNS];
uint64_t knight_attacks[64];
uint64_t king_attacks[64];
// Squares from which a pawn of that colour attacks the indexed square, so for White they lie one
// rank below it.
uint64_t pawn_attackers_white[64];
uint64_t pawn_attackers_black[64];
// Holds the squares after the first up to and including the second: from e1 to e4 these are e2, e3
// and e4. Without a shared line only the second square is set, so an entry is never empty.
uint64_t between[64][64];
uint64_t king_escape[64][64];
uint8_t direction[64][64];
uint64_t diagonal_lines[64];
uint64_t orthogonal_lines[64];
uint64_t off_orthogonal_lines[64];
uint64_t off_diagonal_lines[64];
uint64_t passed_pawn_mask_white[64];
uint64_t passed_pawn_mask_black[64];
uint64_t adjacent_files[8];
uint64_t files_left_of[8];
uint64_t files_right_of[8];
uint64_t ranks_above[8];
uint64_t ranks_below[8];
uint64_t ranks_from[8];
uint64_t ranks_up_to[8];
uint64_t front_span_white[64];
uint64_t front_span_black[64];
uint64_t support_span_white[64];
uint64_t support_span_black[64];
uint64_t adjacent_files_near[64];
uint64_t file_without_square[64];
uint64_t left_neighbour[64];
uint64_t right_neighbour[64];
uint64_t rank_neighbours[64];
uint64_t left2_neighbour[64];
uint64_t right2_neighbour[64];
uint64_t king_centre_rays[64];

namespace {

constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t RANK_1 = 0xFFULL;

bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// One step along each line kind, in the sense of increasing bit order within its occupancy word.
constexpr int LINE_STEP_FILE[LINE_COUNT] = {1, 1, 1, 0};
constexpr int LINE_STEP_RANK[LINE_COUNT] = {-1, 1, 0, -1};

const uint8_t *line_order(int line) {
    switch (line) {
    case LINE_DIAG_H1A8:
        return square_to_diag_h1a8_bit.data();
    case LINE_DIAG_A1H8:
        return square_to_diag_a1h8_bit.data();
    case LINE_FILE:
        return square_to_file_bit.data();
    default:
        return nullptr; // the rank uses the normal bit order
    }
}

int bit_in_line_order(int line, int sq) {
    const uint8_t *order = line_order(line);
    return order ? order[sq] : sq;
}

// Bit of the line's position 0 within its own word. On the e-file that is 8 * 4 = 32, the bit of
// e8.
int line_start_bit(int line, int sq) {
    int f = file_of(sq), r = rank_of(sq);
    switch (line) {
    case LINE_DIAG_H1A8:
        return diagonal_line_start(f + r);
    case LINE_DIAG_A1H8:
        return diagonal_line_start(7 - (f - r));
    case LINE_RANK:
        return 8 * r;
    default:
        return 8 * f;
    }
}

// Squares a slider on sq reaches along one line when the line's inner squares are occupied as the
// pattern says (pattern bit j - 1 stands for the square at position j of the line).
uint64_t line_attacks_for_pattern(int line, int sq, int pattern) {
    int start = line_start_bit(line, sq);
    uint64_t reached = 0;
    for (int sense = -1; sense <= 1; sense += 2) {
        int f = file_of(sq), r = rank_of(sq);
        for (;;) {
            f += sense * LINE_STEP_FILE[line];
            r += sense * LINE_STEP_RANK[line];
            // The edge test comes before the pattern test. A diagonal shorter than eight squares
            // leaves bits of the next diagonal in the pattern, and the walk ends here before it
            // can read them.
            if (!on_board(f, r)) break;
            int q = make_square(f, r);
            reached |= bit_of(q);
            int position = bit_in_line_order(line, q) - start;
            // The blocker's square is added before the walk stops, so a set includes the first
            // occupied square whatever its colour. From a1 along the rank, pattern 2 marks
            // position 2, which is c1, and gives b1 and c1. Positions 0 and 7 need no bit, as the
            // walk ends there anyway.
            if (position >= 1 && position <= 6 && ((pattern >> (position - 1)) & 1)) break;
        }
    }
    return reached;
}

uint64_t ray(int sq, int df, int dr) {
    uint64_t set = 0;
    for (int f = file_of(sq) + df, r = rank_of(sq) + dr; on_board(f, r); f += df, r += dr)
        set |= bit_of(make_square(f, r));
    return set;
}

// Steps are file and rank offsets, so those leaving the board are dropped instead of wrapping
// round an edge: a knight on a1 gets only b3 and c2.
uint64_t offsets_set(int sq, const int (*steps)[2], int count) {
    uint64_t set = 0;
    for (int i = 0; i < count; ++i) {
        int f = file_of(sq) + steps[i][0], r = rank_of(sq) + steps[i][1];
        if (on_board(f, r)) set |= bit_of(make_square(f, r));
    }
    return set;
}

// For two different squares at most one of the tests below can hold, so their order does not
// affect the result.
int line_between(int a, int b) {
    if (a == b) return LINE_NONE;
    int fa = file_of(a), ra = rank_of(a), fb = file_of(b), rb = rank_of(b);
    if (fa + ra == fb + rb) return LINE_DIAG_H1A8;
    if (fa - ra == fb - rb) return LINE_DIAG_A1H8;
    if (ra == rb) return LINE_RANK;
    if (fa == fb) return LINE_FILE;
    return LINE_NONE;
}

int sign(int x) { return (x > 0) - (x < 0); }

void init_square_bits() {
    for (int sq = 0; sq < 64; ++sq) {
        square_bit[sq] = bit_of(sq);
        square_clear[sq] = ~bit_of(sq);
        file_bit[sq] = bit_of(square_to_file_bit[sq]);
        file_clear[sq] = ~file_bit[sq];
        diag_h1a8_bit[sq] = bit_of(square_to_diag_h1a8_bit[sq]);
        diag_h1a8_clear[sq] = ~diag_h1a8_bit[sq];
        diag_a1h8_bit[sq] = bit_of(square_to_diag_a1h8_bit[sq]);
        diag_a1h8_clear[sq] = ~diag_a1h8_bit[sq];
        // The added 1 skips position 0, leaving the inner squares in the low six bits. For e4 on
        // its rank the shift is 24 + 1 = 25, so b4 to g4 become the pattern.
        for (int line = 0; line < LINE_COUNT; ++line) line_shift[line][sq] = line_start_bit(line, sq) + 1;
    }
}

void init_sliding_tables() {
    for (int sq = 0; sq < 64; ++sq) {
        for (int pattern = 0; pattern < LINE_PATTERNS; ++pattern) {
            rank_attacks[sq][pattern] = line_attacks_for_pattern(LINE_RANK, sq, pattern);
            file_attacks[sq][pattern] = line_attacks_for_pattern(LINE_FILE, sq, pattern);
            diag_h1a8_attacks[sq][pattern] = line_attacks_for_pattern(LINE_DIAG_H1A8, sq, pattern);
            diag_a1h8_attacks[sq][pattern] = line_attacks_for_pattern(LINE_DIAG_A1H8, sq, pattern);
        }
    }
}

void init_piece_tables() {
    static const int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                           {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king_steps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                         {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static const int white_pawn_origins[2][2] = {{-1, -1}, {1, -1}};
    static const int black_pawn_origins[2][2] = {{-1, 1}, {1, 1}};
    for (int sq = 0; sq < 64; ++sq) {
        knight_attacks[sq] = offsets_set(sq, knight_steps, 8);
        king_attacks[sq] = offsets_set(sq, king_steps, 8);
        pawn_attackers_white[sq] = offsets_set(sq, white_pawn_origins, 2);
        pawn_attackers_black[sq] = offsets_set(sq, black_pawn_origins, 2);
    }
}

void init_line_tables() {
    for (int a = 0; a < 64; ++a) {
        diagonal_lines[a] = ray(a, 1, 1) | ray(a, 1, -1) | ray(a, -1, 1) | ray(a, -1, -1);
        orthogonal_lines[a] = ray(a, 1, 0) | ray(a, -1, 0) | ray(a, 0, 1) | ray(a, 0, -1);
        // A ray leaves out its own square, so these complements contain `a` itself.
        off_diagonal_lines[a] = ~diagonal_lines[a];
        off_orthogonal_lines[a] = ~orthogonal_lines[a];
        for (int b = 0; b < 64; ++b) {
            int line = line_between(a, b);
            direction[a][b] = static_cast<uint8_t>(line);
            uint64_t set = bit_of(b);
            if (line != LINE_NONE) {
                int df = sign(file_of(b) - file_of(a)), dr = sign(rank_of(b) - rank_of(a));
                // Both squares lie on one line here, so stepping by the signs of the differences
                // is sure to reach `b`.
                for (int q = a + df + 8 * dr; q != b; q += df + 8 * dr) set |= bit_of(q);
            }
            between[a][b] = set;
        }
    }
    for (int k = 0; k < 64; ++k) {
        for (int c = 0; c < 64; ++c) {
            if (c == k) {
                king_escape[k][c] = 0;
                continue;
            }
            uint64_t escape = king_attacks[k];
            // Takes away the king's two neighbours on the line through `c`. Attack sets made with
            // the king on the board stop at the king, so the square behind it looks free: with a
            // rook on e8 and the king on e4, both e5 and e3 go.
            if (direction[k][c] != LINE_NONE) {
                int df = sign(file_of(c) - file_of(k)), dr = sign(rank_of(c) - rank_of(k));
                const int line_neighbours[2][2] = {{df, dr}, {-df, -dr}};
                escape &= ~offsets_set(k, line_neighbours, 2);
            }
            // A neighbouring piece stands on one of the squares just removed; it is put back so
            // that the king may capture it.
            if (king_attacks[k] & bit_of(c)) escape |= bit_of(c);
            king_escape[k][c] = escape;
        }
    }
}

void init_evaluation_masks() {
    for (int i = 0; i < 8; ++i) {
        uint64_t file = FILE_A << i;
        // The masks remove bits that wrapped to the far side: the h-file shifted up by one would
        // otherwise appear as the a-file.
        adjacent_files[i] = ((file << 1) & FILES_B_TO_H) | ((file >> 1) & FILES_A_TO_G);
        files_left_of[i] = 0;
        files_right_of[i] = 0;
        ranks_above[i] = 0;
        ranks_below[i] = 0;
        for (int j = 0; j < i; ++j) {
            files_left_of[i] |= FILE_A << j;
            ranks_below[i] |= RANK_1 << (8 * j);
        }
        for (int j = i + 1; j < 8; ++j) {
            files_right_of[i] |= FILE_A << j;
            ranks_above[i] |= RANK_1 << (8 * j);
        }
        ranks_from[i] = ranks_above[i] | (RANK_1 << (8 * i));
        ranks_up_to[i] = ranks_below[i] | (RANK_1 << (8 * i));
    }
    for (int sq = 0; sq < 64; ++sq) {
        int f = file_of(sq), r = rank_of(sq);
        uint64_t file = FILE_A << f, beside = adjacent_files[f];
        front_span_white[sq] = file & ranks_above[r];
        front_span_black[sq] = file & ranks_below[r];
        passed_pawn_mask_white[sq] = (file | beside) & ranks_above[r];
        passed_pawn_mask_black[sq] = (file | beside) & ranks_below[r];
        // Squares on the adjacent files level with the square or behind it, from the named
        // colour's view. The own rank is included, unlike in the front spans.
        support_span_white[sq] = beside & ranks_up_to[r];
        support_span_black[sq] = beside & ranks_from[r];
        uint64_t near = 0;
        for (int rr = 0; rr < 8; ++rr)
            if (std::abs(rr - r) <= 2) near |= RANK_1 << (8 * rr);
        // Adjacent-file squares at most two ranks away, so for e4 the d- and f-file squares from
        // rank 2 to rank 6.
        adjacent_files_near[sq] = beside & near;
        file_without_square[sq] = file & ~bit_of(sq);
        left_neighbour[sq] = f > 0 ? bit_of(sq - 1) : 0;
        right_neighbour[sq] = f < 7 ? bit_of(sq + 1) : 0;
        rank_neighbours[sq] = left_neighbour[sq] | right_neighbour[sq];
        left2_neighbour[sq] = f > 1 ? bit_of(sq - 2) : 0;
        right2_neighbour[sq] = f < 6 ? bit_of(sq + 2) : 0;
        // Files a to d look along the diagonals towards the h-file, the others towards the a-file,
        // so the rays cross the centre files.
        king_centre_rays[sq] = f <= 3 ? ray(sq, 1, 1) | ray(sq, 1, -1) : ray(sq, -1, 1) | ray(sq, -1, -1);
    }
}

} // namespace

// The order matters: `init_line_tables` reads `king_attacks`, which `init_piece_tables` fills.
// Everything that uses these tables, the castling layout included, must run after this.
void init_attack_tables() {
    init_square_bits();
    init_sliding_tables();
    init_piece_tables();
    init_line_tables();
    init_evaluation_masks();
    init_hash_keys();
}

} // namespace zephalin
