// The UCI options and the setoption command.
#pragma once

#include <cstdint>

namespace zephalin {

struct RootThread;

// Move on Ponderhit before the first uci has set it; it acts as Never.
constexpr int PONDERHIT_UNSET = 0;
constexpr int PONDERHIT_NEVER = 1, PONDERHIT_SOMETIMES = 2, PONDERHIT_ALWAYS = 3;

constexpr int HASH_DEFAULT_MB = 128, HASH_MIN_MB = 4, HASH_MAX_MB = 16384;
constexpr int32_t BLITZ_FACTOR_DEFAULT = 22, BLITZ_FACTOR_MIN = 1, BLITZ_FACTOR_MAX = 50;
constexpr int32_t MULTI_PV_DEFAULT = 1, MULTI_PV_MIN = 1, MULTI_PV_MAX = 256;
constexpr int32_t MOVE_OVERHEAD_DEFAULT_MS = 0, MOVE_OVERHEAD_MIN_MS = 0, MOVE_OVERHEAD_MAX_MS = 5000;

extern bool ponder_enabled;
extern int move_on_ponderhit;
// A divisor of the time budget: kept within BLITZ_FACTOR_MIN..BLITZ_FACTOR_MAX at all times.
extern int32_t blitz_time_factor;
// The number of best root moves each iteration finds and reports: MultiPV, within its range.
extern int32_t multi_pv;
// Milliseconds kept back from the clock of the side to move and from a movetime, for the connection to
// the GUI: kept within MOVE_OVERHEAD_MIN_MS..MOVE_OVERHEAD_MAX_MS.
extern int32_t move_overhead_ms;
// UCI_Chess960: castling fields are read in the Shredder and X-FEN forms, and castlings are written and
// read as the king taking its own rook. Off after every uci.
extern bool uci_chess960;
// UCI_ShowWDL: every scored info line also gives the win, draw and loss chances. Off after every uci.
extern bool show_wdl;
// The processor count the system reported at the last uci; 0 before the first.
extern int32_t processor_count;

// The values that every uci command puts back (Hash excepted). Before the first uci Ponder is off, Move on
// Ponderhit is PONDERHIT_UNSET and the factor already has its default.
void reset_uci_options();
// A whole "setoption ..." line; malformed lines and unknown names change nothing.
void handle_setoption(RootThread &t, char *line);

} // namespace zephalin
