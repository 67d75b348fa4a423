#include "board/types.hpp"

namespace zephalin {

Board board;
uint8_t pin_source_white[64];
uint8_t pin_source_black[64];

} // namespace zephalin
