#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/types.hpp"
#include "search/trans.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// Two keys of one bucket and a third of another.
constexpr uint64_t KEY_A = 0x1234567800000040ULL;
constexpr uint64_t KEY_B = 0x9ABCDEF000000040ULL;
constexpr uint64_t KEY_C = 0x5555555500000080ULL;

bool entry_is_zero(const TransEntry &e) {
    static const TransEntry zero{};
    return std::memcmp(&e, &zero, sizeof(e)) == 0;
}

// The stores without a key argument work on the current position; the fixture gives it a key.
struct TransTable : ::testing::Test {
    void SetUp() override {
        trans_allocator = trans_calloc; // other tests may have left a test allocator in place
        saved_memory = trans_physical_memory;
        trans_physical_memory = 0; // unknown: only the address space limits the size
        trans_resize(TRANS_MIN_MEGABYTES);
        t.board.state = &t.board.state_stack[1];
        set_current_key(KEY_A);
    }
    void TearDown() override {
        trans_allocator = trans_calloc;
        trans_resize(TRANS_MIN_MEGABYTES);
        trans_physical_memory = saved_memory;
    }
    uint64_t saved_memory = 0;
    static void set_current_key(uint64_t key) { t.board.state->key = key; }
    static TransEntry *bucket() { return trans_bucket(KEY_A); }
    // Writes one entry of the bucket of KEY_A, to set up what earlier searches would have left.
    static void put_entry(int slot, uint64_t key, uint8_t flags, int lower_depth, int lower_value,
                          int upper_depth, int upper_value, uint16_t move, uint8_t age) {
        TransEntry &e = bucket()[slot];
        e = TransEntry{};
        e.check = trans_check(key);
        e.flags = flags;
        e.age = age;
        e.lower_depth = static_cast<uint8_t>(lower_depth);
        e.lower_value = static_cast<int16_t>(lower_value);
        e.upper_depth = static_cast<uint8_t>(upper_depth);
        e.upper_value = static_cast<int16_t>(upper_value);
        e.move = move;
    }
};

// Every table size asked for, in entries and in order (the allocator is asked for one bucket more, to
// align the table); only tables up to granted_entries are granted.
std::vector<uint64_t> requests;
uint64_t granted_entries = 0;
void *recording_allocator(std::size_t count, std::size_t size) {
    const uint64_t entries = count - TRANS_BUCKET_SIZE;
    requests.push_back(entries);
    return entries <= granted_entries ? std::calloc(count, size) : nullptr;
}

constexpr uint64_t MB = uint64_t{1} << 20, GB = uint64_t{1} << 30;
// Half the address space, in entries: all of 2^30 on a 64-bit program, 2^27 (2 GB) on a 32-bit one.
constexpr uint64_t ADDRESS_SPACE_ENTRIES = std::min<uint64_t>(uint64_t{1} << 30, (SIZE_MAX / 2 + 1) / 16);

} // namespace

TEST_F(TransTable, SizesFollowTheLargestPowerOfTwo) {
    struct Case {
        int megabytes, reported;
        uint64_t entries;
    };
    static const Case cases[] = {
        {4, 4, 262144}, {5, 4, 262144},     {6, 4, 262144},
        {7, 4, 262144}, {100, 64, 4194304}, {128, 128, 8388608},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trans_resize(c.megabytes), c.reported) << c.megabytes;
        EXPECT_EQ(trans_entry_count, c.entries) << c.megabytes;
        EXPECT_EQ(trans_mask, c.entries - 4) << c.megabytes;
        // calloc's large blocks start 16 bytes into a page; the buckets still start on cache lines.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(trans_table) % 64, 0u) << c.megabytes;
    }
    trans_resize(TRANS_MIN_MEGABYTES);
}

TEST_F(TransTable, ResizeEmptiesBothTablesAndResetsTheAge) {
    trans_next_age();
    trans_store_exact(t, 0x0123, 10, 55);
    trans_store_lower(KEY_C, 0x0456, 4, 12);
    trans_resize(8);
    for (uint64_t i = 0; i < trans_entry_count; ++i) ASSERT_TRUE(entry_is_zero(trans_table[i])) << i;
    static const PvEntry zero_pv{};
    for (const PvEntry &e : pv_table) ASSERT_EQ(std::memcmp(&e, &zero_pv, sizeof(e)), 0);
    EXPECT_EQ(trans_age, 0);
}

