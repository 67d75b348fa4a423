// Square-geometry tables, the rotated occupancy orders with their sliding look-ups, and the evaluation
// masks. Built once by init_attack_tables and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// Lines through a square, as used by `direction` and `line_shift`.
constexpr int LINE_DIAG_H1A8 = 0; // constant file + rank
constexpr int LINE_DIAG_A1H8 = 1; // constant file - rank
constexpr int LINE_RANK = 2;
constexpr int LINE_FILE = 3;
constexpr int LINE_NONE = 37; // the squares share no line (or are the same square)
constexpr int LINE_COUNT = 4;

// Number of squares on the diagonal lines numbered below x (x = 0..14).
constexpr int diagonal_line_start(int x) { return x <= 7 ? x * (x + 1) / 2 : 64 - (15 - x) * (16 - x) / 2; }

namespace detail {
constexpr std::array<uint8_t, 64> make_file_order() {
    std::array<uint8_t, 64> t{};
    for (int sq = 0; sq < 64; ++sq) t[sq] = static_cast<uint8_t>(8 * file_of(sq) + 7 - rank_of(sq));
    return t;
}
constexpr std::array<uint8_t, 64> make_diag_h1a8_order() {
    std::array<uint8_t, 64> t{};
    for (int sq = 0; sq < 64; ++sq) {
        int f = file_of(sq), s = f + rank_of(sq);
        t[sq] = static_cast<uint8_t>(diagonal_line_start(s) + f - (s > 7 ? s - 7 : 0));
    }
    return t;
}
constexpr std::array<uint8_t, 64> make_diag_a1h8_order() {
    std::array<uint8_t, 64> t{};
    for (int sq = 0; sq < 64; ++sq) {
        int f = file_of(sq), r = rank_of(sq), line = 7 - (f - r);
        t[sq] = static_cast<uint8_t>(diagonal_line_start(line) + r - (r > f ? r - f : 0));
    }
    return t;
}
} // namespace detail

// Bit of each square in occupied_file, occupied_diag_h1a8 and occupied_diag_a1h8.
inline constexpr std::array<uint8_t, 64> square_to_file_bit = detail::make_file_order();
inline constexpr std::array<uint8_t, 64> square_to_diag_h1a8_bit = detail::make_diag_h1a8_order();
inline constexpr std::array<uint8_t, 64> square_to_diag_a1h8_bit = detail::make_diag_a1h8_order();

extern uint64_t square_bit[64];
extern uint64_t square_clear[64];
extern uint64_t file_bit[64];
extern uint64_t file_clear[64];
extern uint64_t diag_h1a8_bit[64];
extern uint64_t diag_h1a8_clear[64];
extern uint64_t diag_a1h8_bit[64];
extern uint64_t diag_a1h8_clear[64];

// Right shift bringing a square's line to the low bits of its occupancy word; 64 (a line of one square)
// acts as 0, so the look-ups take it modulo 64.
extern int32_t line_shift[LINE_COUNT][64];

// Attack sets along one line, by square and 6-bit occupancy pattern of the line's inner squares.
constexpr int LINE_PATTERNS = 64;
extern uint64_t rank_attacks[64][LINE_PATTERNS];
extern uint64_t file_attacks[64][LINE_PATTERNS];
extern uint64_t diag_h1a8_attacks[64][LINE_PATTERNS];
extern uint64_t diag_a1h8_attacks[64][LINE_PATTERNS];

extern uint64_t knight_attacks[64];
extern uint64_t king_attacks[64];
extern uint64_t pawn_attackers_white[64];
extern uint64_t pawn_attackers_black[64];

extern uint64_t between[64][64];
extern uint64_t king_escape[64][64];
extern uint8_t direction[64][64];
extern uint64_t diagonal_lines[64];
extern uint64_t orthogonal_lines[64];
extern uint64_t off_orthogonal_lines[64];
extern uint64_t off_diagonal_lines[64];
extern uint64_t passed_pawn_mask_white[64];
extern uint64_t passed_pawn_mask_black[64];

// Evaluation masks, on the empty board.
extern uint64_t adjacent_files[8];
extern uint64_t files_left_of[8];
extern uint64_t files_right_of[8];
extern uint64_t ranks_above[8];
extern uint64_t ranks_below[8];
extern uint64_t ranks_from[8];
extern uint64_t ranks_up_to[8];
extern uint64_t front_span_white[64];
extern uint64_t front_span_black[64];
extern uint64_t support_span_white[64];
extern uint64_t support_span_black[64];
extern uint64_t adjacent_files_near[64];
extern uint64_t file_without_square[64];
extern uint64_t left_neighbour[64];
extern uint64_t right_neighbour[64];
extern uint64_t rank_neighbours[64];
extern uint64_t left2_neighbour[64];
extern uint64_t right2_neighbour[64];
extern uint64_t king_centre_rays[64];

// Builds every table above, then draws the hash keys.
void init_attack_tables();

constexpr int line_pattern(uint64_t occupancy, int32_t shift) {
    return static_cast<int>((occupancy >> (shift & 63)) & 63);
}

// Sliding attacks from sq with the occupancy of the thread's board, one line at a time.
inline uint64_t attacks_on_rank(BoardThread &t, int sq) {
    return rank_attacks[sq][line_pattern(t.board.occupied, line_shift[LINE_RANK][sq])];
}
inline uint64_t attacks_on_file(BoardThread &t, int sq) {
    return file_attacks[sq][line_pattern(t.board.occupied_file, line_shift[LINE_FILE][sq])];
}
inline uint64_t attacks_on_diag_h1a8(BoardThread &t, int sq) {
    return diag_h1a8_attacks[sq][line_pattern(t.board.occupied_diag_h1a8, line_shift[LINE_DIAG_H1A8][sq])];
}
inline uint64_t attacks_on_diag_a1h8(BoardThread &t, int sq) {
    return diag_a1h8_attacks[sq][line_pattern(t.board.occupied_diag_a1h8, line_shift[LINE_DIAG_A1H8][sq])];
}
// Attacks from sq along one line kind (LINE_DIAG_H1A8 .. LINE_FILE).
inline uint64_t attacks_on_line(BoardThread &t, int line, int sq) {
    switch (line) {
    case LINE_DIAG_H1A8:
        return attacks_on_diag_h1a8(t, sq);
    case LINE_DIAG_A1H8:
        return attacks_on_diag_a1h8(t, sq);
    case LINE_RANK:
        return attacks_on_rank(t, sq);
    default:
        return attacks_on_file(t, sq);
    }
}
inline uint64_t rook_attacks(BoardThread &t, int sq) {
    return attacks_on_rank(t, sq) | attacks_on_file(t, sq);
}
inline uint64_t bishop_attacks(BoardThread &t, int sq) {
    return attacks_on_diag_h1a8(t, sq) | attacks_on_diag_a1h8(t, sq);
}
inline uint64_t queen_attacks(BoardThread &t, int sq) { return rook_attacks(t, sq) | bishop_attacks(t, sq); }

} // namespace zephalin
