// The go command's limits and time budget, read back from the globals it sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

constexpr int64_t INF = TIME_INFINITE;

void go(const std::string &line, bool ponder_option = false) {
    new_game(t); // White to move
    reset_uci_options();
    std::string setting = std::string("setoption name Ponder value ") + (ponder_option ? "true" : "false");
    handle_setoption(t, setting.data());
    parse_go(t, line.c_str());
}

struct Limits {
    int64_t hard, budget, easy, stable;
    int depth;
    bool analysis, ponder;
};

Limits current_limits() {
    EXPECT_EQ(soft_limit_us, time_budget_us);
    return {hard_limit_us, time_budget_us, easy_limit_us, stable_limit_us,
            depth_limit,   analysis_mode,  pondering};
}

void expect_limits(const Limits &want, const char *line) {
    Limits got = current_limits();
    EXPECT_EQ(got.hard, want.hard) << line;
    EXPECT_EQ(got.budget, want.budget) << line;
    EXPECT_EQ(got.easy, want.easy) << line;
    EXPECT_EQ(got.stable, want.stable) << line;
    EXPECT_EQ(got.depth, want.depth) << line;
    EXPECT_EQ(got.analysis, want.analysis) << line;
    EXPECT_EQ(got.ponder, want.ponder) << line;
}

struct GoCase {
    const char *line;
    bool ponder_option;
    Limits expected;
};

// The rescaled clock's product is single precision on the 64-bit program and exact on the 32-bit ones:
// at 100 s they differ by 3 us (99326208 and 99326205).
#if defined(__x86_64__) || defined(_M_X64)
constexpr int64_t HARD_LIMIT_100S = 49653104;
#else
constexpr int64_t HARD_LIMIT_100S = 49653102;
#endif

// budget stands for both time_budget_us and soft_limit_us, which are always equal.
const GoCase kCases[] = {
    {"go wtime 100000 btime 100000", false, {HARD_LIMIT_100S, 2256959, 564239, 1692719, 255, false, false}},
    {"go wtime 60000 btime 60000", false, {28496388, 1295290, 323822, 971467, 255, false, false}},
    {"go wtime 1500 btime 90000", false, {-10000, -10000, -2500, -7500, 255, false, false}},
    {"go wtime 30000 movestogo 1", false, {29000000, 29000000, 7250000, 21750000, 255, false, false}},
    {"go movestogo 40 wtime 100000 winc 1000",
     false,
     {50020408, 5000000, 1250000, 3750000, 255, false, false}},
    {"go depth 0", false, {INF, INF, INF, INF, 1, true, false}},
    {"go depth 3", false, {INF, INF, INF, INF, 3, true, false}},
    {"go movetime 500", false, {500000, INF, INF, INF, 255, true, false}},
    {"go infinite", false, {INF, INF, INF, INF, 255, true, false}},
    {"go", false, {INF, INF, INF, INF, 255, true, false}},
    // The ponder word counts only with the Ponder option on.
    {"go ponder wtime 60000 btime 60000", false, {28496388, 1295290, 323822, 971467, 255, false, false}},
    {"go ponder wtime 60000 btime 60000", true, {28496388, 1295290, 323822, 971467, 255, false, true}},
    // Only the side to move's clock counts; Black's alone leaves White analysing.
    {"go btime 60000", false, {INF, INF, INF, INF, 255, true, false}},
    // Words that are no time limits, and values without a keyword, leave the budget as it is.
    {"go searchmoves e2e4 nodes 5 wtime 60000 btime 60000 17",
     false,
     {28496388, 1295290, 323822, 971467, 255, false, false}},
    // Non-numeric values read as 0.
    {"go depth x", false, {INF, INF, INF, INF, 1, true, false}},
    {"go movetime x", false, {1000, INF, INF, INF, 255, true, false}},
    {"go wtime x", false, {-10000, -10000, -2500, -7500, 255, false, false}},
    // A keyword at the end of the line has no value and is ignored.
    {"go depth", false, {INF, INF, INF, INF, 255, true, false}},
    {"go wtime", false, {INF, INF, INF, INF, 255, true, false}},
    {"go wtime 60000 movestogo", false, {28496388, 1295290, 323822, 971467, 255, false, false}},
    // A negative clock is no time left; a negative increment is none.
    {"go wtime -5000", false, {-10000, -10000, -2500, -7500, 255, false, false}},
    {"go wtime 60000 winc -1000", false, {28496388, 1295290, 323822, 971467, 255, false, false}},
    // An increment too large for 32-bit microseconds is capped; the budget never exceeds the maximum.
    {"go wtime 60000 winc 99999999", false, {28496388, 28496388, 7124097, 21372291, 255, false, false}},
    {"go movetime 99999999999999999999", false, {1000000000000000, INF, INF, INF, 255, true, false}},
    // A clock too large for 64-bit products is capped at a thousand billion milliseconds.
    {"go wtime 99999999999999999999",
     false,
     {499999999990000, 22727272726818, 5681818181704, 17045454545113, 255, false, false}},
};

} // namespace

TEST(GoLimits, BudgetTable) {
    for (const auto &c : kCases) {
        go(c.line, c.ponder_option);
        expect_limits(c.expected, c.line);
    }
}