// The size asked for is the request limited to half the physical memory and half the address space.
TEST_F(TransTable, SizeStaysWithinWhatTheMachineCanHold) {
    struct Case {
        uint64_t memory;
        int megabytes;
        uint64_t entries; // the first size asked for
    };
    static const Case cases[] = {
        {24 * GB, 16384, std::min<uint64_t>(512 * MB, ADDRESS_SPACE_ENTRIES)}, // 8 GB, not 16
        {16 * GB, 8192, std::min<uint64_t>(512 * MB, ADDRESS_SPACE_ENTRIES)},  // exactly half
        {1 * GB + 3 * MB, 1024, 32 * MB},                                      // 512 MB
        {0, 16384, ADDRESS_SPACE_ENTRIES},                                     // memory unknown
        {6 * MB, 128, 262144},                                                 // never below 4 MB
        {64 * GB, 100, 4 * MB},                                                // a request that fits
    };
    granted_entries = 0;
    trans_allocator = recording_allocator;
    for (const Case &c : cases) {
        trans_physical_memory = c.memory;
        requests.clear();
        trans_resize(c.megabytes);
        ASSERT_FALSE(requests.empty()) << c.memory << " " << c.megabytes;
        EXPECT_EQ(requests.front(), c.entries) << c.memory << " " << c.megabytes;
    }
}

// A refused size is halved while that still beats the table in use; the first size granted is taken.
TEST_F(TransTable, RefusedSizeFallsBackToTheLargestGranted) {
    trans_resize(8);
    trans_allocator = recording_allocator;
    granted_entries = 1 * MB; // 16 MB
    requests.clear();
    EXPECT_EQ(trans_resize(128), 16);
    EXPECT_EQ(requests, (std::vector<uint64_t>{8 * MB, 4 * MB, 2 * MB, 1 * MB}));
    EXPECT_EQ(trans_entry_count, 1 * MB);
    EXPECT_EQ(trans_mask, 1 * MB - 4);
}

// A clear skips a table that nothing was stored in since the last one, so each kind of store must leave
// its mark: after one store of any kind and a clear, the table is empty again.
TEST_F(TransTable, ClearAfterAnyOneStoreEmptiesTheTable) {
    struct Case {
        const char *name;
        void (*store)();
    };
    static const Case cases[] = {
        {"lower", [] { trans_store_lower(KEY_A, 0x0123, 3, 10); }},
        {"upper", [] { trans_store_upper(KEY_A, 3, 10); }},
        {"cut upper", [] { trans_store_cut_upper(t, 3, 10); }},
        {"all lower", [] { trans_store_all_lower(t, 0x0123, 3, 10); }},
        {"exact", [] { trans_store_exact(t, 0x0123, 3, 10); }},
    };
    for (const Case &c : cases) {
        trans_clear();
        c.store();
        trans_clear();
        EXPECT_TRUE(entry_is_zero(bucket()[0])) << c.name;
    }
}

TEST_F(TransTable, FailedAllocationKeepsThePreviousTable) {
    trans_resize(8);
    TransEntry *before = trans_table;
    trans_store_lower(KEY_A, 0x0123, 6, 40);
    trans_next_age();

    trans_allocator = recording_allocator;
    granted_entries = 0;
    requests.clear();
    int reported = trans_resize(64);

    // 64, 32 and 16 MB were asked for; 8 MB is the table in use.
    EXPECT_EQ(requests, (std::vector<uint64_t>{4 * MB, 2 * MB, 1 * MB}));
    EXPECT_EQ(reported, 8);
    EXPECT_EQ(trans_table, before);
    EXPECT_EQ(trans_entry_count, 524288u);
    // The kept table is emptied like a resized one, so the option always starts a clean table.
    EXPECT_TRUE(entry_is_zero(trans_bucket(KEY_A)[0]));
    EXPECT_EQ(trans_age, 0);
    trans_store_lower(KEY_A, 0x0123, 6, 40); // and it is still usable
    EXPECT_EQ(trans_bucket(KEY_A)[0].lower_value, 40);
}

