// The setoption rules, driven through the dispatcher as a GUI's lines would be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/strength.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

void dispatch(const std::string &text) {
    std::string line = text;
    dispatch_command(t, line.data());
}

// Runs the uci answer (which puts the defaults back) without letting its lines into the test output.
void uci_defaults() {
    testing::internal::CaptureStdout();
    dispatch("uci");
    testing::internal::GetCapturedStdout();
}

// The size of the last transposition table asked for, in megabytes; the allocation itself is refused
// above a few megabytes so that the test allocates nothing large (the table then keeps its old size).
int64_t requested_megabytes = 0;
void *small_allocations_only(std::size_t count, std::size_t size) {
    const int64_t megabytes = static_cast<int64_t>((uint64_t{count} * size) >> 20);
    if (requested_megabytes == 0) requested_megabytes = megabytes; // the first size, before any halving
    return megabytes <= 8 ? std::calloc(count, size) : nullptr;
}
// The largest table a program can ask for when the machine's memory is not known: half its address space.
constexpr int64_t LARGEST_HASH_MB = sizeof(void *) == 8 ? 16384 : 2048;

struct OptionsState {
    bool ponder;
    int ponderhit;
    int32_t blitz;
    int64_t hash; // the table size asked for, 0 when the table was left alone
};

OptionsState options_now() {
    return {ponder_enabled, move_on_ponderhit, blitz_time_factor, requested_megabytes};
}

} // namespace

// The values the process starts with, read before any test can have run a uci (the globals have constant
// initialisers, so they are set before this file's own initialisation reads them).
const int ponderhit_at_start = move_on_ponderhit;
const int32_t blitz_factor_at_start = blitz_time_factor;
const int32_t processors_at_start = processor_count;

TEST(SetOption, ValuesBeforeTheFirstUci) {
    // Move on Ponderhit is unset and acts as Never: an idle ponderhit moves the clock origin to the hit.
    EXPECT_EQ(ponderhit_at_start, PONDERHIT_UNSET);
    EXPECT_EQ(processors_at_start, 0);
    // The factor divides the time budget: it is usable from the start.
    EXPECT_EQ(blitz_factor_at_start, BLITZ_FACTOR_DEFAULT);
    for (int mode : {PONDERHIT_UNSET, PONDERHIT_NEVER, PONDERHIT_SOMETIMES, PONDERHIT_ALWAYS}) {
        move_on_ponderhit = mode;
        pondering = true;
        clock_origin_us = 0;
        dispatch("ponderhit");
        EXPECT_FALSE(pondering) << mode;
        EXPECT_EQ(clock_origin_us != 0, mode <= PONDERHIT_NEVER) << mode;
    }
    uci_defaults();
}

TEST(SetOption, TableOfLines) {
    trans_allocator = small_allocations_only;
    const uint64_t memory = trans_physical_memory;
    trans_physical_memory = 0; // unknown: only the address space limits the size
    struct Case {
        const char *line;
        OptionsState expected; // from the defaults: ponder off, Sometimes, 22, no table asked for
    };
    const Case cases[] = {
        {"setoption name Ponder value true", {true, 2, 22, 0}},
        {"setoption name Ponder value yes", {true, 2, 22, 0}},
        {"setoption name Ponder value 1", {true, 2, 22, 0}},
        {"setoption name Ponder value True", {false, 2, 22, 0}},
        {"setoption name ponder value true", {false, 2, 22, 0}},
        {"setoption name Ponder  value true", {false, 2, 22, 0}},
        {"setoption value true name Ponder", {false, 2, 22, 0}},
        {"setoption name Ponder", {false, 2, 22, 0}},
        {"setoption name Move on Ponderhit value Never", {false, 1, 22, 0}},
        {"setoption name Move on Ponderhit value Always", {false, 3, 22, 0}},
        {"setoption name Move on Ponderhit value Always ", {false, 2, 22, 0}},
        {"setoption name Move on Ponderhit value always", {false, 2, 22, 0}},
        {"setoption name Blitz Time Factor value 40", {false, 2, 40, 0}},
        {"setoption name Blitz Time Factor value 7 minutes", {false, 2, 7, 0}},
        {"setoption name Blitz Time Factor value 0", {false, 2, 1, 0}},
        {"setoption name Blitz Time Factor value -5", {false, 2, 1, 0}},
        {"setoption name Blitz Time Factor value none", {false, 2, 1, 0}},
        {"setoption name Blitz Time Factor value 51", {false, 2, 50, 0}},
        {"setoption name Blitz Time Factor value 99999999999999999999", {false, 2, 50, 0}},
        {"setoption name Hash value 3", {false, 2, 22, 0}},
        {"setoption name Hash value 16385", {false, 2, 22, 0}},
        {"setoption name Hash value -64", {false, 2, 22, 0}},
        {"setoption name Hash value 4", {false, 2, 22, 4}},
        {"setoption name Hash value 16384", {false, 2, 22, LARGEST_HASH_MB}},
        {"setoption name Hash value 64", {false, 2, 22, 64}},
        {"setoption name Hash value", {false, 2, 22, 0}},
        {"setoptionname Hash value 64", {false, 2, 22, 64}}, // a prefix match of nine characters
        {"setoption name Unknown value 1", {false, 2, 22, 0}},
    };
    for (const auto &c : cases) {
        uci_defaults();
        requested_megabytes = 0;
        dispatch(c.line);
        OptionsState now = options_now();
        EXPECT_EQ(now.ponder, c.expected.ponder) << c.line;
        EXPECT_EQ(now.ponderhit, c.expected.ponderhit) << c.line;
        EXPECT_EQ(now.blitz, c.expected.blitz) << c.line;
        EXPECT_EQ(now.hash, c.expected.hash) << c.line;
    }
    trans_physical_memory = memory;
}

