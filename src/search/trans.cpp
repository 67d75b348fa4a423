#include "search/trans.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/types.hpp"

namespace zephalin {

namespace {

// Until the first resize, and whenever no heap table could be had, the search uses this smallest table.
// It lies in zero-initialised storage, so it costs no memory until it is written.
constexpr std::uintptr_t BUCKET_BYTES = TRANS_BUCKET_SIZE * sizeof(TransEntry);
alignas(BUCKET_BYTES) TransEntry fallback_table[TRANS_MIN_ENTRIES];
void *trans_memory = nullptr; // the heap block that holds the table, once there is one
// Whether some entry may have been written since the table was last emptied: every store sets it (a probe
// writes only the entry that ends it, and an empty entry ends no probe). A table that no store has written
// since is still empty and is not cleared again, so a new game right after start-up, or after another
// new game without a search between them, costs nothing. It is set only when it is clear, so that the
// searching threads do not fight over its cache line with every store.
Relaxed<bool> trans_written{false};
inline void note_written() {
    if (!trans_written) trans_written = true;
}

// Entries from earlier searches go first (the most recent earlier search first), then shallower ones.
inline int replacement_score(const TransEntry &e) {
    return static_cast<uint8_t>(e.age - trans_age) * 256 + 256 - trans_deeper_half(e);
}

// The entry of the bucket with the highest replacement score, the first among equals. Every score is at
// least 1, so some entry is always chosen.
inline TransEntry *replacement_victim(TransEntry *bucket) {
    int victim = 0;
    int best = 0;
#pragma GCC unroll 4
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
        int score = replacement_score(bucket[i]);
        if (score > best) {
            best = score;
            victim = i;
        }
    }
    return bucket + victim;
}

// Overwrites a claimed slot field by field: the reserved half-word is not a store's to write.
inline void claim_slot(TransEntry *e, uint32_t check, uint8_t flags, uint32_t move, int lower_depth,
                       int lower_value, int upper_depth, int upper_value) {
    e->check = check;
    e->flags = flags;
    e->age = trans_age;
    e->upper_depth = static_cast<uint8_t>(upper_depth);
    e->lower_depth = static_cast<uint8_t>(lower_depth);
    e->move = static_cast<uint16_t>(move & MOVE_MASK);
    e->lower_value = static_cast<int16_t>(lower_value);
    e->upper_value = static_cast<int16_t>(upper_value);
}

inline void set_lower(TransEntry &e, uint32_t move, int depth, int value) {
    e.lower_depth = static_cast<uint8_t>(depth);
    e.move = static_cast<uint16_t>(move & MOVE_MASK);
    e.lower_value = static_cast<int16_t>(value);
    e.age = trans_age;
}

inline void set_upper(TransEntry &e, int depth, int value) {
    e.upper_depth = static_cast<uint8_t>(depth);
    e.upper_value = static_cast<int16_t>(value);
    e.age = trans_age;
}

} // namespace

TransEntry *trans_table = fallback_table;
uint64_t trans_entry_count = TRANS_MIN_ENTRIES;
uint64_t trans_mask = TRANS_MIN_ENTRIES - TRANS_BUCKET_SIZE;
uint8_t trans_age = 0;
bool trans_allocated = false;
alignas(64) PvEntry pv_table[PV_TABLE_SIZE];
TransAllocator trans_allocator = trans_calloc;
uint64_t trans_physical_memory = 0;

void *trans_calloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }

namespace {

// The most entries the machine can hold: half its physical memory (the rest belongs to the system and
// the other programs; the table is touched all over when it is cleared, so overcommitted memory would
// have to be there too), and half the address space, 2 GB in a 32-bit process.
uint64_t machine_entry_limit() {
    uint64_t bytes = trans_physical_memory != 0 ? trans_physical_memory / 2 : UINT64_MAX;
    const uint64_t address_space_half = static_cast<uint64_t>(SIZE_MAX / 2) + 1;
    if (bytes > address_space_half) bytes = address_space_half;
    const uint64_t entries = std::bit_floor(bytes / sizeof(TransEntry));
    return entries > TRANS_MIN_ENTRIES ? entries : TRANS_MIN_ENTRIES;
}

} // namespace

int trans_resize(int megabytes) {
    if (megabytes < TRANS_MIN_MEGABYTES) megabytes = TRANS_MIN_MEGABYTES;
    // All in 64 bits: 16384 MB is 2^34 bytes, more than a 32-bit size can count.
    uint64_t count = std::bit_floor(static_cast<uint64_t>(megabytes)) * 65536;
    count = std::min({count, TRANS_MAX_ENTRIES, machine_entry_limit()});

    // One bucket more than the table needs, so that every bucket can start on a cache line of its own
    // whatever alignment the allocator gives: a bucket across two lines costs every probe two misses.
    // A size the allocator refuses is halved, as long as that still gives more than the table in use.
    void *memory = nullptr;
    for (;;) {
        memory = trans_allocator(static_cast<std::size_t>(count + TRANS_BUCKET_SIZE), sizeof(TransEntry));
        if (memory != nullptr || count / 2 <= trans_entry_count || count / 2 < TRANS_MIN_ENTRIES) break;
        count /= 2;
    }
    if (memory != nullptr) {
        if (trans_allocated) std::free(trans_memory);
        trans_memory = memory;
        const auto address = reinterpret_cast<std::uintptr_t>(memory);
        trans_table = reinterpret_cast<TransEntry *>((address + BUCKET_BYTES - 1) & ~(BUCKET_BYTES - 1));
        trans_entry_count = count;
        trans_mask = count - TRANS_BUCKET_SIZE;
        trans_allocated = true;
        trans_written = false; // the allocator's memory comes zeroed
        std::memset(pv_table, 0, sizeof(pv_table));
        trans_age = 0;
    } else {
        // The previous table stays; it is emptied as a successful resize would have emptied it.
        trans_clear();
    }
    return static_cast<int>(trans_entry_count * sizeof(TransEntry) >> 20);
}