TEST_F(TransTable, EmptyBucketFillsFromItsFirstEntry) {
    trans_store_lower(KEY_A, 0x0101, 4, 10);
    trans_store_upper(KEY_B, 4, -10);
    set_current_key(KEY_B ^ (uint64_t{1} << 40));
    trans_store_exact(t, 0x0202, 4, 3);
    EXPECT_EQ(bucket()[0].check, trans_check(KEY_A));
    EXPECT_EQ(bucket()[1].check, trans_check(KEY_B));
    EXPECT_EQ(bucket()[2].check, trans_check(KEY_B ^ (uint64_t{1} << 40)));
    EXPECT_TRUE(entry_is_zero(bucket()[3]));
}

TEST_F(TransTable, ReplacementPrefersTheLastSearchThenOlderThenShallower) {
    for (int i = 0; i < 256; ++i) trans_next_age(); // the age wraps back to 0
    ASSERT_EQ(trans_age, 0);
    put_entry(0, KEY_A, TRANS_LOWER, 2, 0, 0, 0, 0, 0);                // this search, depth 2
    put_entry(1, KEY_A ^ 1ULL << 40, TRANS_LOWER, 9, 0, 0, 0, 0, 255); // the last search (age 255)
    put_entry(2, KEY_A ^ 2ULL << 40, TRANS_LOWER, 1, 0, 0, 0, 0, 254); // two searches ago
    put_entry(3, KEY_A ^ 3ULL << 40, TRANS_LOWER, 20, 0, 0, 0, 0, 0);  // this search, depth 20
    const uint64_t newcomers[3] = {KEY_A ^ 4ULL << 40, KEY_A ^ 5ULL << 40, KEY_A ^ 6ULL << 40};
    const int expected_slot[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        trans_store_upper(newcomers[i], 3, 0);
        EXPECT_EQ(bucket()[expected_slot[i]].check, trans_check(newcomers[i])) << i;
    }
    EXPECT_EQ(bucket()[3].check, trans_check(KEY_A ^ 3ULL << 40));
}

TEST_F(TransTable, LowerStoreKeepsTheUpperHalf) {
    trans_store_upper(KEY_A, 6, -20);
    trans_store_lower(KEY_A, 0x0333, 4, -50);
    const TransEntry &e = bucket()[0];
    EXPECT_EQ(e.flags, TRANS_UPPER | TRANS_LOWER);
    EXPECT_EQ(e.upper_depth, 6);
    EXPECT_EQ(e.upper_value, -20);
    EXPECT_EQ(e.lower_depth, 4);
    EXPECT_EQ(e.lower_value, -50);
    EXPECT_EQ(e.move, 0x0333);
    EXPECT_TRUE(entry_is_zero(bucket()[1]));
}

TEST_F(TransTable, ShallowerBoundClaimsASlotInsteadOfUpdating) {
    trans_store_lower(KEY_A, 0x0111, 9, 70);
    trans_store_lower(KEY_A, 0x0222, 5, 30);
    EXPECT_EQ(bucket()[0].lower_depth, 9);
    EXPECT_EQ(bucket()[0].lower_value, 70);
    EXPECT_EQ(bucket()[1].check, trans_check(KEY_A)); // a second entry of the key
    EXPECT_EQ(bucket()[1].lower_depth, 5);
    EXPECT_EQ(bucket()[1].move, 0x0222);

    // A bucket of deeper current entries: the deep entry of the key itself may be the one replaced.
    trans_clear();
    trans_store_lower(KEY_A, 0x0111, 9, 70);
    for (int i = 1; i < 4; ++i) trans_store_lower(KEY_A ^ (uint64_t(i) << 40), 0, 12, 0);
    trans_store_lower(KEY_A, 0x0222, 5, 30);
    EXPECT_EQ(bucket()[0].lower_depth, 5);
    EXPECT_EQ(bucket()[0].move, 0x0222);
}

