// The root search: the ordered list of legal root moves, the easy move and iterative deepening.
#pragma once

#include <cstdint>

namespace zephalin {

// 218 legal moves is the most any chess position has; one more entry holds the terminating 0.
constexpr int ROOT_MOVES_SIZE = 256;

// Low 15 bits: the move; high 16 bits: its ordering key.
extern uint32_t root_moves[ROOT_MOVES_SIZE];
// The number of legal root moves once the list is built, 0 before.
extern int root_move_count;
extern uint32_t best_move;
extern int root_score;
extern int root_depth;
extern int previous_score;
extern int last_search_depth;
extern bool easy_move_allowed;
extern bool easy_move;
extern bool score_dropped;
extern bool best_move_changed;

void iterate_white();
void iterate_black();
int root_search_white(int alpha, int beta, int depth);
int root_search_black(int alpha, int beta, int depth);

// Fills root_moves with the legal moves of the side to move in its search order (the hash move after the
// captures), the attack sets of the position filled first; returns their number.
int prepare_root_moves(uint32_t hash_move);

// The aspiration window around the previous iteration's score.
struct AspirationWindow {
    int alpha, beta;
};
AspirationWindow aspiration_window(int score);

// A search stopped before any root move was scored still answers with a legal move: the first one.
void settle_best_move();

} // namespace zephalin
