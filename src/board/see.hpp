// The static exchange test and the test that a move from outside the current generation can be played.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// Exchange values by PieceCode, the same for both colours.
inline constexpr int see_value[16] = {0, 100, 325, 12345678, 325, 325, 500, 975,
                                      0, 100, 325, 12345678, 325, 325, 500, 975};
// A capturing king inside the exchange: the opponent's, and the moving side's.
constexpr int SEE_KING_OPPONENT = 12345;
constexpr int SEE_KING_MOVER = 23456;
// The moving side may come out of the exchange this much down.
constexpr int SEE_THRESHOLD = -60;
// Above this the opponent's king has recaptured into an attacked square.
constexpr int SEE_KING_RECAPTURED = 6174;

// Whether Us, playing move (from, to; any kind; "to" may be empty), comes out of the sequence of least
// valuable recaptures on "to" no worse than SEE_THRESHOLD. Needs the attack pass of the current record.
template <Colour Us> ZEPHALIN_NODE_CALL bool see_ok(BoardThread &t, uint32_t move);
inline bool see_ok_white(BoardThread &t, uint32_t move) { return see_ok<White>(t, move); }
inline bool see_ok_black(BoardThread &t, uint32_t move) { return see_ok<Black>(t, move); }

// Whether a 15-bit move taken from elsewhere (hash move, killer) can be made by Us, the side to move, in
// the current position, as far as geometry, occupancy and the attack sets tell (pins are not looked at).
template <Colour Us> ZEPHALIN_NODE_CALL bool move_valid(BoardThread &t, uint32_t move);
inline bool move_valid_white(BoardThread &t, uint32_t move) { return move_valid<White>(t, move); }
inline bool move_valid_black(BoardThread &t, uint32_t move) { return move_valid<Black>(t, move); }

} // namespace zephalin
