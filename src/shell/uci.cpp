#include "shell/uci.hpp"

#include <cstdlib>
#include <cstring>

#include "board/attacks.hpp"
#include "board/make_move.hpp"
#include "board/ordering.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "eval/kpk.hpp"
#include "eval/material.hpp"
#include "eval/pawns.hpp"
#include "eval/tables.hpp"
#include "platform/platform.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/root.hpp"
#include "shell/setup.hpp"
#include "shell/strength.hpp"
#include "shell/supervise.hpp"
#include "shell/threads.hpp"

namespace zephalin {

#ifndef ZEPHALIN_VERSION
#define ZEPHALIN_VERSION "1.0"
#endif
const char *const ENGINE_VERSION = ZEPHALIN_VERSION;
#if defined(__x86_64__) || defined(_M_X64)
const char *const BUILD_VARIANT = "x64";
#elif defined(__SSE2__)
const char *const BUILD_VARIANT = "w32";
#else
const char *const BUILD_VARIANT = "w32 no SSE2";
#endif

bool new_game_pending = false;

namespace {

// The build writes the date of its source, "Mmm dd yyyy hh:mm:ss" in UTC, into a header of its own, so
// that two builds of one commit print the same. A compile without it (the fuzzer's) shows the time of
// the compile, its day padded to two digits as the build's is.
#if __has_include("zephalin_build_date.hpp")
#include "zephalin_build_date.hpp"
void print_build_date() { emit("%s\n", ZEPHALIN_BUILD_DATE); }
#else
void print_build_date() {
    char date[] = __DATE__;
    if (date[4] == ' ') date[4] = '0';
    emit("%s %s\n", date, __TIME__);
}
#endif

// The engine's table allocator. A calloc this large comes straight from the system, zeroed and not yet
// touched, so the large-page hint still applies: the table is probed at random, and with small pages
// most probes would miss the address-translation cache as well.
// The pages are then written once, so that the system hands them over now, while the engine is being
// set up (the GUI waits for uciok or readyok), and not one by one inside the first search, which would
// pay for them out of its clock. The bytes written are zero, as they already were.
void *calloc_large_pages(std::size_t count, std::size_t size) {
    void *table = trans_calloc(count, size);
    if (table == nullptr) return nullptr;
    const std::size_t bytes = count * size;
    prefer_large_pages(table, bytes);
    constexpr std::size_t SMALL_PAGE = 4096; // the smallest page size of the systems served
    volatile char *byte = static_cast<char *>(table);
    for (std::size_t at = 0; at < bytes; at += SMALL_PAGE) byte[at] = 0;
    return table;
}

} // namespace

void print_banner() {
    emit("Zephalin %s %s\n", ENGINE_VERSION, BUILD_VARIANT);
    print_build_date();
    emit("A UCI chess engine with a rotated-bitboard board and a hand-written evaluation\n");
    emit("Copyright (C) 2026 the Zephalin developers; free software under the GNU GPL 3 or later, with NO "
         "WARRANTY\n");
    emit("\n");
}

void print_uci_identity() {
    processor_count = platform_processor_count();
    reset_uci_options();
    emit("id name Zephalin %s %s\n", ENGINE_VERSION, BUILD_VARIANT);
    emit("id author The Zephalin developers\n");
    emit("id credits board, moves and perft: the board team\n");
    emit("id credits evaluation and its tables: the evaluation team\n");
    emit("id credits search and transposition table: the search team\n");
    emit("id credits command loop, time control and testing: the shell team\n");
    emit("option name Hash type spin default 128 min 4 max 16384\n");
    emit("option name Ponder type check default false\n");
    emit("option name Move on Ponderhit type combo var Never var Sometimes var Always default Sometimes\n");
    emit("option name Blitz Time Factor type spin default 22 min 1 max 50\n");
    emit("option name Threads type spin default %d min 1 max %d\n", THREADS_DEFAULT, THREADS_MAX);
    emit("option name MultiPV type spin default %d min %d max %d\n", MULTI_PV_DEFAULT, MULTI_PV_MIN,
         MULTI_PV_MAX);
    emit("option name Move Overhead type spin default %d min %d max %d\n", MOVE_OVERHEAD_DEFAULT_MS,
         MOVE_OVERHEAD_MIN_MS, MOVE_OVERHEAD_MAX_MS);
    emit("option name Clear Hash type button\n");
    emit("option name UCI_Chess960 type check default false\n");
    emit("option name UCI_LimitStrength type check default false\n");
    emit("option name UCI_Elo type spin default %d min %d max %d\n", UCI_ELO_DEFAULT, UCI_ELO_MIN,
         UCI_ELO_MAX);
    emit("option name UCI_ShowWDL type check default false\n");
    emit("option name Skill Level type spin default %d min %d max %d\n", SKILL_LEVEL_DEFAULT, SKILL_LEVEL_MIN,
         SKILL_LEVEL_MAX);
    emit("option name Debug Log File type string default <empty>\n");
    emit("uciok\n");
}

void new_game(RootThread &t) {
    std::memset(t.board.mailbox, 0, sizeof t.board.mailbox);
    std::memset(t.board.state_stack, 0, 256 * sizeof(PlyState));
    t.board.state = &t.board.state_stack[0];
    t.board.white_to_move = 1;

    static const PieceCode back_rank[8] = {W_ROOK, W_KNIGHT,       W_DARK_BISHOP, W_QUEEN,
                                           W_KING, W_LIGHT_BISHOP, W_KNIGHT,      W_ROOK};
    for (int file = 0; file < 8; ++file) {
        t.board.mailbox[make_square(file, 0)] = back_rank[file];
        t.board.mailbox[make_square(file, 1)] = W_PAWN;
        t.board.mailbox[make_square(file, 6)] = B_PAWN;
        // The bishops swap kinds on the eighth rank: c8 is light, f8 dark.
        PieceCode black = back_rank[file] + BLACK_OFFSET;
        if (black == B_DARK_BISHOP)
            black = B_LIGHT_BISHOP;
        else if (black == B_LIGHT_BISHOP)
            black = B_DARK_BISHOP;
        t.board.mailbox[make_square(file, 7)] = black;
    }
    t.board.state->castling = CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN;
    t.board.state->ep_square = 0;
    t.board.state->reversible = 0;

    new_game_pending = true;
    t.board.key_history_top = 0;
    setup_board(t);
    forget_searches(t);
    seed_strength_chance();
}

void forget_searches(RootThread &t) {
    t.last_search_depth = 1000; // so that the next search plays no easy move
    t.easy_move_allowed = false;
    trans_clear();
    clear_eval_cache(t);
    forget_helper_caches();
    reset_history(t);
    std::memset(t.gain_table, 0, sizeof t.gain_table);
}

// A search's helpers are stopped first, so that no thread is still searching while the process ends.
void quit_engine() {
    stop_helpers();
    std::exit(0);
}

void dispatch_command(RootThread &t, char *line) {
    if (!std::strcmp(line, "ponderhit")) ponder_hit(t);
    if (!std::strcmp(line, "quit")) quit_engine();
    if (!std::strcmp(line, "stop")) stop_search();
    if (!std::strcmp(line, "isready")) emit("readyok\n");
    if (!std::strcmp(line, "ucinewgame")) {
        stop_search(); // during a search this leaves it, and the reset waits for the next ucinewgame
        new_game(t);
    }
    // While a search runs, every other command is read and dropped.
    if (searching) return;
    if (!std::strncmp(line, "setoption", 9)) {
        stop_search();
        handle_setoption(t, line);
    }
    if (!std::strncmp(line, "go", 2)) {
        parse_go(t, line);
        // A position that failed its checks is not searched, but the GUI still gets its answer.
        if (board_ready)
            start_search(t);
        else
            emit("bestmove NULL\n");
    }
    // The position text starts at the tenth character; "position" alone has none.
    if (!std::strncmp(line, "position", 8)) handle_position(t, line[8] ? line + 9 : line + 8);
    if (!std::strcmp(line, "uci")) print_uci_identity();
}

void read_command(RootThread &t) {
    char line[COMMAND_BUFFER_SIZE];
    if (!read_input_line(line, sizeof line)) quit_engine();
    // The line feed is removed, and a carriage return before it (Windows GUIs end lines with CR LF), so
    // that "isready\r\n" is isready. A last line without a line feed keeps all its other characters.
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    debug_log_input(line);
    dispatch_command(t, line);
}

void init_engine_tables(EvalThread &t) {
    static bool done = false;
    if (done) return;
    done = true;
    trans_allocator = calloc_large_pages;
    // A search made of White moves reaches the supervisor through the board's poll.
    // Every record a search hands the board is its thread's whole record.
    move_poll = [](BoardThread &t, int iteration) { poll_search(static_cast<RootThread &>(t), iteration); };
    init_pawn_hash(t);
    trans_physical_memory = platform_physical_memory_bytes();
    trans_resize(HASH_DEFAULT_MB);
    reset_history(t);
    init_capture_order();
    init_attack_tables();
    init_shelter_table();
    init_material_table();
    init_piece_square_table();
    init_kpk_tables();
    init_unstoppable_pawn_sets();
}

void engine_main() {
    RootThread &t = main_thread();
    print_banner();
    init_engine_tables(t);
    new_game(t);
    for (;;) read_command(t);
}

} // namespace zephalin