// The node limit: a count of 0 or less, or no digits, stops as soon as the root has a move to answer. A
// mate in fewer than one move is no mate limit.
TEST(GoLimits, NodeAndMateLimits) {
    struct Case {
        const char *line;
        uint64_t nodes;
        int mate;
    };
    const Case cases[] = {
        {"go nodes 5000", 5000, 0},
        {"go wtime 60000 nodes 99999999999 btime 60000", 99999999999, 0},
        {"go nodes 0", 0, 0},
        {"go nodes -3", 0, 0},
        {"go nodes x", 0, 0},
        {"go nodes", NODE_LIMIT_NONE, 0},
        {"go mate 3 nodes 100", 100, 3},
        {"go mate 0", NODE_LIMIT_NONE, 0},
        {"go mate -2", NODE_LIMIT_NONE, 0},
        {"go mate 99999999999", NODE_LIMIT_NONE, INT32_MAX},
        {"go depth 5", NODE_LIMIT_NONE, 0},
    };
    for (const auto &c : cases) {
        go(c.line);
        EXPECT_EQ(node_limit, c.nodes) << c.line;
        EXPECT_EQ(mate_limit, c.mate) << c.line;
    }
}

// Moves to go below 0 are read as no moves to go: the budget of the clock alone.
TEST(GoLimits, NegativeMovesToGoIsIgnored) {
    go("go wtime 30000");
    Limits plain = current_limits();
    go("go wtime 30000 movestogo -3");
    Limits negative = current_limits();
    EXPECT_EQ(negative.hard, plain.hard);
    EXPECT_EQ(negative.budget, plain.budget);
    EXPECT_GT(plain.budget, 0);
}

// The Blitz Time Factor divides the clock's share, not the increment.
TEST(GoLimits, BlitzFactorDividesOnlyTheClockShare) {
    go("go wtime 60000 winc 2000");
    EXPECT_EQ(time_budget_us, 2000000 + 1295290);
    char setting[] = "setoption name Blitz Time Factor value 44";
    handle_setoption(t, setting);
    parse_go(t, "go wtime 60000 winc 2000");
    EXPECT_EQ(time_budget_us, 2000000 + 28496388 / 44);
    // A factor below 1 never divides the budget: the whole maximum is the budget then.
    char zero[] = "setoption name Blitz Time Factor value 0";
    handle_setoption(t, zero);
    parse_go(t, "go wtime 60000");
    EXPECT_EQ(time_budget_us, 28496388);
    EXPECT_EQ(hard_limit_us, 28496388);
}

// Move Overhead comes off the side to move's clock and off a movetime, never below 0, before the budget
// is worked out; the increment keeps its full value.
TEST(GoLimits, MoveOverheadComesOffTheClock) {
    struct Case {
        const char *overhead;
        const char *line;
        Limits expected;
    };
    const Case cases[] = {
        // 61 s less 1 s is the 60 s clock of the table above.
        {"1000", "go wtime 61000 btime 61000", {28496388, 1295290, 323822, 971467, 255, false, false}},
        // 199 s is not rescaled: M = 199 s / 2 - 10 ms = 99490000, B = M / 22 = 4522272.
        {"1000", "go wtime 200000 btime 200000", {99490000, 4522272, 1130568, 3391704, 255, false, false}},
        {"1000", "go wtime 200000 winc 3000", {99490000, 7522272, 1880568, 5641704, 255, false, false}},
        // 100 s and 40 to go: M = 100 s * 25 / 49 - 1 s, B = 1 s + 100 s / 25.
        {"2000",
         "go movestogo 40 wtime 102000 winc 1000",
         {50020408, 5000000, 1250000, 3750000, 255, false, false}},
        // 29.5 s and one to go: M = 29.5 s - 1 s, and B = 29.5 s is cut to M.
        {"500", "go wtime 30000 movestogo 1", {28500000, 28500000, 7125000, 21375000, 255, false, false}},
        // Under 2 s left after the overhead, or nothing at all: the first poll ends the search.
        {"1000", "go wtime 2500 btime 90000", {-10000, -10000, -2500, -7500, 255, false, false}},
        {"5000", "go wtime 3000", {-10000, -10000, -2500, -7500, 255, false, false}},
        // A movetime loses it too, down to the millisecond every movetime keeps.
        {"300", "go movetime 1000", {700000, INF, INF, INF, 255, true, false}},
        {"300", "go movetime 200", {1000, INF, INF, INF, 255, true, false}},
        // Without a clock for the side to move there is nothing to take it from.
        {"1000", "go btime 60000", {INF, INF, INF, INF, 255, true, false}},
    };
    for (const auto &c : cases) {
        new_game(t);
        reset_uci_options();
        std::string setting = std::string("setoption name Move Overhead value ") + c.overhead;
        handle_setoption(t, setting.data());
        parse_go(t, c.line);
        expect_limits(c.expected, c.line);
    }
    reset_uci_options();
}

// The clock and increment of the side to move count, here Black's.
TEST(GoLimits, BlackToMoveReadsBlacksClock) {
    init_engine_tables(t);
    new_game(t);
    reset_uci_options();
    char position[] = "startpos moves e2e4";
    handle_position(t, position);
    parse_go(t, "go wtime 1500 btime 60000 winc 5000");
    EXPECT_FALSE(analysis_mode);
    EXPECT_EQ(hard_limit_us, 28496388);
    EXPECT_EQ(time_budget_us, 1295290);
    parse_go(t, "go wtime 60000 btime 1500 binc 5000");
    EXPECT_EQ(hard_limit_us, -10000);
    EXPECT_EQ(time_budget_us, -10000);
    // The overhead comes off Black's clock: 200 s left, M = 100 s - 10 ms, B = M / 22.
    char overhead[] = "setoption name Move Overhead value 1000";
    handle_setoption(t, overhead);
    parse_go(t, "go wtime 1000 btime 201000");
    EXPECT_EQ(hard_limit_us, 99990000);
    EXPECT_EQ(time_budget_us, 4545000);
    reset_uci_options();
}
