#include "shell/root.hpp"

namespace zephalin {

uint32_t root_moves[ROOT_MOVES_SIZE];
int root_move_count = 0;
uint32_t best_move = 0;
int root_score = 0;
int root_depth = 0;
int previous_score = -30000;
int last_search_depth = 1000;
bool easy_move_allowed = false;
bool easy_move = false;
bool score_dropped = false;
bool best_move_changed = false;

namespace {

constexpr int SCORE_INFINITE = 30000;
constexpr int SCORE_MATE_BOUND = 25000;
constexpr int ASPIRATION_DELTA = 8;

} // namespace

AspirationWindow aspiration_window(int score) {
    int alpha = score - ASPIRATION_DELTA, beta = score + ASPIRATION_DELTA;
    if (alpha < -SCORE_MATE_BOUND) alpha = -SCORE_INFINITE;
    if (beta > SCORE_MATE_BOUND) beta = SCORE_INFINITE;
    return {alpha, beta};
}

} // namespace zephalin
