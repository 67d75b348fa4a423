#include "shell/supervise.hpp"

#include <cstdint>

#include "platform/platform.hpp"
#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

namespace {

constexpr int64_t TIME_REPORT_INTERVAL_US = 1000000;
// The iteration from which the soft, easy and stable limits may end a search.
constexpr int FIRST_SOFT_STOP_ITERATION = 8;
// After ponderhit with "Never" the limits count from the hit, as if this much had already passed.
constexpr int64_t PONDERHIT_GRACE_US = 10000;

} // namespace

void poll_search(int iteration) {
    // A helper reads neither the clock nor the input: it only reports and learns whether to stop.
    if (root_thread().helper) {
        helper_poll();
        return;
    }
    if (!searching) return;
    const int64_t now = now_us();
    const int64_t limit_time = pondering ? 0 : now - clock_origin_us;
    const int64_t search_time = now - search_start_us;

    if (iteration == depth_limit) stop_search();
    if (search_time - last_time_report_us > TIME_REPORT_INTERVAL_US) report_time(search_time);
    if (limit_time > hard_limit_us) stop_search();
    if (iteration < 0 || iteration >= FIRST_SOFT_STOP_ITERATION) {
        if (limit_time >= soft_limit_us && !score_dropped) stop_search();
        if (easy_move && limit_time >= easy_limit_us) stop_search();
        if (limit_time >= stable_limit_us && !best_move_changed && !score_dropped) stop_search();
    }
    // Commands that stop the search do not return here; at end of input the reader ends the process.
    while (input_waiting()) read_command();
}

bool input_waiting() { return input_pending(); }

void ponder_hit() {
    pondering = false;
    switch (move_on_ponderhit) {
    case PONDERHIT_ALWAYS:
        stop_search();
        break;
    case PONDERHIT_SOMETIMES:
        if (easy_move) stop_search();
        break;
    default: // Never, or PONDERHIT_UNSET before the first uci
        clock_origin_us = now_us() - PONDERHIT_GRACE_US;
        break;
    }
}

} // namespace zephalin
