// Move-path enumeration over the engine's own generators, make and attack pass: counts the leaves of
// the legal move tree to a fixed depth.
#pragma once

#include <cstdint>

#include "board/types.hpp"

namespace zephalin {

// The pseudo-legal moves of the side to move: evasions onto every square when in check, otherwise
// captures of every enemy piece followed by the quiet moves. Needs the attack pass of the current
// record. list holds MOVE_LIST_SIZE words.
Move *gen_all_moves(BoardThread &t, Move *list);

// Makes a pseudo-legal move of the side to move and runs the attack pass; if the move leaves the
// mover's king attacked, takes it back and answers false.
bool make_legal_move(BoardThread &t, Move move);
// Takes back a move that make_legal_move made.
void unmake_legal_move(BoardThread &t, Move move);

// Leaves of the legal move tree of the given depth from the current position (1 for depth 0). Needs
// the attack pass of the current record.
uint64_t perft(BoardThread &t, int depth);

} // namespace zephalin