TEST_F(TransTable, NewUpperSlotHasNoMove) {
    trans_store_lower(KEY_A, 0x0444, 8, 10);
    trans_store_lower(KEY_A, 0, 8, 10); // the move is replaced by "none" in place
    EXPECT_EQ(bucket()[0].move, 0);
    trans_clear();
    trans_store_exact(t, 0x0444, 8, 10);
    trans_store_upper(KEY_A, 3, 5); // exact entries are not updated by bounds: a new slot
    EXPECT_EQ(bucket()[0].flags, TRANS_EXACT);
    EXPECT_EQ(bucket()[1].flags, TRANS_UPPER);
    EXPECT_EQ(bucket()[1].move, 0);
    EXPECT_EQ(bucket()[1].lower_depth, 0);
}

TEST_F(TransTable, BoundStoresNeverUpdateAnExactEntry) {
    trans_store_exact(t, 0x0555, 4, 25);
    trans_store_lower(KEY_A, 0x0666, 10, 90);
    trans_store_upper(KEY_A, 10, -90);
    EXPECT_EQ(bucket()[0].flags, TRANS_EXACT);
    EXPECT_EQ(bucket()[0].lower_value, 25);
    EXPECT_EQ(bucket()[1].flags, TRANS_LOWER | TRANS_UPPER);
    // The cut-node upper store passes over it too: its upper half is present and unmarked.
    trans_clear();
    trans_store_exact(t, 0x0555, 4, 25);
    trans_store_cut_upper(t, 6, -5);
    EXPECT_EQ(bucket()[0].flags, TRANS_EXACT);
    EXPECT_EQ(bucket()[0].upper_value, 25);
    EXPECT_EQ(bucket()[1].flags, TRANS_UPPER | TRANS_UPPER_CUT);
}

TEST_F(TransTable, ExactStoreOverwritesAndWipesLaterDuplicates) {
    trans_store_lower(KEY_B, 0, 3, 0);
    trans_store_lower(KEY_A, 0x0111, 9, 70);
    trans_store_lower(KEY_A, 0x0222, 5, 30); // second entry of KEY_A (slot 2)
    trans_store_upper(KEY_A, 2, -40);        // in place into slot 1 (upper_depth 0 <= 2)
    ASSERT_EQ(bucket()[1].upper_depth, 2);
    trans_next_age();
    trans_store_exact(t, 0x0777, 9, 15);
    const TransEntry &e = bucket()[1];
    EXPECT_EQ(e.flags, TRANS_EXACT);
    EXPECT_EQ(e.lower_depth, 9);
    EXPECT_EQ(e.upper_depth, 9);
    EXPECT_EQ(e.lower_value, 15);
    EXPECT_EQ(e.upper_value, 15);
    EXPECT_EQ(e.move, 0x0777);
    EXPECT_EQ(e.age, 1);
    // The later duplicate is zeroed and marked half a generation away.
    TransEntry wiped{};
    wiped.age = 1 ^ 128;
    EXPECT_EQ(std::memcmp(&bucket()[2], &wiped, sizeof(wiped)), 0);
    EXPECT_EQ(bucket()[0].check, trans_check(KEY_B));
}

TEST_F(TransTable, ExactStoreSkipsDeeperEntriesOfTheKey) {
    trans_store_lower(KEY_A, 0x0111, 12, 70);
    trans_store_exact(t, 0x0777, 9, 15);
    EXPECT_EQ(bucket()[0].lower_depth, 12);
    EXPECT_EQ(bucket()[0].flags, TRANS_LOWER);
    EXPECT_EQ(bucket()[1].flags, TRANS_EXACT);
    EXPECT_EQ(pv_bucket(KEY_A)[0].key, KEY_A);
    EXPECT_EQ(pv_bucket(KEY_A)[0].move, 0x0777);
    EXPECT_EQ(pv_bucket(KEY_A)[0].value, 15);
}