TEST(SetOption, SecondUciPutsBackTheDefaultsButNotHash) {
    trans_allocator = small_allocations_only;
    uci_defaults();
    dispatch("setoption name Blitz Time Factor value 40");
    dispatch("setoption name Ponder value true");
    dispatch("setoption name Move on Ponderhit value Never");
    dispatch("setoption name Hash value 8");
    const uint64_t entries = trans_entry_count;
    uci_defaults();
    OptionsState now = options_now();
    EXPECT_FALSE(now.ponder);
    EXPECT_EQ(now.ponderhit, PONDERHIT_SOMETIMES);
    EXPECT_EQ(now.blitz, 22);
    EXPECT_EQ(trans_entry_count, entries);
}

// The spin options beyond the classic four read their leading digits, are clamped into their ranges, and
// go back to their defaults at the next uci.
TEST(SetOption, SpinOptionsClampAndUciPutsThemBack) {
    struct Case {
        const char *line;
        int32_t multi_pv, overhead;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 3", 3, 0},
        {"setoption name MultiPV value 256", 256, 0},
        {"setoption name MultiPV value 300", 256, 0},
        {"setoption name MultiPV value 0", 1, 0},
        {"setoption name MultiPV value three", 1, 0},
        {"setoption name multipv value 3", 1, 0},
        {"setoption name Move Overhead value 250", 1, 250},
        {"setoption name Move Overhead value 5000", 1, 5000},
        {"setoption name Move Overhead value 5001", 1, 5000},
        {"setoption name Move Overhead value -1", 1, 0},
        {"setoption name Move Overhead value none", 1, 0},
        {"setoption name Move overhead value 250", 1, 0},
    };
    for (const auto &c : cases) {
        uci_defaults();
        dispatch(c.line);
        EXPECT_EQ(multi_pv, c.multi_pv) << c.line;
        EXPECT_EQ(move_overhead_ms, c.overhead) << c.line;
    }
    dispatch("setoption name MultiPV value 4");
    dispatch("setoption name Move Overhead value 100");
    uci_defaults();
    EXPECT_EQ(multi_pv, 1);
    EXPECT_EQ(move_overhead_ms, 0);
}

