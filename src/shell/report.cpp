#include "shell/report.hpp"

#include <cstdio>
#include <cstring>

#include "board/types.hpp"
#include "platform/platform.hpp"

namespace zephalin {

uint32_t ponder_move = 0;
bool cpuload_pending = false;
int64_t cpu_mark_us = 0;
int64_t last_time_report_us = 0;

namespace {

constexpr int MATE_REPORT_BOUND = 28976;
constexpr int SCORE_MATE = 30000;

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
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate %d", (SCORE_MATE + 1 - score) / 2);
    else if (score < -MATE_REPORT_BOUND)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate %d", (-SCORE_MATE - score) / 2);
    else
        std::snprintf(buffer, SCORE_TEXT_SIZE, "cp %d", score);
    return buffer;
}

const char *bound_text(int alpha, int score, int beta) {
    if (score <= alpha) return "upperbound";
    if (score < beta) return "";
    return "lowerbound";
}

int64_t process_cpu_time_us() { return platform_cpu_time_us(); }

} // namespace zephalin
