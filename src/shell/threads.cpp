#include "shell/threads.hpp"

#include <atomic>
#include <cstring>

#include "board/ordering.hpp"
#include "board/types.hpp"
#include "eval/eval_thread.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "shell/root.hpp"

namespace zephalin {

int thread_count = THREADS_DEFAULT;

namespace {

// Records above the root that a search may reach; the rest of the state stack holds the game.
constexpr int SEARCH_RECORDS = 256;
// A search at the ply bound needs about 0.5 MB of stack; the main thread has 8 MB, and so has each helper.
// On Linux each thread's search state lies at the top of its stack as well.
constexpr std::size_t SEARCH_STACK_BYTES = std::size_t{8} << 20;
#if defined(_WIN32)
constexpr std::size_t HELPER_STACK_BYTES = SEARCH_STACK_BYTES;
#else
constexpr std::size_t HELPER_STACK_BYTES = SEARCH_STACK_BYTES + sizeof(BoardThread) + sizeof(EvalThread) +
                                           sizeof(SearchThread) + sizeof(RootThread) + (std::size_t{1} << 20);
#endif

struct alignas(64) Helper {
    PlatformThread thread;
    int index = 0;
    std::atomic<uint64_t> nodes{0}; // on its own cache line: the helper writes it, the main thread reads it
};
Helper helpers[THREADS_MAX];
int started = 0;
std::atomic<bool> helpers_stop{false};

// The main thread's root as the helpers copy it: written before they start, read-only while they run.
struct RootCopy {
    Board position;
    HistoryTable history_counters;
    int16_t gains[GAIN_TABLE_SIZE];
};
RootCopy root_copy;

// The part of a board that a search reads: the pieces, the records around the root and the game's keys.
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
    const std::ptrdiff_t current = from.state - from.state_stack;
    std::memcpy(static_cast<void *>(to.state_stack), from.state_stack, sizeof(PlyState) * SEARCH_RECORDS);
    to.state = to.state_stack + current;
    std::memcpy(to.key_history, from.key_history, sizeof(uint64_t) * (from.key_history_top + 1));
    to.key_history_top = from.key_history_top;
}

uint64_t own_node_count() { return white_move_count + black_move_count + null_move_count; }

void run_helper(void *argument) {
    Helper &self = *static_cast<Helper *>(argument);
    if (!per_thread_enter()) return; // no memory for its state: the search goes on without it
    copy_search_root(board, root_copy.position);
    std::memcpy(history, root_copy.history_counters, sizeof history);
    std::memcpy(gain_table, root_copy.gains, sizeof gain_table);
    root_thread().helper = true;
    root_thread().helper_index = self.index;
    previous_score = -MATE_SCORE;
    try {
        if (board.white_to_move)
            iterate_white();
        else
            iterate_black();
    } catch (const SearchAborted &) {
    }
    self.nodes.store(own_node_count(), std::memory_order_relaxed);
    per_thread_leave();
}

} // namespace

void start_helpers() {
    started = 0;
    if (thread_count <= 1) return;
    copy_search_root(root_copy.position, board);
    std::memcpy(root_copy.history_counters, history, sizeof history);
    std::memcpy(root_copy.gains, gain_table, sizeof gain_table);
    helpers_stop.store(false, std::memory_order_relaxed);
    for (int i = 1; i < thread_count && i < THREADS_MAX; ++i) {
        Helper &h = helpers[i];
        h.index = i;
        h.nodes.store(0, std::memory_order_relaxed);
        if (!platform_thread_start(h.thread, run_helper, &h, HELPER_STACK_BYTES)) break;
        started = i;
    }
}

void stop_helpers() {
    helpers_stop.store(true, std::memory_order_relaxed);
    for (int i = 1; i <= started; ++i)
        if (helpers[i].thread.handle) platform_thread_join(helpers[i].thread);
}

int helpers_started() { return started; }

uint64_t helper_node_count() {
    uint64_t nodes = 0;
    for (int i = 1; i <= started; ++i) nodes += helpers[i].nodes.load(std::memory_order_relaxed);
    return nodes;
}

void helper_poll() {
    helpers[root_thread().helper_index].nodes.store(own_node_count(), std::memory_order_relaxed);
    if (helpers_stop.load(std::memory_order_relaxed)) throw SearchAborted{};
}

} // namespace zephalin
