#include "shell/root.hpp"


#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"

namespace zephalin {

uint32_t root_moves[ROOT_MOVES_SIZE];
int root_move_count = 0;
uint32_t best_move = 0;
int root_score = 0;
int root_depth = 0;
int previous_score = -MATE_SCORE;
int last_search_depth = 1000;
bool easy_move_allowed = false;
bool easy_move = false;
bool score_dropped = false;
bool best_move_changed = false;

namespace {

constexpr int MAX_ROOT_DEPTH = 250;
constexpr int ASPIRATION_FROM_DEPTH = 14;
constexpr int ASPIRATION_DELTA = 8;
constexpr int SCORE_DROP_MARGIN = 25;
constexpr int EASY_MOVE_MARGIN = 50;
constexpr int EASY_MOVE_MIN_DEPTH = 18;
constexpr int EASY_MOVE_DEPTH_REDUCTION = 6;
constexpr int EASY_MOVE_SCORE_LIMIT = 24999;
// After the first iteration the best entry must lead the second by more than this (about 200 in score).
constexpr uint32_t EASY_MOVE_KEY_GAP = 0xC7FFFF;
constexpr int ZERO_WINDOW_SHALLOW_DEPTH = 7;
constexpr int64_t TALKATIVE_BUDGET_US = 500000;
constexpr int64_t CURRMOVE_AFTER_US = 4000000;
constexpr uint32_t HASH_MOVE_KEY = 0xFFFF0000u;
constexpr uint32_t CAPTURE_KEY_BASE = 0xFF0;
constexpr uint32_t SCORE_KEY_OFFSET = 0x80000000u;
// Pseudo-legal moves before the legality filter; far more than any position produces.
constexpr int GENERATED_MOVES_SIZE = 512;

// Piece values that order root captures, by piece code without its colour bit.
constexpr uint32_t ROOT_PIECE_VALUE[8] = {0, 1, 3, 0, 3, 3, 5, 9};

template <Colour Us> void make(uint32_t m) {
    if constexpr (Us == White)
        make_move_white(m);
    else
        make_move_black(m);
}

template <Colour Us> void unmake(uint32_t m) {
    if constexpr (Us == White)
        unmake_move_white(m);
    else
        unmake_move_black(m);
}

template <Colour Us> bool in_check() {
    if constexpr (Us == White)
        return (board.state->black_attacks & bit_of(board.white_king_square)) != 0;
    else
        return (board.state->white_attacks & bit_of(board.black_king_square)) != 0;
}

// After a move of Us: whether it gives check, and whether it left Us's king attacked.
template <Colour Us> bool move_gave_check() {
    return (Us == White ? board.state->white_checkers : board.state->black_checkers) != 0;
}
template <Colour Us> bool move_left_king_attacked() {
    return (Us == White ? board.state->black_checkers : board.state->white_checkers) != 0;
}

template <Colour Us> Move *generate(Move *list, bool check) {
    if (check) {
        if constexpr (Us == White)
            return gen_evasions_white(list, ALL_SQUARES);
        else
            return gen_evasions_black(list, ALL_SQUARES);
    }
    if constexpr (Us == White)
        return gen_quiet_white(gen_captures_white(list, board.piece_bb[BLACK_PIECES]));
    else
        return gen_quiet_black(gen_captures_black(list, board.piece_bb[WHITE_PIECES]));
}

template <typename KeyOf> void sort_root_moves(int count, KeyOf key_of) {
    for (int i = 1; i < count; ++i) {
        uint32_t entry = root_moves[i];
        int j = i;
        for (; j > 0 && key_of(root_moves[j - 1]) < key_of(entry); --j) root_moves[j] = root_moves[j - 1];
        root_moves[j] = entry;
    }
}

// Legal moves in generation order, then capture keys, the hash move on top, and the sort.
template <Colour Us> int build_root_moves(uint32_t hash_move, bool check) {
    Move generated[GENERATED_MOVES_SIZE];
    Move *end = generate<Us>(generated, check);
    int count = 0;
    for (Move *p = generated; p < end; ++p) {
        uint32_t m = *p & MOVE_MASK;
        make<Us>(m);
        evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
        bool legal = !move_left_king_attacked<Us>();
        unmake<Us>(m);
        if (legal && count < ROOT_MOVES_SIZE - 1) root_moves[count++] = m;
    }
    root_moves[count] = 0;

    for (int i = 0; i < count; ++i) {
        uint32_t m = root_moves[i];
        PieceCode captured = board.mailbox[move_to(m)];
        if (captured == EMPTY) continue; // en passant lands on an empty square and counts as quiet here
        PieceCode mover = board.mailbox[move_from(m)];
        uint32_t key =
            ((ROOT_PIECE_VALUE[captured & 7] + CAPTURE_KEY_BASE) << 20) - (ROOT_PIECE_VALUE[mover & 7] << 16);
        root_moves[i] = key | m;
    }
    for (int i = 0; i < count; ++i)
        if (root_moves[i] == hash_move) root_moves[i] |= HASH_MOVE_KEY;
    sort_root_moves(count, [](uint32_t e) { return e; });
    return count;
}

} // namespace

AspirationWindow aspiration_window(int score) {
    int alpha = score - ASPIRATION_DELTA, beta = score + ASPIRATION_DELTA;
    if (alpha < -MATE_BOUND) alpha = -MATE_SCORE;
    if (beta > MATE_BOUND) beta = MATE_SCORE;
    return {alpha, beta};
}


int prepare_root_moves(uint32_t hash_move) {
    evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    return board.white_to_move ? build_root_moves<White>(hash_move, in_check<White>())
                               : build_root_moves<Black>(hash_move, in_check<Black>());
}

void settle_best_move() {
    if (best_move == 0 && root_move_count > 0) best_move = root_moves[0] & MOVE_MASK;
}

} // namespace zephalin
