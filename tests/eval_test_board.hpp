// A small board filler for the evaluation tests: writes the mailbox from the piece field of a FEN and
// derives the piece bitboards, the occupancy and the king squares, nothing else.
#pragma once

#include <cstring>

#include "board/types.hpp"

namespace zephalin::test {

// Turns a piece-placement string into a board in one pass, each letter passing through the piece
// lookup with its square. The square matters only for bishops, whose code depends on whether they
// stand on dark or light squares.
inline PieceCode piece_from_char(char c, int sq) {
    bool dark = (DARK_SQUARES >> sq) & 1;
    switch (c) {
    case 'P':
        return W_PAWN;
    case 'N':
        return W_KNIGHT;
    case 'K':
        return W_KING;
    case 'B':
        return dark ? W_DARK_BISHOP : W_LIGHT_BISHOP;
    case 'R':
        return W_ROOK;
    case 'Q':
        return W_QUEEN;
    case 'p':
        return B_PAWN;
    case 'n':
        return B_KNIGHT;
    case 'k':
        return B_KING;
    case 'b':
        return dark ? B_DARK_BISHOP : B_LIGHT_BISHOP;
    case 'r':
        return B_ROOK;
    case 'q':
        return B_QUEEN;
    default:
        return EMPTY;
    }
}

inline void fill_board(const char *placement) {
    // The loop only adds pieces and ORs bits, so leftovers from an earlier position must go first.
    std::memset(board.mailbox, 0, sizeof board.mailbox);
    std::memset(board.piece_bb, 0, sizeof board.piece_bb);
    int file = 0, rank = 7;
    for (const char *p = placement; *p && *p != ' '; ++p) {
        if (*p == '/') {
            --rank;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            // A digit skips empty squares: in "4k3" the 4 moves file from 0 to 4, putting the king
            // on the e-file.
            file += *p - '0';
        } else {
            int sq = make_square(file++, rank);
            PieceCode c = piece_from_char(*p, sq);
            board.mailbox[sq] = c;
            board.piece_bb[c] |= bit_of(sq);
            // The mask drops the piece type, leaving the index of that colour's combined set,
            // which the occupancy below is built from.
            board.piece_bb[c & BLACK_OFFSET] |= bit_of(sq);
        }
    }
    board.occupied = board.piece_bb[WHITE_PIECES] | board.piece_bb[BLACK_PIECES];
    // A missing king also gives 0, so only the king's bitboard tells the two cases apart.
    board.white_king_square = board.piece_bb[W_KING] ? lowest_square(board.piece_bb[W_KING]) : 0;
    board.black_king_square = board.piece_bb[B_KING] ? lowest_square(board.piece_bb[B_KING]) : 0;
    // Only the pointer is reset; the record keeps its previous contents.
    board.state = &board.state_stack[0];
}

} // namespace zephalin::test
