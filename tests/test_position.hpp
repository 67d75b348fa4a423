// Test-only position loader and the from-scratch recomputation of the board's derived fields.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.hpp"
#include "shell/position.hpp" // START_FEN

namespace zephalin::testing {

// Everything make and unmake carry incrementally, as computed from the mailbox alone.
struct Derived {
    uint64_t piece_bb[16];
    uint64_t occupied, occupied_file, occupied_diag_h1a8, occupied_diag_a1h8;
    uint8_t white_king_square, black_king_square;
    uint64_t key, pawn_key;
    uint32_t material; // without the irregular bit
    int32_t pst;
};

// From the mailbox, the side to move and the current record's castling and en-passant fields.
Derived derive_from_mailbox();

// Sets the board up from a FEN into record 0 (mailbox, side, castling, en passant, half-move count),
// derives the rest, and runs the attack pass. The en-passant square is kept only
// when a pawn of the side to move can take on it, as make leaves it.
void load_fen(const std::string &fen);

// The position as FEN (board, side, castling, en passant), for messages and the mirror tests.
std::string board_fen();

// The colour-flipped mirror of a FEN: ranks reversed, colours swapped, side to move swapped; the
// half-move count and move number kept.
std::string mirror_fen(const std::string &fen);

} // namespace zephalin::testing