void trans_clear() {
    if (trans_written) std::memset(trans_table, 0, trans_entry_count * sizeof(TransEntry));
    trans_written = false;
    std::memset(pv_table, 0, sizeof(pv_table));
    trans_age = 0;
}

void trans_next_age() { ++trans_age; }

namespace {

// Stores one bound. The plain stores update a matching entry in place unless it is exact or holds a deeper
// bound of that half, and clear the half's node-kind mark; the marked ones (a cut node's upper bound, an
// all node's lower bound) update only a half that is empty or carries their mark, exact or not.
template <bool Lower, bool Marked> void store_bound(uint64_t key, uint32_t move, int depth, int value) {
    constexpr uint8_t present = Lower ? TRANS_LOWER : TRANS_UPPER;
    constexpr uint8_t mark = Lower ? TRANS_LOWER_ALL : TRANS_UPPER_CUT;
    note_written();
    const uint32_t check = trans_check(key);
    TransEntry *bucket = trans_bucket(key);
#pragma GCC unroll 4
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
        TransEntry &e = bucket[i];
        if (e.check != check) continue;
        const int half_depth = Lower ? e.lower_depth : e.upper_depth;
        const bool open = Marked ? half_depth == 0 || (e.flags & mark) : !(e.flags & TRANS_EXACT);
        if (open && half_depth <= depth) {
            if constexpr (Lower) {
                set_lower(e, move, depth, value);
            } else {
                set_upper(e, depth, value);
            }
            e.flags = static_cast<uint8_t>(Marked ? e.flags | present | mark : (e.flags & ~mark) | present);
            return;
        }
    }
    constexpr uint8_t flags = Marked ? present | mark : present;
    if constexpr (Lower) {
        claim_slot(replacement_victim(bucket), check, flags, move, depth, value, 0, 0);
    } else {
        claim_slot(replacement_victim(bucket), check, flags, 0, 0, 0, depth, value);
    }
}

} // namespace

void trans_store_lower(uint64_t key, uint32_t move, int depth, int value) {
    store_bound<true, false>(key, move, depth, value);
}
void trans_store_upper(uint64_t key, int depth, int value) {
    store_bound<false, false>(key, 0, depth, value);
}
ZEPHALIN_NODE_CALL void trans_store_cut_upper(BoardThread &t, int depth, int value) {
    store_bound<false, true>(t.board.state->key, 0, depth, value);
}
ZEPHALIN_NODE_CALL void trans_store_all_lower(BoardThread &t, uint32_t move, int depth, int value) {
    store_bound<true, true>(t.board.state->key, move, depth, value);
}

ZEPHALIN_NODE_CALL void trans_store_exact(BoardThread &t, uint32_t move, int depth, int value) {
    pv_table_store(t, move, depth, value);
    note_written();
    const uint64_t key = t.board.state->key;
    const uint32_t check = trans_check(key);
    TransEntry *bucket = trans_bucket(key);
#pragma GCC unroll 4
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
        TransEntry &e = bucket[i];
        if (e.check == check && trans_deeper_half(e) <= depth) {
            claim_slot(&e, check, TRANS_EXACT, move, depth, value, depth, value);
            // Later duplicates of the key that are not deeper would only shadow this result.
            for (int j = i + 1; j < TRANS_BUCKET_SIZE; ++j) {
                TransEntry &d = bucket[j];
                if (d.check == check && trans_deeper_half(d) <= depth) {
                    claim_slot(&d, 0, 0, 0, 0, 0, 0, 0);
                    d.reserved = 0;
                    d.age = trans_age ^ 128;
                }
            }
            return;
        }
    }
    claim_slot(replacement_victim(bucket), check, TRANS_EXACT, move, depth, value, depth, value);
}

ZEPHALIN_NODE_CALL void pv_table_store(BoardThread &t, uint32_t move, int depth, int value) {
    const uint64_t key = t.board.state->key;
    PvEntry *bucket = pv_bucket(key);
    PvEntry *slot = nullptr;
    for (int i = 0; i < TRANS_BUCKET_SIZE && slot == nullptr; ++i) {
        if (bucket[i].key == key) slot = bucket + i;
    }
    if (slot == nullptr) {
        int best = 0;
        for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
            int score = static_cast<uint8_t>(bucket[i].age - trans_age) * 256 + 256 - bucket[i].depth;
            if (score > best) {
                best = score;
                slot = bucket + i;
            }
        }
    }
    slot->key = key;
    slot->value = value;
    slot->move = static_cast<uint16_t>(move & MOVE_MASK);
    slot->depth = static_cast<uint8_t>(depth);
    slot->age = trans_age;
}

} // namespace zephalin
