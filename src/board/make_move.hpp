// Making and taking back a move on a thread's board, with its node counters.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// Added to PlyState.material for each piece: material index in bits 8-26, phase weight in bits 0-7.
inline constexpr uint32_t material_increment[16] = {0, 0x144000, 0x24001, 0, 0x2401, 0x4801,  0x403, 0x106,
                                                    0, 0xB64000, 0x6C001, 0, 0x9001, 0x12001, 0xC03, 0x206};

// By move kind; only kinds 4-7 (the promotions) are used. The bishop is turned into the
// dark-square code on a dark square.
inline constexpr PieceCode promotion_piece_white[8] = {0, 0, 0, 0, W_KNIGHT, W_LIGHT_BISHOP, W_ROOK, W_QUEEN};
inline constexpr PieceCode promotion_piece_black[8] = {0, 0, 0, 0, B_KNIGHT, B_LIGHT_BISHOP, B_ROOK, B_QUEEN};

namespace detail {
constexpr uint64_t rank_neighbours_of_file(int file, int rank) {
    uint64_t set = 0;
    if (file > 0) set |= bit_of(make_square(file - 1, rank));
    if (file < 7) set |= bit_of(make_square(file + 1, rank));
    return set;
}
} // namespace detail

// By the file of a double step: where an enemy pawn must stand to take en passant.
inline constexpr uint64_t ep_neighbours_white[8] = {
    detail::rank_neighbours_of_file(0, 3), detail::rank_neighbours_of_file(1, 3),
    detail::rank_neighbours_of_file(2, 3), detail::rank_neighbours_of_file(3, 3),
    detail::rank_neighbours_of_file(4, 3), detail::rank_neighbours_of_file(5, 3),
    detail::rank_neighbours_of_file(6, 3), detail::rank_neighbours_of_file(7, 3)};
inline constexpr uint64_t ep_neighbours_black[8] = {
    detail::rank_neighbours_of_file(0, 4), detail::rank_neighbours_of_file(1, 4),
    detail::rank_neighbours_of_file(2, 4), detail::rank_neighbours_of_file(3, 4),
    detail::rank_neighbours_of_file(4, 4), detail::rank_neighbours_of_file(5, 4),
    detail::rank_neighbours_of_file(6, 4), detail::rank_neighbours_of_file(7, 4)};

// The supervision is polled once per this many White moves.
constexpr uint64_t POLL_INTERVAL_MOVES = 4096;
// What a White move calls once per POLL_INTERVAL_MOVES, with the mover's record and 0. The board knows
// nothing of searches or input: the engine installs its search supervisor here at start-up; until then
// the call does nothing.
using MovePoll = void (*)(BoardThread &t, int iteration);
extern MovePoll move_poll;

// The node counters (white_move_count, black_move_count, null_move_count) are the searching thread's own.

// move: the 15-bit form, pseudo-legal for Us in the current position.
template <Colour Us> ZEPHALIN_NODE_CALL void make_move(BoardThread &t, uint32_t move);
// The same move, while the record it created is current.
template <Colour Us> ZEPHALIN_NODE_CALL void unmake_move(BoardThread &t, uint32_t move);

inline void make_move_white(BoardThread &t, uint32_t move) { make_move<White>(t, move); }
inline void make_move_black(BoardThread &t, uint32_t move) { make_move<Black>(t, move); }
inline void unmake_move_white(BoardThread &t, uint32_t move) { unmake_move<White>(t, move); }
inline void unmake_move_black(BoardThread &t, uint32_t move) { unmake_move<Black>(t, move); }

} // namespace zephalin