TEST_F(TransTable, MarkedBoundsUpdateOnlyUnmarkedEmptyOrMarkedHalves) {
    trans_store_all_lower(t, 0x0123, 6, 44);
    EXPECT_EQ(bucket()[0].flags, TRANS_LOWER | TRANS_LOWER_ALL);
    trans_store_lower(KEY_A, 0x0124, 6, 45); // a plain lower bound clears the mark
    EXPECT_EQ(bucket()[0].flags, TRANS_LOWER);
    trans_store_all_lower(t, 0x0125, 8, 46); // unmarked, present lower half: a new slot
    EXPECT_EQ(bucket()[0].lower_value, 45);
    EXPECT_EQ(bucket()[1].flags, TRANS_LOWER | TRANS_LOWER_ALL);

    trans_clear();
    trans_store_cut_upper(t, 4, -7);
    EXPECT_EQ(bucket()[0].flags, TRANS_UPPER | TRANS_UPPER_CUT);
    trans_store_cut_upper(t, 6, -9);
    EXPECT_EQ(bucket()[0].upper_depth, 6);
    trans_store_upper(KEY_A, 6, -3);
    EXPECT_EQ(bucket()[0].flags, TRANS_UPPER);
    trans_store_cut_upper(t, 8, -1);
    EXPECT_EQ(bucket()[1].flags, TRANS_UPPER | TRANS_UPPER_CUT);
}

TEST_F(TransTable, NextAgeWraps) {
    for (int i = 0; i < 255; ++i) trans_next_age();
    EXPECT_EQ(trans_age, 255);
    trans_next_age();
    EXPECT_EQ(trans_age, 0);
}

TEST_F(TransTable, PvTableOverwritesItsKeyAndOtherwiseReplacesByAgeAndDepth) {
    pv_table_store(t, 0x0100, 20, 5);
    pv_table_store(t, 0x0101, 2, 6); // same key, shallower: overwritten all the same
    EXPECT_EQ(pv_bucket(KEY_A)[0].depth, 2);
    EXPECT_EQ(pv_bucket(KEY_A)[0].move, 0x0101);
    EXPECT_EQ(pv_bucket(KEY_A)[1].key, 0u);
    for (int i = 1; i < 4; ++i) {
        set_current_key(KEY_A ^ (uint64_t(i) << 40));
        pv_table_store(t, 0x0100, 10 + i, 0);
    }
    set_current_key(KEY_B);
    pv_table_store(t, 0x0200, 10, 0);
    EXPECT_EQ(pv_bucket(KEY_A)[0].key, KEY_B); // all of this age: the shallowest goes
    EXPECT_EQ(pv_bucket(KEY_A)[0].depth, 10);
    trans_next_age();
    set_current_key(KEY_B ^ 1ULL << 40);
    pv_table_store(t, 0x0300, 1, 0);
    EXPECT_EQ(pv_bucket(KEY_A)[0].key, KEY_B ^ 1ULL << 40);
    set_current_key(KEY_B ^ 2ULL << 40);
    pv_table_store(t, 0x0300, 1, 0); // an entry of an earlier search goes before a shallow current one
    EXPECT_EQ(pv_bucket(KEY_A)[1].key, KEY_B ^ 2ULL << 40);
}

