// Win, draw and loss chances of a score, from a model fitted to the engine's own games (tools/wdl).
#pragma once

namespace zephalin {

// Per mille, from the side to move's view; the three add up to 1000.
struct WdlChances {
    int win, draw, loss;
};

// The chances of a search score (centipawns or a mate score) at this ply of the game (0 at the start).
WdlChances wdl_chances(int score, int game_ply);

} // namespace zephalin
