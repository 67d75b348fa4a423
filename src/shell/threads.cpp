#include "shell/threads.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "board/ordering.hpp"
#include "board/types.hpp"
#include "eval/eval_thread.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawns.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "shell/go.hpp"
#include "shell/root.hpp"
#include "shell/strength.hpp"
#include "shell/supervise.hpp"

namespace zephalin {

int thread_count = THREADS_DEFAULT;
int search_thread_count = 1;

namespace {

// Records above the root that a search may reach; the rest of the state stack holds the game.
constexpr int SEARCH_RECORDS = 256;
// A search at the ply bound needs about 0.5 MB of stack; the main thread has 8 MB, and so has each helper.
constexpr std::size_t HELPER_STACK_BYTES = std::size_t{8} << 20;

// A helper thread lives from the first search that wants it until Threads asks for fewer, waiting between
// searches; it keeps its record, with its pawn hash and evaluation cache, from search to search.
struct alignas(64) Helper {
    RootThread *record = nullptr; // what it searches with, made when it starts and freed when it ends
    PlatformThread thread;
    PlatformEvent wake; // raised by the main thread: a search to join, or the end
    PlatformEvent done; // raised by the helper: ready after its start, and after each search
    int index = 0;
    bool events_made = false;
    bool alive = false;  // running and waiting between searches (main thread only)
    bool leave = false;  // the next wake ends it (written before the wake)
    bool forget = false; // a new game: the next search starts with empty caches (written before the wake)
    std::atomic<uint64_t> nodes{0}; // on its own cache line: the helper writes it, the main thread reads it
    // Its last finished iteration: move, score and depth packed (0 before the first), see pack_result.
    std::atomic<uint64_t> result{0};
};
Helper helpers[THREADS_MAX];
int alive_count = 0; // helpers 1..alive_count are alive
// Per iteration number (depth / 2): the threads searching that iteration now.
constexpr int ITERATION_SLOTS = 128;
std::atomic<int> iteration_searchers[ITERATION_SLOTS];

constexpr uint64_t pack_result(uint32_t move, int score, int depth) {
    return uint64_t{move & 0xFFFF} | uint64_t{static_cast<uint16_t>(score)} << 16 |
           uint64_t{static_cast<uint32_t>(depth)} << 32;
}
constexpr uint32_t result_move(uint64_t r) { return static_cast<uint32_t>(r & 0xFFFF); }
constexpr int result_score(uint64_t r) { return static_cast<int16_t>(static_cast<uint16_t>(r >> 16)); }
constexpr int result_depth(uint64_t r) { return static_cast<int>(r >> 32); }
int searching_count = 0;
std::atomic<bool> helpers_stop{false};

// The main thread's root as the helpers copy it: written before they are woken, read-only while they run.
struct RootCopy {
    Board position;
    HistoryTable history_counters;
    int16_t gains[GAIN_TABLE_SIZE];
};
RootCopy root_copy;

// The part of a board that a search and its reports read: the pieces, where the castling kings and rooks
// start, the game ply, the records around the root and the game's keys.
void copy_search_root(Board &to, const Board &from) {
    std::memcpy(to.mailbox, from.mailbox, sizeof to.mailbox);
    std::memcpy(to.piece_bb, from.piece_bb, sizeof to.piece_bb);
    to.occupied = from.occupied;
    to.occupied_file = from.occupied_file;
    to.occupied_diag_h1a8 = from.occupied_diag_h1a8;
    to.occupied_diag_a1h8 = from.occupied_diag_a1h8;
    to.white_to_move = from.white_to_move;
    to.white_king_square = from.white_king_square;
    to.black_king_square = from.black_king_square;
    to.castle_layout = from.castle_layout;
    to.fen_game_ply = from.fen_game_ply;
    const std::ptrdiff_t current = from.state - from.state_stack;
    std::memcpy(static_cast<void *>(to.state_stack), from.state_stack, sizeof(PlyState) * SEARCH_RECORDS);
    to.state = to.state_stack + current;
    std::memcpy(to.key_history, from.key_history, sizeof(uint64_t) * (from.key_history_top + 1));
    to.key_history_top = from.key_history_top;
}

uint64_t own_node_count(BoardThread &t) {
    return t.white_move_count + t.black_move_count + t.null_move_count;
}

void search_as_helper(RootThread &t) {
    copy_search_root(t.board, root_copy.position);
    std::memcpy(t.history, root_copy.history_counters, sizeof t.history);
    std::memcpy(t.gain_table, root_copy.gains, sizeof t.gain_table);
    t.white_move_count = t.black_move_count = t.null_move_count = 0;
    if (node_limit != NODE_LIMIT_NONE) poll_before_node_limit(t);
    t.previous_score = -MATE_SCORE;
    search_root(t);
}

void run_helper(void *argument) {
    Helper &self = *static_cast<Helper *>(argument);
    RootThread &t = *self.record;
    platform_event_raise(self.done);
    for (;;) {
        platform_event_wait(self.wake);
        if (self.leave) break;
        if (self.forget) {
            clear_eval_cache(t);
            init_pawn_hash(t);
            self.forget = false;
        }
        search_as_helper(t);
        self.nodes.store(own_node_count(t), std::memory_order_relaxed);
        platform_event_raise(self.done);
    }
}

// Starts helper i, which waits for its first search; false when the system would not have it.
bool start_helper(int i) {
    Helper &h = helpers[i];
    h.index = i;
    if (!h.events_made) h.events_made = platform_event_init(h.wake) && platform_event_init(h.done);
    if (!h.events_made) return false;
    h.leave = h.forget = false;
    h.record = new (std::nothrow) RootThread();
    if (h.record == nullptr) return false;
    h.record->helper = true;
    h.record->helper_index = i;
    if (!platform_thread_start(h.thread, run_helper, &h, HELPER_STACK_BYTES)) {
        delete h.record;
        h.record = nullptr;
        return false;
    }
    platform_event_wait(h.done);
    h.alive = true;
    return true;
}

void end_helper(int i) {
    Helper &h = helpers[i];
    h.leave = true;
    platform_event_raise(h.wake);
    platform_thread_join(h.thread);
    delete h.record;
    h.record = nullptr;
    h.alive = false;
}

} // namespace

RootThread &main_thread() {
    static RootThread *const record = [] {
        RootThread *r = new RootThread();
        r->last_search_depth = 1000; // as a new game leaves it
        return r;
    }();
    return *record;
}

void start_helpers(BoardThread &t) {
    searching_count = 0;
    search_thread_count = 1;
    const int wanted = std::min(thread_count, THREADS_MAX) - 1;
    while (alive_count > wanted) end_helper(alive_count--);
    while (alive_count < wanted && start_helper(alive_count + 1)) ++alive_count;
    // A limited strength is searched by the main thread alone, so that a level plays alike at any Threads.
    if (alive_count == 0 || strength_limited) return;
    copy_search_root(root_copy.position, t.board);
    std::memcpy(root_copy.history_counters, t.history, sizeof t.history);
    std::memcpy(root_copy.gains, t.gain_table, sizeof t.gain_table);
    helpers_stop.store(false, std::memory_order_relaxed);
    for (auto &n : iteration_searchers) n.store(0, std::memory_order_relaxed);
    search_thread_count = 1 + alive_count;
    for (int i = 1; i <= alive_count; ++i) {
        helpers[i].nodes.store(0, std::memory_order_relaxed);
        helpers[i].result.store(0, std::memory_order_relaxed);
        platform_event_raise(helpers[i].wake);
    }
    searching_count = alive_count;
}

void stop_helpers() {
    helpers_stop.store(true, std::memory_order_relaxed);
    if (searching_count <= 0) return; // none searches, or they were stopped already
    for (int i = 1; i <= searching_count; ++i) platform_event_wait(helpers[i].done);
    // The counts stay for the reports that follow; the next search starts them again.
    searching_count = -searching_count;
    search_thread_count = 1;
}

void forget_helper_caches() {
    for (int i = 1; i <= alive_count; ++i) helpers[i].forget = true;
}

int helpers_started() { return searching_count < 0 ? -searching_count : searching_count; }

uint64_t helper_node_count() {
    uint64_t nodes = 0;
    for (int i = 1, n = helpers_started(); i <= n; ++i)
        nodes += helpers[i].nodes.load(std::memory_order_relaxed);
    return nodes;
}

IterationCount::IterationCount(int d) : depth(d) {
    if (search_thread_count > 1)
        iteration_searchers[depth / 2 % ITERATION_SLOTS].fetch_add(1, std::memory_order_relaxed);
}

IterationCount::~IterationCount() {
    if (search_thread_count > 1)
        iteration_searchers[depth / 2 % ITERATION_SLOTS].fetch_sub(1, std::memory_order_relaxed);
}

int helper_next_depth(int depth) {
    // Half the threads or more: with 4 threads two, with 2 threads the one other.
    const int crowd = search_thread_count / 2;
    while (depth < 2 * (ITERATION_SLOTS - 2) &&
           iteration_searchers[depth / 2].load(std::memory_order_relaxed) >= crowd)
        depth += 2;
    return depth;
}

void helper_finished_iteration(RootThread &t, uint32_t move, int score, int depth) {
    helpers[t.helper_index].result.store(pack_result(move, score, depth), std::memory_order_relaxed);
}

bool deepest_helper_result(int completed, int reported, int max_depth, uint32_t &move, int &score,
                           int &depth) {
    uint64_t best = 0;
    for (int i = 1, n = helpers_started(); i <= n; ++i) {
        const uint64_t r = helpers[i].result.load(std::memory_order_relaxed);
        const int d = result_depth(r);
        if (result_move(r) == 0 || d <= completed || d < reported || d > max_depth) continue;
        if (best == 0 || d > result_depth(best) ||
            (d == result_depth(best) && result_score(r) > result_score(best)))
            best = r;
    }
    if (best == 0) return false;
    move = result_move(best);
    score = result_score(best);
    depth = result_depth(best);
    return true;
}

void helper_poll(RootThread &t) {
    helpers[t.helper_index].nodes.store(own_node_count(t), std::memory_order_relaxed);
    if (helpers_stop.load(std::memory_order_relaxed)) throw SearchAborted{};
}

} // namespace zephalin
