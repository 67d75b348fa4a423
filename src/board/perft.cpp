/*
 * Counts legal moves by making each pseudo-legal one, running the attack pass and dropping it if
 * the mover's king is then attacked, then recursing for the other colour. That same attack pass
 * fills the checkers from which the next level chooses between evasions and the full set of moves.
 */
#include "board/perft.hpp"

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "eval/attack_pass.hpp"

namespace zephalin {

namespace {

template <Colour Us> Move *gen_all(BoardThread &t, Move *list) {
    const PlyState &s = *t.board.state;
    const uint64_t checkers = Us == White ? s.black_checkers : s.white_checkers;
    if (checkers) return gen_evasions<Us>(t, list, ALL_SQUARES);
    list = gen_captures<Us>(t, list, t.board.piece_bb[Side<Us>::enemy_all]);
    return gen_quiet<Us>(t, list);
}

template <Colour Us> bool make_legal(BoardThread &t, Move move) {
    make_move<Us>(t, move & MOVE_MASK);
    attack_pass(t);
    const uint64_t attackers = Us == White ? t.board.state->black_checkers : t.board.state->white_checkers;
    if (attackers) {
        // A rejected move is already taken back here, so callers unmake only after true.
        unmake_move<Us>(t, move & MOVE_MASK);
        return false;
    }
    return true;
}

template <Colour Us> uint64_t perft_side(BoardThread &t, int depth) {
    if (depth == 0) return 1;
    Move list[MOVE_LIST_SIZE];
    Move *const end = gen_all<Us>(t, list);
    uint64_t nodes = 0;
    for (Move *m = list; m != end; ++m) {
        if (!make_legal<Us>(t, *m)) continue;
        // At depth 1 a legal move is itself a leaf, so no replies are generated; the standard
        // starting position gives 20 at depth 1 and 400 at depth 2.
        nodes += depth == 1 ? 1 : perft_side<Side<Us>::them>(t, depth - 1);
        unmake_move<Us>(t, *m & MOVE_MASK);
    }
    return nodes;
}

} // namespace

Move *gen_all_moves(BoardThread &t, Move *list) {
    return t.board.white_to_move ? gen_all<White>(t, list) : gen_all<Black>(t, list);
}

bool make_legal_move(BoardThread &t, Move move) {
    return t.board.white_to_move ? make_legal<White>(t, move) : make_legal<Black>(t, move);
}

void unmake_legal_move(BoardThread &t, Move move) {
    // The side to move now is the opponent of the side that made the move.
    t.board.white_to_move ? unmake_move<Black>(t, move & MOVE_MASK) : unmake_move<White>(t, move & MOVE_MASK);
}

uint64_t perft(BoardThread &t, int depth) {
    return t.board.white_to_move ? perft_side<White>(t, depth) : perft_side<Black>(t, depth);
}

} // namespace zephalin
