#include "shell/wdl.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "shell/report.hpp"

namespace zephalin {

namespace {

// Printed by tools/wdl/wdl.js, which fits them to the engine's own games (the README gives the games
// and the check): the centre and the scale of the logistic curve are cubics of the material, clamped to
// the range the games covered and divided by its top.
constexpr int WDL_MATERIAL_MIN = 6, WDL_MATERIAL_MAX = 78;
constexpr double WDL_CENTRE[4] = {98.438794, 1405.8754, -4281.7168, 3131.8485};
constexpr double WDL_SCALE[4] = {-41.079154, 834.16575, -2000.5223, 1474.9170};

double cubic(const double (&c)[4], double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

int per_mille(double chance) { return static_cast<int>(std::lround(1000.0 / (1.0 + std::exp(-chance)))); }

} // namespace

int material_left(const Board &b) {
    // By White piece code: pawn, knight, king, the two bishops, rook, queen.
    constexpr int values[W_QUEEN + 1] = {0, 1, 3, 0, 3, 3, 5, 9};
    int sum = 0;
    for (int piece = W_PAWN; piece <= W_QUEEN; ++piece)
        sum += values[piece] *
               (std::popcount(b.piece_bb[piece]) + std::popcount(b.piece_bb[piece + BLACK_OFFSET]));
    return sum;
}

WdlChances wdl_chances(int score, int material) {
    if (score > MATE_REPORT_BOUND) return {1000, 0, 0};
    if (score < -MATE_REPORT_BOUND) return {0, 0, 1000};
    const double t = std::clamp(material, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX) / double(WDL_MATERIAL_MAX);
    const double centre = cubic(WDL_CENTRE, t), scale = cubic(WDL_SCALE, t);
    const int win = per_mille((score - centre) / scale);
    const int loss = std::min(per_mille((-score - centre) / scale), 1000 - win);
    return {win, 1000 - win - loss, loss};
}

} // namespace zephalin
