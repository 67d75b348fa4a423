// The transposition table (buckets of four entries with separate lower and upper bounds) and the table
// of exact results that the principal variation is read back from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "board/types.hpp"

namespace zephalin {

constexpr uint8_t TRANS_LOWER = 1;
constexpr uint8_t TRANS_UPPER = 2;
constexpr uint8_t TRANS_UPPER_CUT = 4; // the upper bound came from a cut node that failed low
constexpr uint8_t TRANS_LOWER_ALL = 8; // the lower bound came from an all node that failed high
constexpr uint8_t TRANS_EXACT = 16;    // both halves hold one exact result of a principal-variation node

// A field of the shared tables. The searching threads read and write the tables without locks: every
// access to a field is one relaxed atomic load or store (a plain move on x86), so no two threads race
// on memory. An entry read while another thread writes it may mix the two writes; every reader copes
// (a move from the table is tested before it is made, a wrong bound costs a little search at worst).
// The compiler weighs an atomic access as a call and no longer unrolls the loops over a bucket's four
// entries by itself, so they ask for it (#pragma GCC unroll 4).
template <typename T> struct Relaxed {
    T value;
    operator T() const { return __atomic_load_n(&value, __ATOMIC_RELAXED); }
    Relaxed &operator=(T v) {
        __atomic_store_n(&value, v, __ATOMIC_RELAXED);
        return *this;
    }
};

struct TransEntry {
    Relaxed<uint32_t> check; // upper 32 bits of the position key
    Relaxed<uint8_t> flags;
    Relaxed<uint8_t> age;
    Relaxed<uint8_t> upper_depth; // 0 = no upper bound
    Relaxed<uint8_t> lower_depth; // 0 = no lower bound
    Relaxed<uint16_t> move;       // low 15 bits of a move word, 0 = none
    Relaxed<int16_t> lower_value;
    Relaxed<uint16_t> reserved; // never written by a store
    Relaxed<int16_t> upper_value;
};
static_assert(sizeof(TransEntry) == 16);

struct PvEntry {
    Relaxed<uint64_t> key;
    Relaxed<int32_t> value;
    Relaxed<uint16_t> move;
    Relaxed<uint8_t> depth;
    Relaxed<uint8_t> age;
};
static_assert(sizeof(PvEntry) == 16);

constexpr int TRANS_BUCKET_SIZE = 4;
constexpr int TRANS_MIN_MEGABYTES = 4;
constexpr int TRANS_DEFAULT_MEGABYTES = 128;
constexpr uint64_t TRANS_MIN_ENTRIES = 262144;            // 4 MB
constexpr uint64_t TRANS_MAX_ENTRIES = uint64_t{1} << 32; // the bucket index is taken from 32 key bits
constexpr int PV_TABLE_SIZE = 65536;                      // 1 MB
constexpr uint32_t PV_TABLE_MASK = 0xFFFC;

extern TransEntry *trans_table;
extern uint64_t trans_entry_count;
extern uint64_t trans_mask;
extern uint8_t trans_age;
extern bool trans_allocated; // the table lives on the heap (before the first resize it is a static one)
extern PvEntry pv_table[PV_TABLE_SIZE];

// Allocates the table used by the search; start-up and setoption call it. The size is the largest power
// of two of megabytes not above the request that the machine can hold: at most half the physical memory
// and half the address space. When the allocator refuses it, each half is tried that is still larger
// than the table in use; when none is granted, the table in use stays (emptied, as after any resize).
// Returns the size in use, in megabytes.
int trans_resize(int megabytes);
void trans_clear();
void trans_next_age();

// The allocator of trans_resize: calloc semantics. Tests replace it to see a failing allocation.
using TransAllocator = void *(*)(std::size_t count, std::size_t size);
extern TransAllocator trans_allocator;
void *trans_calloc(std::size_t count, std::size_t size); // the allocator the engine runs with
// The machine's physical memory in bytes, which the table must leave room beside; 0 when unknown. The
// shell sets it from the platform at start-up; tests set it to stand for another machine.
extern uint64_t trans_physical_memory;

void trans_store_lower(uint64_t key, uint32_t move, int depth, int value);
void trans_store_upper(uint64_t key, int depth, int value);
ZEPHALIN_NODE_CALL void trans_store_cut_upper(BoardThread &t, int depth, int value);
ZEPHALIN_NODE_CALL void trans_store_all_lower(BoardThread &t, uint32_t move, int depth, int value);
ZEPHALIN_NODE_CALL void trans_store_exact(BoardThread &t, uint32_t move, int depth, int value);
ZEPHALIN_NODE_CALL void pv_table_store(BoardThread &t, uint32_t move, int depth, int value);

inline TransEntry *trans_bucket(uint64_t key) {
    return trans_table + (static_cast<uint32_t>(key) & trans_mask);
}
inline PvEntry *pv_bucket(uint64_t key) { return pv_table + (static_cast<uint32_t>(key) & PV_TABLE_MASK); }
constexpr uint32_t trans_check(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
inline int trans_deeper_half(const TransEntry &e) {
    const int upper = e.upper_depth, lower = e.lower_depth;
    return upper > lower ? upper : lower;
}

// The node kinds that probe the table, each with its own acceptance rules (the table below).
enum class ProbeKind : int {
    Pv,
    PvQuiescence,
    Quiescence,
    Shallow,
    ShallowCheck,
    Cut,
    CutCheck,
    All,
    AllCheck,
    Exclude,
    ExcludeCheck,
};

enum class ExactRule : uint8_t {
    None,
    PvDepth,  // an exact entry whose deeper half reaches d ends the node (unless analysing)
    Anywhere, // any exact entry ends the node with its upper value
};

struct ProbeRule {
    ExactRule exact;
    bool bounds;              // bound cut-offs are used at all
    bool depth_tested;        // bound halves must reach the node's depth
    bool nonzero_depth;       // bound halves must be present (depth not 0)
    bool lower_needs_piece;   // a lower bound without a move needs a piece other than king and pawns
    bool distrust_lower_all;  // lower bounds marked TRANS_LOWER_ALL are ignored
    bool distrust_upper_cut;  // upper bounds marked TRANS_UPPER_CUT are ignored
    bool upper_against_alpha; // the upper bound cuts when at most alpha (else when below beta)
    bool refresh;             // the entry that ends the node gets the current age
};

// clang-format off
constexpr ProbeRule PROBE_RULES[] = {
    //  exact               bounds depth  nonzero piece  !l_all !u_cut alpha  refresh
    {ExactRule::PvDepth,  false, false, false, false, false, false, false, true },  // Pv
    {ExactRule::Anywhere, true,  false, true,  false, false, false, true,  false},  // PvQuiescence
    {ExactRule::None,     true,  false, true,  false, false, false, false, false},  // Quiescence
    {ExactRule::None,     true,  true,  false, false, false, false, false, false},  // Shallow
    {ExactRule::None,     true,  true,  true,  false, false, false, false, false},  // ShallowCheck
    {ExactRule::None,     true,  true,  false, true,  true,  false, false, true },  // Cut
    {ExactRule::None,     true,  true,  false, false, true,  false, false, true },  // CutCheck
    {ExactRule::None,     true,  true,  false, true,  false, true,  false, true },  // All
    {ExactRule::None,     true,  true,  false, false, false, true,  false, true },  // AllCheck
    {ExactRule::None,     true,  true,  false, true,  false, false, false, true },  // Exclude
    {ExactRule::None,     true,  true,  false, false, false, false, false, true },  // ExcludeCheck
};
// clang-format on
static_assert(std::size(PROBE_RULES) == static_cast<std::size_t>(ProbeKind::ExcludeCheck) + 1);

struct TransProbe {
    bool cutoff; // the node ends with `value`
    int value;
    uint32_t move; // on a cut-off the entry's move, otherwise the hash move (0 = none)
    int max_depth; // the greatest depth of either half among the entries of this key
};

// Reads the bucket of `key` by the rules of node kind K and returns on the first entry that ends the
// node. Quiescence kinds ignore `depth`; only the principal-variation quiescence reads `alpha`.
// `has_piece`: the side to move has a piece other than king and pawns. `analysis`: an exact entry is
// refreshed but does not end a principal-variation node.
template <ProbeKind K>
inline TransProbe trans_probe(uint64_t key, int depth, int alpha, int beta, bool has_piece,
                              bool analysis = false) {
    constexpr ProbeRule rule = PROBE_RULES[static_cast<int>(K)];
    const uint32_t check = trans_check(key);
    TransProbe result{false, 0, 0, 0};
    int move_depth = 0;
    TransEntry *bucket = trans_bucket(key);
#pragma GCC unroll 4
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
        TransEntry &e = bucket[i];
        if (e.check != check) continue;
        // Each field is read at most once, and only where the node kind needs it: another thread may be
        // writing the entry meanwhile.
        const int upper_depth = e.upper_depth, lower_depth = e.lower_depth;
        const uint32_t move = e.move;
        const int deeper_half = upper_depth > lower_depth ? upper_depth : lower_depth;
        if (move != 0 && lower_depth > move_depth) {
            move_depth = lower_depth;
            result.move = move;
        }
        if (deeper_half > result.max_depth) result.max_depth = deeper_half;
        constexpr bool reads_flags =
            rule.exact != ExactRule::None || rule.distrust_lower_all || rule.distrust_upper_cut;
        int flags = 0;
        if constexpr (reads_flags) flags = e.flags;

        bool hit = false;
        int value = 0;
        if constexpr (rule.exact == ExactRule::PvDepth) {
            if ((flags & TRANS_EXACT) && deeper_half >= depth) {
                value = upper_depth < lower_depth ? e.lower_value : e.upper_value;
                if (analysis) {
                    e.age = trans_age;
                    continue;
                }
                hit = true;
            }
        } else if constexpr (rule.exact == ExactRule::Anywhere) {
            if (flags & TRANS_EXACT) {
                hit = true;
                value = e.upper_value;
            }
        }
        if constexpr (rule.bounds) {
            if (!hit && (!rule.nonzero_depth || lower_depth != 0) &&
                (!rule.depth_tested || lower_depth >= depth) &&
                (!rule.distrust_lower_all || !(flags & TRANS_LOWER_ALL)) &&
                (!rule.lower_needs_piece || has_piece || move != 0)) {
                const int lower_value = e.lower_value;
                if (lower_value >= beta) {
                    hit = true;
                    value = lower_value;
                }
            }
            if (!hit && (!rule.nonzero_depth || upper_depth != 0) &&
                (!rule.depth_tested || upper_depth >= depth) &&
                (!rule.distrust_upper_cut || !(flags & TRANS_UPPER_CUT))) {
                const int upper_value = e.upper_value;
                if (rule.upper_against_alpha ? upper_value <= alpha : upper_value < beta) {
                    hit = true;
                    value = upper_value;
                }
            }
        }
        if (hit) {
            if constexpr (rule.refresh) e.age = trans_age;
            result.cutoff = true;
            result.value = value;
            result.move = move;
            return result;
        }
    }
    return result;
}

} // namespace zephalin
