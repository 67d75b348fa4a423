#include "shell/go.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/make_move.hpp"
#include "board/types.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "search/trans.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/strength.hpp"
#include "shell/supervise.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

int depth_limit = DEPTH_LIMIT_NONE;
uint64_t node_limit = NODE_LIMIT_NONE;
int mate_limit = 0;
char search_moves[SEARCH_MOVES_SIZE][MOVE_TEXT_SIZE];
int search_move_count = 0;
int64_t hard_limit_us = TIME_INFINITE;
int64_t time_budget_us = TIME_INFINITE;
int64_t soft_limit_us = TIME_INFINITE;
int64_t easy_limit_us = TIME_INFINITE;
int64_t stable_limit_us = TIME_INFINITE;
bool pondering = false;
bool search_infinite = false;

bool searching = false;
int64_t search_start_us = 0;
int64_t clock_origin_us = 0;

namespace {

// Clock values are capped at about 31 years, so that every product of the budget fits in 64 bits.
constexpr int64_t MAX_CLOCK_MS = 1000000000000LL;
// Increments are multiplied by 1000 in 32 bits; this cap keeps the product in range.
constexpr int64_t MAX_INCREMENT_MS = INT32_MAX / 1000;
// The share of the clock is computed as if no more than this many moves were to go.
constexpr int64_t MOVES_TO_GO_CAP = 25;
constexpr int64_t SHORT_CLOCK_US = 2000000;
constexpr int64_t LONG_CLOCK_US = 120000000;
constexpr int64_t MAX_SAFETY_MARGIN_US = 1000000;
constexpr int64_t CLOCK_RESERVE_US = 10000;
// Records above the root that a search may reach; cleared at each search start.
constexpr int SEARCH_RECORDS = 256;

// One space-separated word of the go line.
struct Token {
    const char *text;
    size_t length;
    bool is(const char *word) const {
        return length == std::strlen(word) && std::memcmp(text, word, length) == 0;
    }
};

bool next_token(const char *&p, Token &token) {
    while (*p == ' ') ++p;
    if (*p == '\0') return false;
    token.text = p;
    while (*p != ' ' && *p != '\0') ++p;
    token.length = static_cast<size_t>(p - token.text);
    return true;
}

// The words of go, where the moves after searchmoves end.
const char *const GO_KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                   "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};

bool is_go_keyword(const Token &token) {
    for (const char *word : GO_KEYWORDS)
        if (token.is(word)) return true;
    return false;
}

// The words after searchmoves, up to the next keyword of go, which is left to be read. A word too long
// for a move text names no move and is passed over.
void read_search_moves(const char *&p) {
    for (;;) {
        const char *at = p;
        Token word{};
        if (!next_token(p, word)) return;
        if (is_go_keyword(word)) {
            p = at;
            return;
        }
        if (word.length >= MOVE_TEXT_SIZE || search_move_count == SEARCH_MOVES_SIZE) continue;
        std::memcpy(search_moves[search_move_count], word.text, word.length);
        search_moves[search_move_count++][word.length] = '\0';
    }
}

// Leading decimal digits of a word, as strtoll reads them: 0 when there are none, saturated when too long.
int64_t token_value(const Token &token) {
    char buffer[32];
    size_t n = std::min(token.length, sizeof buffer - 1);
    std::memcpy(buffer, token.text, n);
    buffer[n] = '\0';
    // A word longer than the buffer has more digits than any 64-bit value: it saturates either way.
    return static_cast<int64_t>(std::strtoll(buffer, nullptr, 10));
}

int32_t token_value_32(const Token &token) {
    int64_t v = token_value(token);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A clock in milliseconds to microseconds; a negative clock is read as no time left.
int64_t clock_us(int64_t ms) { return std::clamp<int64_t>(ms, 0, MAX_CLOCK_MS) * 1000; }

// 1 - e^(-T / 20 s): short clocks are used as if they were shorter still. The factor is held in single
// precision. The 64-bit program forms the product in single precision too; the 32-bit ones form it
// exactly (a clock under 2^27 us times a 24-bit factor fits a double, so x87 and SSE2 agree).
int64_t rescale_clock(int64_t t) {
    if (t < SHORT_CLOCK_US) return 0;
    if (t >= LONG_CLOCK_US) return t;
    float factor = static_cast<float>(1.0 - std::exp(-5e-8 * static_cast<double>(t)));
#if defined(__x86_64__) || defined(_M_X64)
    return static_cast<int64_t>(static_cast<float>(t) * factor);
#else
    return static_cast<int64_t>(static_cast<double>(t) * static_cast<double>(factor));
#endif
}

} // namespace

int64_t now_us() { return wall_clock_ms() * 1000; }

void parse_go(RootThread &t, const char *line) {
    depth_limit = DEPTH_LIMIT_NONE;
    node_limit = NODE_LIMIT_NONE;
    mate_limit = 0;
    search_move_count = 0;
    time_budget_us = hard_limit_us = TIME_INFINITE;
    t.cpuload_pending = true;
    pondering = false;
    search_infinite = false;
    t.last_time_report_us = 0;
    int64_t white_time = TIME_INFINITE, black_time = TIME_INFINITE;
    int32_t white_increment = 0, black_increment = 0;
    int64_t moves_to_go = 0;

    const char *p = line;
    Token token{}, value{};
    next_token(p, token); // the command word
    while (next_token(p, token)) {
        bool takes_value = token.is("depth") || token.is("movetime") || token.is("wtime") ||
                           token.is("btime") || token.is("winc") || token.is("binc") ||
                           token.is("movestogo") || token.is("nodes") || token.is("mate");
        if (takes_value) {
            // A keyword that ends the line has no value and is ignored.
            if (!next_token(p, value)) break;
            if (token.is("depth")) {
                int32_t n = token_value_32(value);
                depth_limit = n > 1 ? n : 1;
            } else if (token.is("movetime")) {
                int64_t n = std::min(token_value(value), MAX_CLOCK_MS);
                n = std::max<int64_t>(n - move_overhead_ms, 0);
                hard_limit_us = n > 1 ? n * 1000 : 1000;
            } else if (token.is("wtime")) {
                white_time = clock_us(token_value(value));
            } else if (token.is("btime")) {
                black_time = clock_us(token_value(value));
            } else if (token.is("winc") || token.is("binc")) {
                // A negative increment is no increment.
                int32_t ms =
                    static_cast<int32_t>(std::clamp<int64_t>(token_value_32(value), 0, MAX_INCREMENT_MS));
                (token.is("winc") ? white_increment : black_increment) = ms * 1000;
            } else if (token.is("nodes")) {
                node_limit = static_cast<uint64_t>(std::max<int64_t>(token_value(value), 0));
            } else if (token.is("mate")) {
                // No mate is shorter than one move: a smaller number is no limit.
                mate_limit = std::max(token_value_32(value), 0);
            } else {
                // Fewer than no moves to go is read as no moves to go.
                moves_to_go = std::max<int64_t>(token_value(value), 0);
            }
        } else if (token.is("ponder")) {
            if (ponder_enabled) pondering = true;
        } else if (token.is("searchmoves")) {
            read_search_moves(p);
        } else if (token.is("infinite")) {
            search_infinite = true;
        }
    }

    soft_limit_us = stable_limit_us = easy_limit_us = TIME_INFINITE;
    int64_t time = t.board.white_to_move ? white_time : black_time;
    int64_t increment = t.board.white_to_move ? white_increment : black_increment;
    if (time == TIME_INFINITE) {
        analysis_mode = true;
        return;
    }
    analysis_mode = false;
    // The time the connection to the GUI takes is never ours to spend.
    time = std::max<int64_t>(time - int64_t{move_overhead_ms} * 1000, 0);
    int64_t maximum, budget;
    if (moves_to_go != 0) {
        int64_t t = std::min(moves_to_go, MOVES_TO_GO_CAP);
        maximum = time * t / (2 * t - 1) - std::min(time / 10, MAX_SAFETY_MARGIN_US);
        budget = increment + time / t;
    } else {
        time = rescale_clock(time);
        maximum = time / 2 - CLOCK_RESERVE_US;
        // The factor divides the budget; a value below 1 (before the first uci, or set so) counts as 1.
        budget = increment + maximum / std::max<int64_t>(blitz_time_factor, 1);
    }
    hard_limit_us = maximum;
    if (budget > maximum) budget = maximum;
    time_budget_us = soft_limit_us = budget;
    easy_limit_us = budget / 4;
    stable_limit_us = budget * 3 / 4;
}

void prepare_search_root(BoardThread &t, bool analysis) {
    t.white_move_count = t.black_move_count = t.null_move_count = 0;
    PlyState *const stack = t.board.state_stack;
    int n = static_cast<int>(t.board.state - stack);
    for (int i = 0; i <= n; ++i) t.board.key_history[i] = stack[i].key;
    t.board.key_history_top = n;
    if (analysis && n > 0) {
        // In analysis only positions that were already repeated in the game count as repetitions.
        for (int j = 0; j < n; ++j) {
            bool repeated = false;
            for (int i = j + 2; i < n && !repeated; i += 2)
                repeated = t.board.key_history[i] == t.board.key_history[j];
            if (!repeated) t.board.key_history[j] = 0;
        }
        for (int i = 1; i <= n; ++i) stack[i].move = 0;
    }
    if (n != SEARCH_ROOT_SLOT) stack[SEARCH_ROOT_SLOT] = stack[n];
    std::memset(static_cast<void *>(&stack[SEARCH_ROOT_SLOT + 1]), 0,
                sizeof(PlyState) * (SEARCH_RECORDS - SEARCH_ROOT_SLOT - 1));
    std::memset(static_cast<void *>(&stack[0]), 0, sizeof(PlyState));
    t.board.state = &stack[SEARCH_ROOT_SLOT];

    trans_next_age();
}

void start_search(RootThread &t) {
    new_game_pending = false;
    timer_resolution_begin();
    search_start_us = clock_origin_us = now_us();
    t.cpu_mark_us = process_cpu_time_us();
    t.root_score = 0;
    t.root_depth = 0;
    t.ponder_move = 0;
    t.best_move = 0;
    prepare_search_root(t, analysis_mode);
    t.previous_score = -MATE_SCORE;
    t.easy_move = false;

    apply_strength_limits();
    searching = true;
    start_helpers(t);
    if (node_limit != NODE_LIMIT_NONE) poll_before_node_limit(t);
    search_root(t);
    // However the main search ended, the helpers end with it, before anything is reported.
    stop_helpers();
    searching = false;
    t.last_search_depth = t.root_depth;

    while (t.board.state != &t.board.state_stack[SEARCH_ROOT_SLOT]) {
        uint32_t move = t.board.state->move;
        if (move != 0) {
            take_back_move(t, move);
        } else {
            // A null move: the side flips back and the parent's flags are restored.
            --t.board.key_history_top;
            t.board.white_to_move ^= 1;
            --t.board.state;
            t.board.state->flags = t.board.state->saved_flags;
        }
    }
    // With one line to find and no mate to prove, the move played is the deepest finished result of any
    // thread: a helper's iteration that went deeper than the main thread's replaces its move, score and
    // depth, and the final report and bestmove give that line.
    uint32_t move;
    int score, depth;
    if (t.line_count == 1 && mate_limit == 0 &&
        deepest_helper_result(t.completed_depth, t.root_depth, 2 * depth_limit, move, score, depth)) {
        t.best_move = move;
        t.root_score = score;
        t.root_depth = depth;
    }
    settle_best_move(t);

    // The final report is always exact.
    if (strength_limited)
        print_played_line(t);
    else if (t.line_count > 1)
        print_finished_lines(t);
    else
        print_pv_info(t, now_us() - search_start_us, -REPORT_WINDOW, t.root_score, REPORT_WINDOW);
    print_best_move(t);
    timer_resolution_end();
}

void stop_search() {
    if (searching) throw SearchAborted{};
}

} // namespace zephalin
