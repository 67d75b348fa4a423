#include "shell/supervise.hpp"

#include <algorithm>
#include <cstdint>

#include "board/make_move.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/strength.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

namespace {

constexpr int64_t TIME_REPORT_INTERVAL_US = 1000000;
// The iteration from which the soft, easy and stable limits may end a search.
constexpr int FIRST_SOFT_STOP_ITERATION = 8;
// After ponderhit with "Never" the limits count from the hit, as if this much had already passed.
constexpr int64_t PONDERHIT_GRACE_US = 10000;

// A helper under a node limit reports its nodes every this many White moves, some 150 nodes.
constexpr uint64_t HELPER_REPORT_MOVES = 64;

// The White make polls when its count reaches a multiple of POLL_INTERVAL_MOVES. To be polled after fewer
// White moves, the count is moved on to that point and the same number is taken off the Black count
// (modulo 2^64): their sum, this thread's node count in every report and limit, stays exact, and nothing
// reads the two apart.
void poll_again_after(BoardThread &t, uint64_t white_moves) {
    const uint64_t to_next_poll = POLL_INTERVAL_MOVES - t.white_move_count % POLL_INTERVAL_MOVES;
    if (white_moves >= to_next_poll) return;
    t.white_move_count += to_next_poll - white_moves;
    t.black_move_count -= to_next_poll - white_moves;
}

// The iteration just finished scored a mate for the side to move in at most mate_limit moves: a mate in
// m moves scores MATE_SCORE - (2m - 1).
bool mate_within_limit(RootThread &t) {
    return t.root_score > MATE_BOUND && t.root_score >= MATE_SCORE - (2 * int64_t{mate_limit} - 1);
}

// A limited strength has spent its nodes, but a ponder search answers only after ponderhit, and go infinite
// only after stop: until then the search waits without searching, its helpers stopped, reading commands.
void wait_for_ponderhit_or_stop(RootThread &t) {
    stop_helpers();
    while (pondering || search_infinite) read_command(t);
}

// When a limited level that has spent its own budget answers, counted from the clock origin: under a clock
// at the stable limit, the time at which a full-strength search whose best move holds stops (three quarters
// of the move's budget); under a movetime at its end; otherwise at once (TIME_INFINITE: no wait).
int64_t paced_answer_time() {
    if (!strength_budget_limits) return TIME_INFINITE;
    return analysis_mode ? hard_limit_us : stable_limit_us;
}

// A person across the board expects a reply in about a player's time: the level waits, neither searching
// nor using a processor, until its answer time, reading commands as they come (stop, ponderhit, quit and
// the end of input answer or end at once).
void wait_for_paced_answer(RootThread &t) {
    const int64_t answer_at = paced_answer_time();
    if (answer_at == TIME_INFINITE) return;
    stop_helpers();
    for (;;) {
        const int64_t left_us = answer_at - (now_us() - clock_origin_us);
        if (left_us <= 0) return;
        if (wait_for_input(static_cast<int>(std::min<int64_t>((left_us + 999) / 1000, INT32_MAX))))
            read_command(t);
    }
}

} // namespace

void poll_search(RootThread &t, int iteration) {
    // A helper reads neither the clock nor the input: it only reports and learns whether to stop.
    if (t.helper) {
        helper_poll(t);
        if (node_limit != NODE_LIMIT_NONE) poll_before_node_limit(t);
        return;
    }
    if (!searching) return;
    // Until the root has a move to answer with (the root list is being built), nothing ends the search: a
    // node limit brings the polls forward, and a stop there would answer with no move at all.
    if (!root_has_answer(t)) {
        if (node_limit != NODE_LIMIT_NONE) poll_before_node_limit(t);
        return;
    }
    const int64_t now = now_us();
    const int64_t limit_time = pondering ? 0 : now - clock_origin_us;
    const int64_t search_time = now - search_start_us;

    if (iteration == depth_limit) stop_search();
    if (iteration > 0 && mate_limit > 0 && mate_within_limit(t)) stop_search();
    if (search_time - t.last_time_report_us > TIME_REPORT_INTERVAL_US) report_time(t, search_time);
    if (limit_time > hard_limit_us) stop_search();
    if (node_limit != NODE_LIMIT_NONE) {
        if (node_count(t) >= node_limit) {
            if (strength_limited && (pondering || search_infinite))
                wait_for_ponderhit_or_stop(t);
            else if (strength_limited)
                wait_for_paced_answer(t);
            stop_search();
        }
        poll_before_node_limit(t);
    }
    if (iteration < 0 || iteration >= FIRST_SOFT_STOP_ITERATION) {
        if (limit_time >= soft_limit_us && !t.score_dropped) stop_search();
        if (t.easy_move && limit_time >= easy_limit_us) stop_search();
        if (limit_time >= stable_limit_us && !t.best_move_changed && !t.score_dropped) stop_search();
    }
    // Commands that stop the search do not return here; at end of input the reader ends the process.
    while (input_waiting()) read_command(t);
}

// The main thread counts the helpers' nodes too, so a helper reports them often. A White move comes with
// two nodes or so, up to several where one side has few moves, and each helper searches about as many as
// the main thread: waiting a sixteenth of the nodes still allowed, shared over the threads, in White moves
// leaves most of them for the next poll, down to a poll at every White move.
void poll_before_node_limit(RootThread &t) {
    if (t.helper) {
        poll_again_after(t, HELPER_REPORT_MOVES);
        return;
    }
    const uint64_t nodes = node_count(t);
    const uint64_t left = nodes < node_limit ? node_limit - nodes : 0;
    const uint64_t threads = 1 + static_cast<uint64_t>(helpers_started());
    poll_again_after(t, std::max<uint64_t>(left / (16 * threads), 1));
}

bool input_waiting() { return input_pending(); }

void ponder_hit(RootThread &t) {
    pondering = false;
    switch (move_on_ponderhit) {
    case PONDERHIT_ALWAYS:
        stop_search();
        break;
    case PONDERHIT_SOMETIMES:
        if (t.easy_move) stop_search();
        break;
    default: // Never, or PONDERHIT_UNSET before the first uci
        clock_origin_us = now_us() - PONDERHIT_GRACE_US;
        break;
    }
}

} // namespace zephalin