namespace {

struct ProbeCase {
    const char *name;
    ProbeKind kind;
    uint8_t flags;
    int lower_depth, lower_value, upper_depth, upper_value;
    uint16_t move;
    int depth, alpha, beta;
    bool has_piece;
    bool cutoff;
    int value;
};

TransProbe probe(ProbeKind kind, int depth, int alpha, int beta, bool has_piece, bool analysis = false) {
    switch (kind) {
    case ProbeKind::Pv:
        return trans_probe<ProbeKind::Pv>(KEY_A, depth, alpha, beta, has_piece, analysis);
    case ProbeKind::PvQuiescence:
        return trans_probe<ProbeKind::PvQuiescence>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::Quiescence:
        return trans_probe<ProbeKind::Quiescence>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::Shallow:
        return trans_probe<ProbeKind::Shallow>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::ShallowCheck:
        return trans_probe<ProbeKind::ShallowCheck>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::Cut:
        return trans_probe<ProbeKind::Cut>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::CutCheck:
        return trans_probe<ProbeKind::CutCheck>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::All:
        return trans_probe<ProbeKind::All>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::AllCheck:
        return trans_probe<ProbeKind::AllCheck>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::Exclude:
        return trans_probe<ProbeKind::Exclude>(KEY_A, depth, alpha, beta, has_piece);
    case ProbeKind::ExcludeCheck:
        return trans_probe<ProbeKind::ExcludeCheck>(KEY_A, depth, alpha, beta, has_piece);
    }
    return {};
}

constexpr uint8_t LO = TRANS_LOWER, UP = TRANS_UPPER, LO_ALL = TRANS_LOWER | TRANS_LOWER_ALL,
                  UP_CUT = TRANS_UPPER | TRANS_UPPER_CUT, EX = TRANS_EXACT;

// clang-format off
const ProbeCase kProbeCases[] = {
    // name                         kind                     flags  ld  lv   ud  uv  move  d  alpha beta piece cut  value
    {"pv exact deep enough",        ProbeKind::Pv,           EX,    8,  30,  8,  30, 0,    8, 0,   100, true, true, 30},
    {"pv exact too shallow",        ProbeKind::Pv,           EX,    6,  30,  6,  30, 0,    8, 0,   100, true, false, 0},
    {"pv ignores bounds",           ProbeKind::Pv,           LO,    20, 300, 0,  0,  0,    8, 0,   100, true, false, 0},
    {"pv exact lower half deeper",  ProbeKind::Pv,           EX|UP_CUT, 8, 30, 4, -9, 0,   8, 0,   100, true, true, 30},
    {"pv exact upper half deeper",  ProbeKind::Pv,           EX|UP_CUT, 8, 30, 10, -9, 0,  8, 0,   100, true, true, -9},
    {"pvq exact at any depth",      ProbeKind::PvQuiescence, EX,    1,  30,  1,  30, 0,    0, 0,   100, true, true, 30},
    {"pvq lower at beta",           ProbeKind::PvQuiescence, LO,    1,  100, 0,  0,  0,    0, 0,   100, true, true, 100},
    {"pvq upper at alpha",          ProbeKind::PvQuiescence, UP,    0,  0,   1,  0,  0,    0, 0,   100, true, true, 0},
    {"pvq upper inside window",     ProbeKind::PvQuiescence, UP,    0,  0,   1,  1,  0,    0, 0,   100, true, false, 0},
    {"pvq absent lower half",       ProbeKind::PvQuiescence, UP,    0,  0,   1,  50, 0,    0, -100, -50, true, false, 0},
    {"q lower at beta",             ProbeKind::Quiescence,   LO,    1,  100, 0,  0,  0,    0, 0,   100, true, true, 100},
    {"q upper below beta",          ProbeKind::Quiescence,   UP,    0,  0,   1,  99, 0,    0, 0,   100, true, true, 99},
    {"q upper at beta",             ProbeKind::Quiescence,   UP,    0,  0,   1,  100, 0,   0, 0,   100, true, false, 0},
    {"q exact is a pair of bounds", ProbeKind::Quiescence,   EX,    1,  20,  1,  20, 0,    0, 0,   100, true, true, 20},
    {"shallow lower deep enough",   ProbeKind::Shallow,      LO,    4,  100, 0,  0,  0x99, 4, 0,   100, true, true, 100},
    {"shallow lower too shallow",   ProbeKind::Shallow,      LO,    3,  100, 0,  0,  0x99, 4, 0,   100, true, false, 0},
    {"shallow check upper",         ProbeKind::ShallowCheck, UP,    0,  0,   4,  50, 0,    4, 0,   100, true, true, 50},
    {"cut lower",                   ProbeKind::Cut,          LO,    6,  120, 0,  0,  0,    6, 0,   100, true, true, 120},
    {"cut distrusts all-node lower",ProbeKind::Cut,          LO_ALL, 6, 120, 0,  0,  0x99, 6, 0,   100, true, false, 0},
    {"cut lower needs a piece",     ProbeKind::Cut,          LO,    6,  120, 0,  0,  0,    6, 0,   100, false, false, 0},
    {"cut lower with a move",       ProbeKind::Cut,          LO,    6,  120, 0,  0,  0x99, 6, 0,   100, false, true, 120},
    {"cut trusts cut-node upper",   ProbeKind::Cut,          UP_CUT, 0, 0,   6,  10, 0,    6, 0,   100, true, true, 10},
    {"cut in check without piece",  ProbeKind::CutCheck,     LO,    6,  120, 0,  0,  0,    6, 0,   100, false, true, 120},
    {"cut in check, all-node lower",ProbeKind::CutCheck,     LO_ALL, 6, 120, 0,  0,  0,    6, 0,   100, true, false, 0},
    {"all trusts all-node lower",   ProbeKind::All,          LO_ALL, 6, 120, 0,  0,  0,    6, 0,   100, true, true, 120},
    {"all distrusts cut-node upper",ProbeKind::All,          UP_CUT, 0, 0,   6,  10, 0,    6, 0,   100, true, false, 0},
    {"all lower needs a piece",     ProbeKind::All,          LO,    6,  120, 0,  0,  0,    6, 0,   100, false, false, 0},
    {"all in check, cut upper",     ProbeKind::AllCheck,     UP_CUT, 0, 0,   6,  10, 0,    6, 0,   100, true, false, 0},
    {"all in check without piece",  ProbeKind::AllCheck,     LO,    6,  120, 0,  0,  0,    6, 0,   100, false, true, 120},
    {"exclude trusts cut upper",    ProbeKind::Exclude,      UP_CUT, 0, 0,   6,  10, 0,    6, 0,   100, true, true, 10},
    {"exclude lower needs a piece", ProbeKind::Exclude,      LO,    6,  120, 0,  0,  0,    6, 0,   100, false, false, 0},
    {"exclude in check",            ProbeKind::ExcludeCheck, LO_ALL, 6, 120, 0,  0,  0,    6, 0,   100, false, true, 120},
    {"exclude in check shallow",    ProbeKind::ExcludeCheck, LO,    5,  120, 0,  0,  0,    6, 0,   100, false, false, 0},
};
// clang-format on

} // namespace

