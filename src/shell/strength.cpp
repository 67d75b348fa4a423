#include "shell/strength.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "search/conventions.hpp"
#include "shell/go.hpp"

namespace zephalin {

bool limit_strength = false;
int32_t uci_elo = UCI_ELO_DEFAULT;
int32_t skill_level = SKILL_LEVEL_DEFAULT;
bool strength_limited = false;
int strength_candidates = 1;
int strength_temperature = 0;
bool strength_budget_limits = false;

namespace {

// The levels, lowest first: a node budget, the candidates and the temperature for each point. Each point
// from 1350 to 2200 is a setting whose strength was measured in matches against stockfish 15.1 at its own
// UCI_Elo levels, placed at the strength measured; 1100 and 800 were measured in chained matches, 1100
// against the 1350 level and 800 against 1100. Below 1350 the node budget is what tells the levels apart:
// more candidates and a hotter choice barely weakened 800 at 400 nodes, while 150 nodes took it some 300
// below 1100. The last point stands for full strength: its node count only ends the interpolation.
struct LevelPoint {
    int32_t elo;
    StrengthLevel level;
};
constexpr LevelPoint LEVEL_POINTS[] = {
    {800, {150, 6, 200}},   {1100, {640, 5, 120}}, {1350, {1700, 4, 47}},  {1600, {3700, 3, 26}},
    {1800, {12500, 3, 12}}, {2000, {40000, 1, 0}}, {2200, {400000, 1, 0}}, {UCI_ELO_MAX, {1000000, 1, 0}},
};

// A candidate further than this many temperatures behind the best is never played.
constexpr int CHOICE_GAP_TEMPERATURES = 3;

// splitmix64: small, fast and good enough for a choice among a few moves.
uint64_t chance_state = 0;
uint64_t next_chance() {
    uint64_t z = (chance_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Uniform in [0, 1).
double chance_fraction() { return static_cast<double>(next_chance() >> 11) * 0x1.0p-53; }

} // namespace

StrengthLevel strength_level(int32_t elo) {
    constexpr int n = sizeof LEVEL_POINTS / sizeof LEVEL_POINTS[0];
    if (elo <= LEVEL_POINTS[0].elo) return LEVEL_POINTS[0].level;
    if (elo >= LEVEL_POINTS[n - 1].elo) return LEVEL_POINTS[n - 1].level;
    int i = 1;
    while (LEVEL_POINTS[i].elo < elo) ++i;
    const LevelPoint &low = LEVEL_POINTS[i - 1], &high = LEVEL_POINTS[i];
    const double f = static_cast<double>(elo - low.elo) / static_cast<double>(high.elo - low.elo);
    // Strength grows with the logarithm of the nodes: they are interpolated geometrically.
    const double nodes =
        static_cast<double>(low.level.nodes) *
        std::pow(static_cast<double>(high.level.nodes) / static_cast<double>(low.level.nodes), f);
    StrengthLevel level;
    level.nodes = static_cast<uint64_t>(nodes + 0.5);
    level.candidates = low.level.candidates +
                       static_cast<int>(std::lround(f * (high.level.candidates - low.level.candidates)));
    level.temperature = low.level.temperature +
                        static_cast<int>(std::lround(f * (high.level.temperature - low.level.temperature)));
    return level;
}

int32_t skill_level_elo(int32_t level) {
    return UCI_ELO_MIN +
           (UCI_ELO_MAX - UCI_ELO_MIN) * (level - SKILL_LEVEL_MIN) / (SKILL_LEVEL_MAX - SKILL_LEVEL_MIN);
}

void apply_strength_limits() {
    // A GUI that sends both means UCI_Elo when it turns UCI_LimitStrength on.
    const int32_t elo = limit_strength ? uci_elo : skill_level_elo(skill_level);
    strength_limited = elo < UCI_ELO_MAX;
    strength_candidates = 1;
    strength_temperature = 0;
    strength_budget_limits = false;
    if (!strength_limited) return;
    const StrengthLevel level = strength_level(elo);
    strength_budget_limits = level.nodes < node_limit;
    node_limit = std::min(node_limit, level.nodes);
    strength_candidates = std::clamp(level.candidates, 1, STRENGTH_CANDIDATES_MAX);
    strength_temperature = level.temperature;
}

int choose_candidate(const int *scores, int count, int temperature) {
    if (count <= 1 || temperature <= 0 || std::abs(scores[0]) > MATE_BOUND) return 0;
    double weights[STRENGTH_CANDIDATES_MAX];
    double total = 0;
    int n = 0;
    for (; n < count && n < STRENGTH_CANDIDATES_MAX; ++n) {
        const int gap = scores[0] - scores[n];
        if (gap > CHOICE_GAP_TEMPERATURES * temperature) break;
        weights[n] = std::exp(-static_cast<double>(gap) / temperature);
        total += weights[n];
    }
    double at = chance_fraction() * total;
    for (int i = 0; i < n; ++i) {
        at -= weights[i];
        if (at < 0) return i;
    }
    return 0;
}

void seed_strength_chance() {
    // The clock's nanoseconds, the address of this process's data (which the system places anew for each
    // process) and the state so far, so that two games started in the same instant still differ.
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto wall = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    chance_state ^= ticks ^ (wall << 1) ^ reinterpret_cast<uintptr_t>(&chance_state);
    next_chance();
}

} // namespace zephalin
