/*
 * Fills the two global evaluation tables, piece_square_table and shelter_table, from short rows of
 * constants. A White piece's opening and endgame values are built from entries looked up by file,
 * by rank or by distance from the long diagonals, and the Black rows are then derived from the
 * finished White ones. The shelter entries depend only on the king's file. The two init functions
 * do not need each other, but each has to run before its table is read.
 */
#include "eval/tables.hpp"

#include <algorithm>
#include <cstdlib>

namespace zephalin {

PackedScore piece_square_table[16][64];
ShelterEntry shelter_table[8];

namespace {

using Row = int[8];

// Distances from the two long diagonals: a8-h1 (constant file + rank) and a1-h8 (constant file - rank).
int distance_a8h1(int sq) { return std::abs(file_of(sq) + rank_of(sq) - 7); }
int distance_a1h8(int sq) { return std::abs(file_of(sq) - rank_of(sq)); }
// Both distances stay within 0..7 and one is odd when the other is even, so no square is at 0 for
// both: d4 gives 1 and 0, a1 gives 7 and 0.
int diagonals(const Row &table, int sq) { return table[distance_a8h1(sq)] + table[distance_a1h8(sq)]; }

// The rows indexed by file read the same from both ends. The Black rows depend on this, because 63
// - sq mirrors files as well as ranks.
constexpr Row PAWN_FILE = {-20, -8, -2, 5, 5, -2, -8, -20};
constexpr Row PAWN_RANK = {0, -3, -2, -1, 1, 2, 3, 0};
constexpr Row PAWN_END_FILE = {-4, -6, -8, -10, -10, -8, -6, -4};
constexpr Row PAWN_END_RANK = {0, -3, -3, -2, -1, 0, 2, 0};

constexpr int KNIGHT_FAR_CORNER = -120; // a8 and h8
constexpr Row KNIGHT_FILE = {-26, -10, 1, 5, 5, 1, -10, -26};
constexpr Row KNIGHT_RANK = {-32, -10, 6, 15, 21, 19, 10, -11};
constexpr Row KNIGHT_END_DIAGONAL = {2, 1, 0, -1, -2, -4, -7, -10};
constexpr Row KNIGHT_END_FILE = {-4, -1, 2, 4, 4, 2, -1, -4};
constexpr Row KNIGHT_END_RANK = {-10, -5, -2, 1, 3, 5, 2, -3};

constexpr Row KING_FILE = {40, 45, 15, -5, -5, 15, 45, 40};
constexpr Row KING_RANK = {4, 1, -2, -5, -10, -15, -25, -35};
constexpr Row KING_END_DIAGONAL = {2, 0, -2, -5, -8, -12, -20, -30};
constexpr Row KING_END_FILE = {-15, 0, 10, 15, 15, 10, 0, -15};
constexpr Row KING_END_RANK = {-30, -5, 0, 5, 10, 5, 0, -10};

constexpr Row BISHOP_DIAGONAL = {10, 5, 1, -3, -5, -7, -8, -12};
constexpr int BISHOP_FIRST_RANK = -5;
constexpr Row BISHOP_END_DIAGONAL = {3, 2, 0, 0, -2, -2, -3, -3};

constexpr Row ROOK_FILE = {-4, 0, 4, 8, 8, 4, 0, -4};
constexpr Row ROOK_END_RANK = {0, 0, 0, 0, 1, 1, 1, -2};

constexpr Row QUEEN_LINE = {-2, 0, 1, 2, 2, 1, 0, -2}; // by file and by rank
constexpr Row QUEEN_DIAGONAL = {3, 2, 1, 0, -2, -4, -7, -10};
constexpr int QUEEN_FIRST_RANK = -5;
constexpr Row QUEEN_END_DIAGONAL = {1, 0, -1, -3, -4, -6, -8, -12};

// The end ranks return early because the file entry alone would leave a value there, such as -20
// on a1. On e2 the sums are 5 - 3 = 2 and -10 - 3 = -13.
PackedScore pawn_value(int sq) {
    int f = file_of(sq), r = rank_of(sq);
    if (r == 0 || r == 7) return make_score(0, 0);
    return make_score(PAWN_FILE[f] + PAWN_RANK[r], PAWN_END_FILE[f] + PAWN_END_RANK[r]);
}

// The corner constant replaces the file and rank sum: a8 gets -120 in the opening instead of -26 -
// 11 = -37. The endgame value has no such exception.
PackedScore knight_value(int sq) {
    int f = file_of(sq), r = rank_of(sq);
    int op = (sq == A8 || sq == H8) ? KNIGHT_FAR_CORNER : KNIGHT_FILE[f] + KNIGHT_RANK[r];
    return make_score(op, diagonals(KNIGHT_END_DIAGONAL, sq) + KNIGHT_END_FILE[f] + KNIGHT_END_RANK[r]);
}

// On g1 the opening value is 45 + 4 = 49; the endgame value is 0 - 20 from the diagonals, 0 from
// the file and -30 from the rank, so -50.
PackedScore king_value(int sq) {
    int f = file_of(sq), r = rank_of(sq);
    return make_score(KING_FILE[f] + KING_RANK[r],
                      diagonals(KING_END_DIAGONAL, sq) + KING_END_FILE[f] + KING_END_RANK[r]);
}

PackedScore bishop_value(int sq) {
    int first_rank = rank_of(sq) == 0 ? BISHOP_FIRST_RANK : 0;
    return make_score(diagonals(BISHOP_DIAGONAL, sq) + first_rank, diagonals(BISHOP_END_DIAGONAL, sq));
}

PackedScore rook_value(int sq) { return make_score(ROOK_FILE[file_of(sq)], ROOK_END_RANK[rank_of(sq)]); }

// The line sum counts in both phases, the first-rank entry only in the opening. On d1 the lines
// cancel (2 - 2), which leaves -2 - 5 = -7 and -4 - 3 = -7.
PackedScore queen_value(int sq) {
    int f = file_of(sq), r = rank_of(sq);
    int lines = QUEEN_LINE[f] + QUEEN_LINE[r];
    int first_rank = r == 0 ? QUEEN_FIRST_RANK : 0;
    return make_score(diagonals(QUEEN_DIAGONAL, sq) + lines + first_rank,
                      diagonals(QUEEN_END_DIAGONAL, sq) + lines);
}

uint64_t file_mask(int file) { return uint64_t{0x0101010101010101} << file; }

// Index 1, a pawn on its second rank, costs nothing; a missing pawn costs at least as much as the
// most distant one.
constexpr uint8_t SHELTER_BY_ZONE[SHELTER_ZONE_FILES][8] = {
    {30, 0, 5, 15, 20, 25, 25, 25},
    {55, 0, 15, 40, 50, 55, 55, 55},
    {30, 0, 10, 20, 25, 30, 30, 30},
};
constexpr uint8_t STORM_BY_ZONE[SHELTER_ZONE_FILES][8] = {
    {5, 0, 35, 15, 5, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
};
// By the king's distance from the nearer edge file (a/h, b/g, c/f, d/e).
constexpr uint8_t KING_DIAGONAL_BY_EDGE_DISTANCE[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10},
    {8, 0, 2, 4, 6, 7, 8, 8},
    {6, 0, 2, 3, 4, 5, 6, 6},
    {4, 0, 1, 2, 3, 4, 4, 4},
};
constexpr uint8_t NO_LUFT_PENALTY = 10;
constexpr int SECOND_RANK_INDEX = 1;

} // namespace

void init_piece_square_table() {
    for (int sq = 0; sq < 64; ++sq) {
        piece_square_table[EMPTY][sq] = 0;
        piece_square_table[BLACK_PIECES][sq] = 0;
        piece_square_table[W_PAWN][sq] = pawn_value(sq);
        piece_square_table[W_KNIGHT][sq] = knight_value(sq);
        piece_square_table[W_KING][sq] = king_value(sq);
        piece_square_table[W_LIGHT_BISHOP][sq] = bishop_value(sq);
        piece_square_table[W_DARK_BISHOP][sq] = bishop_value(sq);
        piece_square_table[W_ROOK][sq] = rook_value(sq);
        piece_square_table[W_QUEEN][sq] = queen_value(sq);
    }
    // A Black piece is worth the negated value of the White one on the square reflected through the centre.
    for (int code = W_PAWN; code <= W_QUEEN; ++code)
        for (int sq = 0; sq < 64; ++sq) {
            // Black's e7 (52) reads White's d2 (11): a pawn's (2, -13) there is stored as (-2,
            // 13). The White rows must be complete by now, since the square read differs from the
            // one written.
            PackedScore w = piece_square_table[code][63 - sq];
            piece_square_table[code + BLACK_OFFSET][sq] = make_score(-opening(w), -endgame(w));
        }
}

void init_shelter_table() {
    for (int k = 0; k < 8; ++k) {
        ShelterEntry &e = shelter_table[k];
        // Clamping keeps all three files on the board, so a king on the a file shares the b file's
        // zone a, b, c, and ZONE_MIDDLE is then not its own file. For k = 4 the order is f, e, d.
        int c = std::clamp(k, 1, 6);
        // The first zone file is always the one toward the nearer board edge.
        int toward_edge = k <= 3 ? -1 : 1;
        e.zone_files[ZONE_EDGE_SIDE] = file_mask(c + toward_edge);
        e.zone_files[ZONE_MIDDLE] = file_mask(c);
        e.zone_files[ZONE_CENTRE_SIDE] = file_mask(c - toward_edge);
        // sizeof works as an element count here only because the entries are single bytes.
        std::copy(&SHELTER_BY_ZONE[0][0], &SHELTER_BY_ZONE[0][0] + sizeof SHELTER_BY_ZONE, &e.shelter[0][0]);
        std::copy(&STORM_BY_ZONE[0][0], &STORM_BY_ZONE[0][0] + sizeof STORM_BY_ZONE, &e.storm[0][0]);
        int edge_distance = std::min(k, 7 - k);
        std::copy(KING_DIAGONAL_BY_EDGE_DISTANCE[edge_distance],
                  KING_DIAGONAL_BY_EDGE_DISTANCE[edge_distance] + 8, e.king_diagonal);
        // Summed from the rows just copied, so it has to come after them and follows any change to
        // their index 1 column.
        e.no_luft_sum = static_cast<uint8_t>(e.shelter[ZONE_EDGE_SIDE][SECOND_RANK_INDEX] +
                                             e.shelter[ZONE_MIDDLE][SECOND_RANK_INDEX] +
                                             e.shelter[ZONE_CENTRE_SIDE][SECOND_RANK_INDEX]);
        e.no_luft_penalty = NO_LUFT_PENALTY;
    }
}

} // namespace zephalin
