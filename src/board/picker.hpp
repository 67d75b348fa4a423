// The staged move picker: hash move, captures best first, killers, quiet moves by history, losing
// captures last; and the shorter captures-and-checks and captures-checks-gain sequences.
#pragma once

#include <cstdint>

#include "board/movegen.hpp"
#include "board/ordering.hpp"
#include "board/types.hpp"

namespace zephalin {

// The stages; a node chooses its sequence by the stage it enters at.
constexpr int STAGE_HASH = 0;
constexpr int STAGE_GEN_CAPTURES = 1;
constexpr int STAGE_CAPTURES = 2;
constexpr int STAGE_KILLER2 = 3;
constexpr int STAGE_GEN_QUIET = 4;
constexpr int STAGE_QUIET = 5;
constexpr int STAGE_BAD_CAPTURES = 6;
constexpr int STAGE_TACTICAL_HASH = 7;
constexpr int STAGE_TACTICAL_GEN_CAPTURES = 8;
constexpr int STAGE_TACTICAL_CAPTURES = 9;
constexpr int STAGE_TACTICAL_CHECKS = 10;
constexpr int STAGE_LIST = 11;
constexpr int STAGE_GAIN_HASH = 12;
constexpr int STAGE_GAIN_GEN_CAPTURES = 13;
constexpr int STAGE_GAIN_CAPTURES = 14;
constexpr int STAGE_GAIN_CHECKS = 15;
constexpr int STAGE_GAIN_MOVES = 16;

// The trade mark of a capture's ordering word: the victim is worth at least the capturer.
constexpr bool capture_not_losing(uint32_t word) { return (word & CAPTURE_TRADE_MASK) != 0; }

struct MovePicker {
    int32_t stage;
    int32_t gain_threshold; // least positional gain of the gain-move stage
    int32_t bad_count;      // deferred captures so far
    int32_t hash_move;      // 15-bit form, 0 = none
    uint32_t cursor;        // read position in the current list
    uint64_t targets;       // pieces the captures of the captures-and-checks sequence may take
    Move moves[MOVE_LIST_SIZE];
    // Deferred captures are a subset of one capture list, so they fit in as many entries.
    Move bad_captures[MOVE_LIST_SIZE];
};

// Sets up a picker for a node: the caller may then change `targets` or `gain_threshold`.
inline void picker_init(MovePicker &picker, int stage, uint32_t hash_move) {
    picker.stage = stage;
    picker.gain_threshold = 0;
    picker.bad_count = 0;
    picker.hash_move = static_cast<int32_t>(hash_move & MOVE_MASK);
    picker.cursor = 0;
    picker.targets = 0;
    picker.moves[0] = 0;
}

// The next move of the sequence, or 0 when it is exhausted (the picker must not be asked again then).
// The hash move and the killers come in their 15-bit form, generated moves with their ordering value.
template <Colour Us> ZEPHALIN_NODE_CALL Move next_move(BoardThread &t, MovePicker &picker);
inline Move next_move_white(BoardThread &t, MovePicker &picker) { return next_move<White>(t, picker); }
inline Move next_move_black(BoardThread &t, MovePicker &picker) { return next_move<Black>(t, picker); }

// Removes the moves equal (15-bit form) to a, b or c and sorts the rest by decreasing word; the list
// stays 0-terminated. Returns the new end.
Move *sort_quiet_moves(Move *begin, Move *end, uint32_t a, uint32_t b, uint32_t c);

extern template Move next_move<White>(BoardThread &t, MovePicker &);
extern template Move next_move<Black>(BoardThread &t, MovePicker &);

} // namespace zephalin
