// zephalin-bench perft [--chess960] DEPTH [FEN]: the move-path count of each root move and in total, with
// the time. With --chess960 the FEN's castling field and the castlings are Chess960's (UCI_Chess960 on).
#include <cinttypes>
#include <cstdlib>
#include <string>

#include "board/movegen.hpp"
#include "board/perft.hpp"
#include "eval/attack_pass.hpp"
#include "platform/platform.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/report.hpp"
#include "shell/setup.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

int perft_command(int argc, char **argv) {
    RootThread &t = main_thread();
    if (argc >= 1 && std::string(argv[0]) == "--chess960") {
        uci_chess960 = true;
        --argc;
        ++argv;
    }
    if (argc < 1) {
        emit("usage: zephalin-bench perft [--chess960] DEPTH [FEN]\n");
        return 2;
    }
    const int depth = std::atoi(argv[0]);
    if (depth < 1) {
        emit("perft: DEPTH must be at least 1\n");
        return 2;
    }
    std::string fen;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) fen += ' ';
        fen += argv[i];
    }

    init_engine_tables(t);
    set_position_from_fen(t, fen.empty() ? START_FEN : fen.c_str());
    attack_pass(t);
    // Move lists are sized for playable positions; set-up has said what is wrong with any other.
    if (!board_ready) {
        emit("perft: the position cannot be searched\n");
        return 1;
    }

    const int64_t start_ms = wall_clock_ms();
    Move list[MOVE_LIST_SIZE];
    Move *const end = gen_all_moves(t, list);
    uint64_t total = 0;
    for (Move *m = list; m != end; ++m) {
        if (!make_legal_move(t, *m)) continue;
        const uint64_t nodes = perft(t, depth - 1);
        unmake_legal_move(t, *m);
        char text[MOVE_TEXT_SIZE];
        emit("%s: %" PRIu64 "\n", move_to_text(t, *m & MOVE_MASK, text), nodes);
        total += nodes;
    }
    const int64_t ms = wall_clock_ms() - start_ms;
    emit("time %" PRId64 " ms, %" PRIu64 " nps\n", ms,
         ms > 0 ? total * 1000 / static_cast<uint64_t>(ms) : total);
    emit("nodes %" PRIu64 "\n", total);
    return 0;
}

} // namespace zephalin