TEST_F(TransTable, ProbeRulesOfEachNodeKind) {
    for (const ProbeCase &c : kProbeCases) {
        trans_clear();
        put_entry(0, KEY_A, c.flags, c.lower_depth, c.lower_value, c.upper_depth, c.upper_value, c.move, 0);
        TransProbe p = probe(c.kind, c.depth, c.alpha, c.beta, c.has_piece);
        EXPECT_EQ(p.cutoff, c.cutoff) << c.name;
        if (c.cutoff) {
            EXPECT_EQ(p.value, c.value) << c.name;
        }
    }
}

TEST_F(TransTable, ProbeYieldsTheHashMoveAndRefreshesOnlyWhereTheNodeSaysSo) {
    trans_next_age();
    trans_next_age(); // entries below are from earlier searches
    put_entry(0, KEY_A, TRANS_LOWER, 4, -500, 0, 0, 0x0011, 1);
    put_entry(1, KEY_A, TRANS_UPPER, 0, 0, 11, 500, 0x0022, 1); // no lower half: its move is never picked
    put_entry(2, KEY_A, TRANS_LOWER, 7, -500, 0, 0, 0x0033, 1);
    put_entry(3, KEY_A, TRANS_LOWER, 7, -500, 0, 0, 0x0044, 1);
    TransProbe p = probe(ProbeKind::Quiescence, 0, 0, 100, true);
    EXPECT_FALSE(p.cutoff);
    EXPECT_EQ(p.move, 0x0033u); // the deepest lower half, the first of equals
    EXPECT_EQ(p.max_depth, 11);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bucket()[i].age, 1);

    // A cut node refreshes the entry that ends it and returns its move.
    p = probe(ProbeKind::Cut, 4, 0, -600, true);
    EXPECT_TRUE(p.cutoff);
    EXPECT_EQ(p.move, 0x0011u);
    EXPECT_EQ(bucket()[0].age, 2);
    EXPECT_EQ(bucket()[2].age, 1);

    // While analysing an exact entry is refreshed but the node goes on.
    trans_clear();
    put_entry(1, KEY_A, TRANS_EXACT, 9, 25, 9, 25, 0x0055, 200);
    p = probe(ProbeKind::Pv, 8, -100, 100, true, true);
    EXPECT_FALSE(p.cutoff);
    EXPECT_EQ(p.move, 0x0055u);
    EXPECT_EQ(bucket()[1].age, trans_age);
    p = probe(ProbeKind::Pv, 8, -100, 100, true, false);
    EXPECT_TRUE(p.cutoff);
    EXPECT_EQ(p.value, 25);
}
