// Start-up, the command loop and the command dispatcher.
#pragma once

#include "board/types.hpp"

namespace zephalin {

struct EvalThread;
struct RootThread;

// One input line: at most COMMAND_BUFFER_SIZE - 1 characters, up to and including the line feed. The
// longest game's moves list (six characters a move at most, with a promotion) fits with a FEN before it.
constexpr int COMMAND_BUFFER_SIZE = 131072;
static_assert(COMMAND_BUFFER_SIZE > MAX_GAME_PLY * 6 + 256);

extern const char *const ENGINE_VERSION;
extern const char *const BUILD_VARIANT;

// Set by new_game, cleared when a search starts; while set the position command clears the gain table.
extern bool new_game_pending;

[[noreturn]] void engine_main();
// The tables built at start-up, in their order (once per process; later calls do nothing). Tests call it
// before their first new_game or set-up.
void init_engine_tables(EvalThread &t);
void print_banner();
// Reads one line into a fresh buffer and dispatches it; end of input ends the process like quit.
void read_command(RootThread &t);
// Acts on one command line (without its line feed). The line may be cut by the handlers.
void dispatch_command(RootThread &t, char *line);
void print_uci_identity();
void new_game(RootThread &t);
// What a new game forgets of the searches before it, the position aside: the transposition table, the
// evaluation cache, the history, the gain table and the easy-move state. The Clear Hash button runs it.
void forget_searches(RootThread &t);
[[noreturn]] void quit_engine();

} // namespace zephalin
