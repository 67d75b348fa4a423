#include "shell/wdl.hpp"

#include <algorithm>
#include <cmath>

#include "shell/report.hpp"

namespace zephalin {

namespace {

// Printed by tools/wdl/wdl.js, which fits them to all 1100 games of the engine against itself at 550000
// nodes a move, after checking the model by five-fold cross-validation by game (the README gives the
// figures): the centre and the scale of the logistic curve are cubics of the game ply, clamped to the
// range the games covered and divided by its top.
constexpr int WDL_PLY_MIN = 9, WDL_PLY_MAX = 379;
constexpr double WDL_CENTRE[4] = {49.073295, 24.768425, 1127.3212, -700.49539};
constexpr double WDL_SCALE[4] = {38.393586, 36.763053, -46.342839, 121.67706};

double cubic(const double (&c)[4], double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

int per_mille(double chance) { return static_cast<int>(std::lround(1000.0 / (1.0 + std::exp(-chance)))); }

} // namespace

WdlChances wdl_chances(int score, int game_ply) {
    if (score > MATE_REPORT_BOUND) return {1000, 0, 0};
    if (score < -MATE_REPORT_BOUND) return {0, 0, 1000};
    const double t = std::clamp(game_ply, WDL_PLY_MIN, WDL_PLY_MAX) / double(WDL_PLY_MAX);
    const double centre = cubic(WDL_CENTRE, t), scale = cubic(WDL_SCALE, t);
    const int win = per_mille((score - centre) / scale);
    const int loss = std::min(per_mille((-score - centre) / scale), 1000 - win);
    return {win, 1000 - win - loss, loss};
}

} // namespace zephalin
