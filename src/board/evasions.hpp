// Moves that answer a check, checking moves, and quiet moves with a large recorded positional gain.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// Every move whose destination is in targets that may answer the check: king moves to safe squares,
// captures of a lone checker, interpositions. Only for a side in check.
template <Colour Us> Move *gen_evasions(Move *list, uint64_t targets);

inline Move *gen_evasions_white(Move *list, uint64_t targets) { return gen_evasions<White>(list, targets); }
inline Move *gen_evasions_black(Move *list, uint64_t targets) { return gen_evasions<Black>(list, targets); }

} // namespace zephalin
