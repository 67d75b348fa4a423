// A limited strength (UCI_LimitStrength, UCI_Elo): a node budget per move that falls with the level, and
// at the lower levels a choice among the best few root moves, by chance, that favours the better ones.
#pragma once

#include <cstdint>

namespace zephalin {

// The scale is stockfish 15.1's UCI_Elo. UCI_ELO_MAX is this engine's full strength on it: a level at or
// above it is the search as it is without these options.
constexpr int32_t UCI_ELO_MIN = 800, UCI_ELO_MAX = 2360, UCI_ELO_DEFAULT = 1500;
// The most candidate moves a level chooses among.
constexpr int STRENGTH_CANDIDATES_MAX = 8;

extern bool limit_strength;
extern int32_t uci_elo;

// Skill Level, the name many GUIs and bots give a strength: SKILL_LEVEL_MAX is full strength, and each
// level below it is a UCI_Elo, from UCI_ELO_MIN up in even steps. UCI_LimitStrength on overrides it.
constexpr int32_t SKILL_LEVEL_MIN = 0, SKILL_LEVEL_MAX = 20, SKILL_LEVEL_DEFAULT = SKILL_LEVEL_MAX;
extern int32_t skill_level;
// The UCI_Elo that a Skill Level plays as (UCI_ELO_MAX, full strength, at SKILL_LEVEL_MAX).
int32_t skill_level_elo(int32_t level);

// How one level plays: the nodes of a move (every thread's), the root moves it chooses among and the
// temperature of the choice in centipawns (0: always the best).
struct StrengthLevel {
    uint64_t nodes;
    int candidates;
    int temperature;
};
// The level of a UCI_Elo, interpolated between the calibrated points.
StrengthLevel strength_level(int32_t elo);

// Set by each go: whether this search plays at a limited strength, the level's candidate count (1 when
// it is not limited) and the temperature of its choice.
extern bool strength_limited;
extern int strength_candidates;
extern int strength_temperature;
// Whether the level's node budget, rather than a node limit of the go command, is the search's node limit:
// a search that spends it answers at the pace of full strength.
extern bool strength_budget_limits;
// The limits of the level for the search that go is about to start: the node budget joins the node limit.
void apply_strength_limits();

// A best-first list of root moves with their scores: the index of the one to play, by chance. A mate
// score, a temperature of 0 or a single candidate plays the first.
int choose_candidate(const int *scores, int count, int temperature);
// The source of chance is seeded afresh for each process and each new game; a search never touches it
// unless the strength is limited.
void seed_strength_chance();

} // namespace zephalin
