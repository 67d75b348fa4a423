/*
 * Walks the legal move tree by generating pseudo-legal moves, making each one and keeping it only
 * if the mover's king is not attacked afterwards. Generation and the legality test both read the
 * current state record, so the attack pass that follows a make serves twice: it judges that move
 * and prepares the reply's generation. The recursion alternates colour at compile time, while the
 * outer functions pick the first colour from the board.
 */
#include "board/perft.hpp"

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "eval/attack_pass.hpp"

namespace zephalin {

namespace {

template <Colour Us> Move *gen_all(Move *list) {
    const PlyState &s = *board.state;
    const uint64_t checkers = Us == White ? s.black_checkers : s.white_checkers;
    if (checkers) return gen_evasions<Us>(list, ALL_SQUARES);
    list = gen_captures<Us>(list, board.piece_bb[Side<Us>::enemy_all]);
    return gen_quiet<Us>(list);
}

template <Colour Us> bool make_legal(Move move) {
    make_move<Us>(move & MOVE_MASK);
    attack_pass();
    // The same field tells gen_all that Us is in check.
    const uint64_t attackers = Us == White ? board.state->black_checkers : board.state->white_checkers;
    if (attackers) {
        unmake_move<Us>(move & MOVE_MASK);
        return false;
    }
    return true;
}

template <Colour Us> uint64_t perft_side(int depth) {
    if (depth == 0) return 1;
    Move list[MOVE_LIST_SIZE];
    Move *const end = gen_all<Us>(list);
    uint64_t nodes = 0;
    for (Move *m = list; m != end; ++m) {
        // A rejected move is already taken back, so it must not reach the unmake below.
        if (!make_legal<Us>(*m)) continue;
        nodes += depth == 1 ? 1 : perft_side<Side<Us>::them>(depth - 1);
        unmake_move<Us>(*m & MOVE_MASK);
    }
    return nodes;
}

} // namespace

Move *gen_all_moves(Move *list) { return board.white_to_move ? gen_all<White>(list) : gen_all<Black>(list); }

bool make_legal_move(Move move) {
    return board.white_to_move ? make_legal<White>(move) : make_legal<Black>(move);
}

void unmake_legal_move(Move move) {
    // The side to move now is the opponent of the side that made the move.
    board.white_to_move ? unmake_move<Black>(move & MOVE_MASK) : unmake_move<White>(move & MOVE_MASK);
}

uint64_t perft(int depth) {
    return board.white_to_move ? perft_side<White>(depth) : perft_side<Black>(depth);
}

} // namespace zephalin
