#include "eval/tables.hpp"

namespace zephalin {

PackedScore piece_square_table[16][64];

void init_piece_square_table() {}
void init_shelter_table() {}

} // namespace zephalin
