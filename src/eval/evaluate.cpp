#include "eval/evaluate.hpp"

namespace zephalin {

void evaluate(int32_t, int32_t, uint32_t) {}

} // namespace zephalin
