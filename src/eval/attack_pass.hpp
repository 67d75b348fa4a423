// The attack pass: attack sets, checkers and x-ray blockers of the current position, nothing scored.
#pragma once

#include "board/types.hpp"

namespace zephalin {

// Fills white_attacks, black_attacks, white_checkers, black_checkers, white_xray_blockers and
// black_xray_blockers of the current record, and pin_source_white / pin_source_black for the blockers.
ZEPHALIN_NODE_CALL void attack_pass(BoardThread &t);

} // namespace zephalin