// UCI_LimitStrength takes the check words, UCI_Elo and Skill Level are clamped into their ranges (a Skill
// Level without digits is ignored, as it would otherwise read as the weakest), and uci puts all back.
TEST(SetOption, StrengthOptions) {
    struct Case {
        const char *line;
        bool limited;
        int32_t elo, skill;
    };
    const Case cases[] = {
        {"setoption name UCI_LimitStrength value true", true, UCI_ELO_DEFAULT, 20},
        {"setoption name UCI_LimitStrength value True", false, UCI_ELO_DEFAULT, 20},
        {"setoption name UCI_Elo value 1234", false, 1234, 20},
        {"setoption name UCI_Elo value 100", false, UCI_ELO_MIN, 20},
        {"setoption name UCI_Elo value 9999", false, UCI_ELO_MAX, 20},
        {"setoption name UCI_Elo value high", false, UCI_ELO_MIN, 20},
        {"setoption name uci_elo value 1234", false, UCI_ELO_DEFAULT, 20},
        {"setoption name Skill Level value 7", false, UCI_ELO_DEFAULT, 7},
        {"setoption name Skill Level value 0", false, UCI_ELO_DEFAULT, 0},
        {"setoption name Skill Level value -3", false, UCI_ELO_DEFAULT, 0},
        {"setoption name Skill Level value 21", false, UCI_ELO_DEFAULT, 20},
        {"setoption name Skill Level value 12abc", false, UCI_ELO_DEFAULT, 12},
        {"setoption name Skill Level value low", false, UCI_ELO_DEFAULT, 20},
        {"setoption name Skill Level value ", false, UCI_ELO_DEFAULT, 20},
        {"setoption name skill level value 7", false, UCI_ELO_DEFAULT, 20},
    };
    for (const auto &c : cases) {
        uci_defaults();
        dispatch(c.line);
        EXPECT_EQ(limit_strength, c.limited) << c.line;
        EXPECT_EQ(uci_elo, c.elo) << c.line;
        EXPECT_EQ(skill_level, c.skill) << c.line;
    }
    dispatch("setoption name UCI_LimitStrength value 1");
    dispatch("setoption name UCI_Elo value 1000");
    dispatch("setoption name Skill Level value 3");
    uci_defaults();
    EXPECT_FALSE(limit_strength);
    EXPECT_EQ(uci_elo, UCI_ELO_DEFAULT);
    EXPECT_EQ(skill_level, SKILL_LEVEL_DEFAULT);
}

// Skill Level 0 to 19 are UCI_Elo levels from the lowest up in even steps, 20 is full strength, and
// UCI_LimitStrength on lets UCI_Elo decide whatever Skill Level says.
TEST(SetOption, SkillLevelIsAnElo) {
    EXPECT_EQ(skill_level_elo(0), UCI_ELO_MIN);
    EXPECT_EQ(skill_level_elo(10), 1580);
    EXPECT_EQ(skill_level_elo(19), 2282);
    EXPECT_EQ(skill_level_elo(20), UCI_ELO_MAX);
    struct Case {
        bool limit;
        int32_t elo, skill;
        bool limited;
        uint64_t nodes;
    };
    const Case cases[] = {
        {false, UCI_ELO_DEFAULT, 20, false, NODE_LIMIT_NONE},
        {false, UCI_ELO_DEFAULT, 0, true, strength_level(UCI_ELO_MIN).nodes},
        {false, UCI_ELO_DEFAULT, 10, true, strength_level(1580).nodes},
        {true, 2000, 0, true, strength_level(2000).nodes},
        {true, UCI_ELO_MAX, 0, false, NODE_LIMIT_NONE},
    };
    for (const auto &c : cases) {
        limit_strength = c.limit;
        uci_elo = c.elo;
        skill_level = c.skill;
        node_limit = NODE_LIMIT_NONE;
        apply_strength_limits();
        EXPECT_EQ(strength_limited, c.limited) << c.limit << " " << c.elo << " " << c.skill;
        EXPECT_EQ(node_limit, c.nodes) << c.limit << " " << c.elo << " " << c.skill;
    }
    uci_defaults();
    node_limit = NODE_LIMIT_NONE;
    apply_strength_limits();
}

// UCI_ShowWDL takes the check words, keeps its value on any other, and is off again after uci.
TEST(SetOption, ShowWdl) {
    struct Case {
        const char *line;
        bool before, after;
    };
    const Case cases[] = {
        {"setoption name UCI_ShowWDL value true", false, true},
        {"setoption name UCI_ShowWDL value no", true, false},
        {"setoption name UCI_ShowWDL value on", false, false},
        {"setoption name UCI_ShowWDL value maybe", true, true},
        {"setoption name UCI_ShowWDL value", true, true},
        {"setoption name uci_showwdl value true", false, false},
    };
    for (const auto &c : cases) {
        uci_defaults();
        show_wdl = c.before;
        dispatch(c.line);
        EXPECT_EQ(show_wdl, c.after) << c.line;
    }
    dispatch("setoption name UCI_ShowWDL value true");
    uci_defaults();
    EXPECT_FALSE(show_wdl);
}
