#include "shell/report.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/castling.hpp"
#include "board/make_move.hpp"
#include "board/see.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "search/trans.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/root.hpp"
#include "shell/threads.hpp"
#include "shell/wdl.hpp"

namespace zephalin {

namespace {

// A principal variation is read back for at most this many positions; one more key slot holds the root.
constexpr int PV_WALK_MAX_KEYS = 250;
constexpr int PV_WALK_KEY_SLOTS = 256;
// Six characters per move ("e7e8q ") for every position of the walk plus the first move, with room to spare.
constexpr int PV_TEXT_SIZE = 2048;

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

bool side_to_move_move_valid(BoardThread &t, uint32_t move) {
    return t.board.white_to_move ? move_valid_white(t, move) : move_valid_black(t, move);
}

const PvEntry *pv_table_find(uint64_t key) {
    const PvEntry *bucket = pv_bucket(key);
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
        if (bucket[i].key == key) return &bucket[i];
    return nullptr;
}

// The score, its bound word and, with UCI_ShowWDL, the chances "wdl W D L" after them. Without the
// chances an exact score is followed by the empty bound and its space, as it always has been.
constexpr int SCORE_FIELD_SIZE = SCORE_TEXT_SIZE + 48;
void score_with_bound(BoardThread &t, char *field, const char *score_words, const char *bound, int score) {
    if (!show_wdl) {
        std::snprintf(field, SCORE_FIELD_SIZE, "%s %s", score_words, bound);
        return;
    }
    // At the root the key list holds a key for each move played since the FEN.
    const WdlChances c = wdl_chances(score, t.board.fen_game_ply + t.board.key_history_top);
    std::snprintf(field, SCORE_FIELD_SIZE, "%s%s%s wdl %d %d %d", score_words, *bound ? " " : "", bound,
                  c.win, c.draw, c.loss);
}

// Appends the text of a move and a space.
char *append_move(BoardThread &t, char *out, uint32_t move) {
    char text[MOVE_TEXT_SIZE];
    move_to_text(t, move, text);
    size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    out[n] = ' ';
    return out + n + 1;
}

// Writes the principal variation that starts with first, and takes back the moves it played. The best
// move's line also names the ponder move.
void principal_variation_text(RootThread &t, char *text, uint32_t first, bool names_ponder_move) {
    char *out = append_move(t, text, first);
    if (first != 0) {
        uint64_t keys[PV_WALK_KEY_SLOTS];
        uint32_t played[PV_WALK_KEY_SLOTS];
        int key_count = 0, played_count = 0;
        keys[key_count++] = t.board.state->key;
        uint32_t move = first;
        for (;;) {
            play_move(t, move);
            played[played_count++] = move;
            if (played_count == 2 && names_ponder_move) t.ponder_move = move;
            evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
            uint64_t key = t.board.state->key;
            bool repeated = false;
            for (int i = 0; i < key_count; ++i) repeated |= keys[i] == key;
            if (repeated) break;
            keys[key_count++] = key;
            const PvEntry *entry = pv_table_find(key);
            if (entry == nullptr || entry->move == 0) break;
            uint32_t next = entry->move & MOVE_MASK;
            if (!side_to_move_move_valid(t, next)) break;
            if (key_count > PV_WALK_MAX_KEYS) break;
            out = append_move(t, out, next);
            move = next;
        }
        while (played_count > 0) take_back_move(t, played[--played_count]);
    }
    out[-1] = '\0';
}

} // namespace

// Every thread's nodes: the main thread's own and what the helpers have reported.
uint64_t node_count(BoardThread &t) {
    return t.white_move_count + t.black_move_count + t.null_move_count + helper_node_count();
}

const char *move_to_text(BoardThread &t, uint32_t move, char *buffer) {
    move &= MOVE_MASK;
    if (move == 0) {
        std::memcpy(buffer, "NULL", 5);
        return buffer;
    }
    int from = move_from(move), to = move_to(move);
    uint32_t kind = move_kind(move);
    // In Chess960 a castling is written as the king taking its own rook (on the first rank it moves on).
    if (uci_chess960 && kind == MOVE_KIND_CASTLE)
        to = t.board.castle_layout
                 .rook_from[castle_right_index(rank_of(from) == 0 ? White : Black, file_of(to) == 6)];
    buffer[0] = static_cast<char>('a' + file_of(from));
    buffer[1] = static_cast<char>('1' + rank_of(from));
    buffer[2] = static_cast<char>('a' + file_of(to));
    buffer[3] = static_cast<char>('1' + rank_of(to));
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

void print_pv_info(RootThread &t, int64_t elapsed_us, int alpha, int score, int beta) {
    print_line_info(t, elapsed_us, 0, t.best_move, t.root_depth, alpha, score, beta);
}

void print_line_info(RootThread &t, int64_t elapsed_us, int index, uint32_t move, int depth, int alpha,
                     int score, int beta, bool names_ponder_move) {
    uint64_t nodes = node_count(t);
    int seldepth = 0;
    for (int i = 1; i < STATE_STACK_SIZE && t.board.state_stack[i].key != 0; ++i) ++seldepth;
    int64_t ms = elapsed_us / 1000;
    int64_t nps = ms != 0 ? static_cast<int64_t>(nodes) / ms : 0;

    char pv[PV_TEXT_SIZE];
    principal_variation_text(t, pv, move, index <= 1 || names_ponder_move);

    // The load stands before the moves: a GUI reads everything after "pv" as moves.
    char load_field[32] = "";
    if (t.cpuload_pending && elapsed_us > 200000) {
        unsigned load = load_per_mille(process_cpu_time_us() - t.cpu_mark_us, elapsed_us);
        std::snprintf(load_field, sizeof load_field, " cpuload %u", load);
        t.cpuload_pending = false;
    }
    char line_number[32] = "";
    if (index > 0) std::snprintf(line_number, sizeof line_number, " multipv %d", index);
    char score_buffer[SCORE_TEXT_SIZE];
    char score_field[SCORE_FIELD_SIZE];
    score_with_bound(t, score_field, score_text(score, score_buffer), bound_text(alpha, score, beta), score);
    emit("info depth %d seldepth %d%s score %s time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 "%s pv %s\n",
         depth / 2, seldepth, line_number, score_field, static_cast<uint64_t>(ms), nodes,
         static_cast<uint64_t>(nps * 1000), load_field, pv);
}

void print_best_move(RootThread &t) {
    char best[MOVE_TEXT_SIZE], ponder[MOVE_TEXT_SIZE];
    if (t.best_move == 0) {
        emit("bestmove NULL\n");
        return;
    }
    play_move(t, t.best_move);
    // The evaluation fills the new position's attack sets, which the legality test reads. The ponder
    // move may come from an earlier line of another best move: a GUI gets it only when it can be played
    // after this one.
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    const uint32_t ponder_after_best = move_is_legal(t, t.ponder_move) ? t.ponder_move : 0;
    take_back_move(t, t.best_move);
    emit("bestmove %s ponder %s\n", move_to_text(t, t.best_move, best),
         move_to_text(t, ponder_after_best, ponder));
}

void report_time(RootThread &t, int64_t elapsed_us) {
    uint64_t ms = static_cast<uint64_t>(elapsed_us / 1000);
    uint64_t nodes = node_count(t);
    uint64_t nps = ms != 0 ? nodes / ms * 1000 : 0;
    int64_t cpu_now = process_cpu_time_us();
    unsigned load = load_per_mille(cpu_now - t.cpu_mark_us, elapsed_us - t.last_time_report_us);
    emit("info time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " cpuload %u\n", ms, nodes, nps, load);
    t.cpu_mark_us = cpu_now;
    t.last_time_report_us = elapsed_us;
}

int64_t process_cpu_time_us() { return platform_cpu_time_us(); }

} // namespace zephalin
