#include "shell/report.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/make_move.hpp"
#include "board/types.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "shell/options.hpp"

namespace zephalin {

uint32_t ponder_move = 0;
bool cpuload_pending = false;
int64_t cpu_mark_us = 0;
int64_t last_time_report_us = 0;

namespace {

// Scores beyond it are reported as moves to mate.
constexpr int MATE_REPORT_BOUND = 28976;

uint64_t node_count() { return white_move_count + black_move_count + null_move_count; }

// Processor load per mille of the whole machine. Before the first uci the processor count is still 0;
// the count the system reports stands in for it then, so that the figure stays meaningful.
unsigned load_per_mille(int64_t cpu_us, int64_t wall_us) {
    int processors = processor_count > 0 ? processor_count : platform_processor_count();
    if (processors < 1) processors = 1;
    if (wall_us <= 0 || cpu_us <= 0) return 0;
    double load = static_cast<double>(cpu_us) /
                  (static_cast<double>(processors) * static_cast<double>(wall_us)) * 1000.0;
    if (load >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned>(load);
}

} // namespace

const char *move_to_text(uint32_t move, char *buffer) {
    move &= MOVE_MASK;
    if (move == 0) {
        std::memcpy(buffer, "NULL", 5);
        return buffer;
    }
    int from = move_from(move), to = move_to(move);
    buffer[0] = static_cast<char>('a' + file_of(from));
    buffer[1] = static_cast<char>('1' + rank_of(from));
    buffer[2] = static_cast<char>('a' + file_of(to));
    buffer[3] = static_cast<char>('1' + rank_of(to));
    uint32_t kind = move_kind(move);
    int length = 4;
    if (kind >= MOVE_KIND_PROMO_KNIGHT) buffer[length++] = "0123nbrq"[kind];
    buffer[length] = '\0';
    return buffer;
}

const char *score_text(int score, char *buffer) {
    if (score > MATE_REPORT_BOUND)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate %d", (MATE_SCORE + 1 - score) / 2);
    else if (score < -MATE_REPORT_BOUND)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate %d", (-MATE_SCORE - score) / 2);
    else
        std::snprintf(buffer, SCORE_TEXT_SIZE, "cp %d", score);
    return buffer;
}

const char *bound_text(int alpha, int score, int beta) {
    if (score <= alpha) return "upperbound";
    if (score < beta) return "";
    return "lowerbound";
}

void report_time(int64_t elapsed_us) {
    uint64_t ms = static_cast<uint64_t>(elapsed_us / 1000);
    uint64_t nodes = node_count();
    uint64_t nps = ms != 0 ? nodes / ms * 1000 : 0;
    int64_t cpu_now = process_cpu_time_us();
    unsigned load = load_per_mille(cpu_now - cpu_mark_us, elapsed_us - last_time_report_us);
    emit("info time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " cpuload %u\n", ms, nodes, nps, load);
    cpu_mark_us = cpu_now;
    last_time_report_us = elapsed_us;
}

int64_t process_cpu_time_us() { return platform_cpu_time_us(); }

} // namespace zephalin
