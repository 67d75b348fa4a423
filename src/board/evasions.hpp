// Moves that answer a check, checking moves, and quiet moves with a large recorded positional gain.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// Every move whose destination is in targets that may answer the check: king moves to safe squares,
// captures of a lone checker, interpositions. Only for a side in check.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_evasions(BoardThread &t, Move *list, uint64_t targets);
// Moves that give check, each but the discovered ones and the checking pawn captures passing the exchange
// test, none to a square in excluded or to an own piece. No ordering values. Only for a side not in check.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_checks(BoardThread &t, Move *list, uint64_t excluded);
// Quiet moves whose recorded positional gain is at least threshold, sorted by their word (the gain in the
// top half), largest first.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_gain_moves(BoardThread &t, Move *list, int32_t threshold);

inline Move *gen_evasions_white(BoardThread &t, Move *list, uint64_t targets) {
    return gen_evasions<White>(t, list, targets);
}
inline Move *gen_evasions_black(BoardThread &t, Move *list, uint64_t targets) {
    return gen_evasions<Black>(t, list, targets);
}
inline Move *gen_checks_white(BoardThread &t, Move *list, uint64_t excluded) {
    return gen_checks<White>(t, list, excluded);
}
inline Move *gen_checks_black(BoardThread &t, Move *list, uint64_t excluded) {
    return gen_checks<Black>(t, list, excluded);
}
inline Move *gen_gain_moves_white(BoardThread &t, Move *list, int32_t threshold) {
    return gen_gain_moves<White>(t, list, threshold);
}
inline Move *gen_gain_moves_black(BoardThread &t, Move *list, int32_t threshold) {
    return gen_gain_moves<Black>(t, list, threshold);
}

} // namespace zephalin
