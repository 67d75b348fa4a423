/*
 * Plays moves on a thread's board and takes them back, both colours from the same templates.
 * make_move copies the running totals of the current PlyState into the next slot and adjusts them
 * there, while bitboards, occupancy words, mailbox, king squares and side to move change in place.
 * unmake_move therefore reverses only the in-place part by hand and regains keys, scores,
 * material, rights and en-passant square by stepping back one record. Calls nest like a stack: the
 * move taken back is the last one made. Castling branches off to its own pair of functions, which
 * share place_castling.
 */
#include "board/make_move.hpp"

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/keys.hpp"
#include "eval/tables.hpp"

namespace zephalin {

// Starts as an empty lambda, so make_move can call through the pointer without a null test.
MovePoll move_poll = [](BoardThread &, int) {};

namespace {

// The four occupancy words describe the same set of squares, each through its own bit table.
// Slider attacks and move generation read them, so they change together, here and in
// clear_occupancy.
inline void set_occupancy(BoardThread &t, int sq) {
    t.board.occupied |= square_bit[sq];
    t.board.occupied_file |= file_bit[sq];
    t.board.occupied_diag_h1a8 |= diag_h1a8_bit[sq];
    t.board.occupied_diag_a1h8 |= diag_a1h8_bit[sq];
}

inline void clear_occupancy(BoardThread &t, int sq) {
    t.board.occupied &= square_clear[sq];
    t.board.occupied_file &= file_clear[sq];
    t.board.occupied_diag_h1a8 &= diag_h1a8_clear[sq];
    t.board.occupied_diag_a1h8 &= diag_a1h8_clear[sq];
}

// The next state record with the first block of the current one, one more reversible move and the move;
// it becomes the current record.
inline PlyState *push_record(BoardThread &t, uint32_t move) {
    PlyState *const parent = t.board.state;
    // Records lie next to each other in one array, so the parent stays untouched below the new
    // one. The captured piece and the attack sets are not carried over: captured is set by the
    // caller, and the attack sets must be computed anew before the generators read them.
    PlyState *const n = parent + 1;
    n->key = parent->key;
    n->pawn_key = parent->pawn_key;
    n->material = parent->material;
    n->pst = parent->pst;
    n->reserved = parent->reserved;
    n->castling = parent->castling;
    n->reversible = static_cast<uint8_t>(parent->reversible + 1);
    n->ep_square = parent->ep_square;
    n->counted_balance = parent->counted_balance;
    // The cast drops everything above bit 15, which is where the generators put the ordering
    // value.
    n->move = static_cast<uint16_t>(move);
    t.board.state = n;
    return n;
}

// The new record keeps only the rights in kept, and no en-passant square; the keys follow.
inline void keep_rights_clear_en_passant(PlyState *n, uint8_t kept) {
    // Both keys are changed by the rights that are lost: with castling 15 and kept 12, rights is
    // 12 and the index is 15 ^ 12 = 3. This needs castle_keys[3] to equal the XOR of the entries
    // for 1 and 2, and entry 0 to be zero, so that a move losing nothing leaves the keys alone.
    const uint8_t rights = kept & n->castling;
    n->key ^= castle_keys[n->castling ^ rights];
    n->pawn_key ^= castle_keys[n->castling ^ rights];
    n->castling = rights;
    // Zero can stand for "none" because square 0 is a1, which no pawn ever passes over. The file
    // alone selects the key, and the pawn key does not include it.
    if (n->ep_square) {
        n->key ^= en_passant_keys[n->ep_square & 7];
        n->ep_square = 0;
    }
}

// A castling on the board alone: king and rook lifted first, then put down, so that the squares they
// leave and the squares they take may overlap (in Chess960 the king may stay where it is, or go where
// its rook stood).
template <Colour Us>
inline void place_castling(BoardThread &t, int king_from, int king_to, int rook_from, int rook_to) {
    constexpr PieceCode king = Side<Us>::king, rook = Side<Us>::rook;
    // With the king on f1 (5) and the rook on g1 (6), king-side castling swaps them. Both bits are
    // cleared before either is set; clearing the rook's origin after placing the king would erase
    // the king. Keys, scores and records are left to the callers, so the same function serves make
    // and unmake.
    const uint64_t lifted = square_clear[king_from] & square_clear[rook_from];
    t.board.piece_bb[Side<Us>::all] =
        (t.board.piece_bb[Side<Us>::all] & lifted) | square_bit[king_to] | square_bit[rook_to];
    t.board.piece_bb[king] = (t.board.piece_bb[king] & square_clear[king_from]) | square_bit[king_to];
    t.board.piece_bb[rook] = (t.board.piece_bb[rook] & square_clear[rook_from]) | square_bit[rook_to];
    clear_occupancy(t, king_from);
    clear_occupancy(t, rook_from);
    set_occupancy(t, king_to);
    set_occupancy(t, rook_to);
    t.board.mailbox[king_from] = EMPTY;
    t.board.mailbox[rook_from] = EMPTY;
    t.board.mailbox[rook_to] = rook;
    t.board.mailbox[king_to] = king;
    if constexpr (Us == White)
        t.board.white_king_square = static_cast<uint8_t>(king_to);
    else
        t.board.black_king_square = static_cast<uint8_t>(king_to);
}

// The rest of a castling's make, after the node count: a state record of its own, no capture. Kept out
// of line, as is its unmake: castlings are rare, and make and unmake stay as small as they were.
template <Colour Us> [[gnu::noinline]] void make_castling(BoardThread &t, uint32_t move) {
    constexpr PieceCode king = Side<Us>::king, rook = Side<Us>::rook;
    const int to = move_to(move), from = move_from(move);
    // The move word holds only the king's two squares. The destination tells which side is
    // castled, and the layout and that side give the rook's squares.
    const int right = castle_right_of<Us>(to);
    const int rook_from = t.board.castle_layout.rook_from[right], rook_to = castle_rook_to(right);
    PlyState *const n = push_record(t, move);
    // Replaces the count push_record has just raised: castling gives up rights, so no earlier
    // position can come back.
    n->reversible = 0;
    n->captured = EMPTY;

    keep_rights_clear_en_passant(n, t.board.castle_layout.mask[from]);

    // The pawn key covers kings as well as pawns, hence the king's part is kept apart and used
    // twice. If the king stays on its square the two terms cancel to 0.
    const uint64_t king_key = piece_square_keys[king][from] ^ piece_square_keys[king][to];
    n->key ^= king_key ^ piece_square_keys[rook][rook_from] ^ piece_square_keys[rook][rook_to] ^ side_key;
    n->pawn_key ^= king_key;
    n->pst += piece_square_table[king][to] - piece_square_table[king][from] +
              piece_square_table[rook][rook_to] - piece_square_table[rook][rook_from];
    place_castling<Us>(t, from, to, rook_from, rook_to);
    t.board.white_to_move ^= 1;
    t.board.key_history[++t.board.key_history_top] = n->key;
}

template <Colour Us> [[gnu::noinline]] void unmake_castling(BoardThread &t, int from, int to) {
    const int right = castle_right_of<Us>(to);
    // Origins and destinations trade places, which turns the same lift-and-drop into its own
    // reverse. The node counter is not lowered, since it counts moves made.
    place_castling<Us>(t, to, from, castle_rook_to(right), t.board.castle_layout.rook_from[right]);
    t.board.white_to_move ^= 1;
    --t.board.key_history_top;
    --t.board.state;
}

} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL void make_move(BoardThread &t, uint32_t move) {
    constexpr Colour Them = Side<Us>::them;
    constexpr PieceCode our_pawn = Side<Us>::pawn, their_pawn = Side<Them>::pawn;
    if constexpr (Us == White) {
        // The poll comes before the board is touched, so an abort leaves the preceding node intact.
        if (++t.white_move_count % POLL_INTERVAL_MOVES == 0) move_poll(t, 0);
    } else {
        ++t.black_move_count;
    }
    // Castling must leave before the common path: in Chess960 the destination may hold the king's
    // own rook, which the code below would take for a captured piece.
    if (move_kind(move) == MOVE_KIND_CASTLE) {
        make_castling<Us>(t, move);
        return;
    }

    const int to = move_to(move), from = move_from(move);
    const uint32_t kind = move_kind(move);
    PlyState *const n = push_record(t, move);
    const PieceCode piece = t.board.mailbox[from];

    // Both squares count: a king or rook loses rights by leaving its origin, and a rook captured
    // at home loses its side's right through the destination.
    keep_rights_clear_en_passant(n, t.board.castle_layout.mask[from] & t.board.castle_layout.mask[to]);

    t.board.mailbox[from] = EMPTY;
    t.board.piece_bb[Side<Us>::all] &= square_clear[from];
    t.board.piece_bb[piece] &= square_clear[from];
    clear_occupancy(t, from);

    n->pst += piece_square_table[piece][to] - piece_square_table[piece][from];
    const uint64_t shift_key = piece_square_keys[piece][from] ^ piece_square_keys[piece][to];
    n->key ^= shift_key;
    if (piece == our_pawn) n->pawn_key ^= shift_key;

    // Read before the mailbox entry is overwritten below. For en passant the destination is empty,
    // so captured stays EMPTY and unmake_move relies on the move kind instead.
    const PieceCode victim = t.board.mailbox[to];
    n->captured = victim;
    n->key ^= side_key;
    t.board.white_to_move ^= 1;

    if (piece == Side<Us>::king) {
        n->pawn_key ^= shift_key;
        if constexpr (Us == White)
            t.board.white_king_square = static_cast<uint8_t>(to);
        else
            t.board.black_king_square = static_cast<uint8_t>(to);
    }

    if (victim) {
        t.board.piece_bb[Side<Us>::enemy_all] &= square_clear[to];
        t.board.piece_bb[victim] &= square_clear[to];
        n->material -= material_increment[victim];
        // Reset wherever material changes (capture, en passant, promotion), because push_record
        // copied the parent's value, which belongs to the old material.
        n->counted_balance = 0;
        n->pst -= piece_square_table[victim][to];
        if (victim == their_pawn) n->pawn_key ^= piece_square_keys[their_pawn][to];
        n->reversible = 0;
        n->key ^= piece_square_keys[victim][to];
    } else {
        // Only an empty destination needs this; after a capture the square was occupied already.
        set_occupancy(t, to);
    }

    t.board.mailbox[to] = piece;
    t.board.piece_bb[Side<Us>::all] |= square_bit[to];
    t.board.piece_bb[piece] |= square_bit[to];

    if (piece == our_pawn) {
        n->reversible = 0;
        if (kind == MOVE_KIND_EN_PASSANT) {
            // Flipping bit 3 moves one rank towards the capturing pawn for both colours: White
            // landing on d6 (43) takes on d5 (35), Black landing on d3 (19) takes on d4 (27).
            const int taken = to ^ 8; // the pawn beside the origin, behind the destination
            t.board.piece_bb[Side<Us>::enemy_all] &= square_clear[taken];
            t.board.piece_bb[their_pawn] &= square_clear[taken];
            clear_occupancy(t, taken);
            n->material -= material_increment[their_pawn];
            n->counted_balance = 0;
            n->pst -= piece_square_table[their_pawn][taken];
            t.board.mailbox[taken] = EMPTY;
            n->key ^= piece_square_keys[their_pawn][taken];
            n->pawn_key ^= piece_square_keys[their_pawn][taken];
        } else if (move_is_promotion(move)) {
            PieceCode promoted = Us == White ? promotion_piece_white[kind] : promotion_piece_black[kind];
            if (promoted == Side<Us>::light_bishop && (DARK_SQUARES & square_bit[to]))
                promoted = Side<Us>::dark_bishop;
            t.board.mailbox[to] = promoted;
            // Tested before the new piece is added, so the flag means that the side already had a
            // piece of this code. Setting the bit first would flag every promotion. Later records
            // inherit the flag through push_record.
            if (t.board.piece_bb[promoted]) n->material |= MATERIAL_IRREGULAR;
            t.board.piece_bb[our_pawn] &= square_clear[to];
            t.board.piece_bb[promoted] |= square_bit[to];
            // The difference may wrap below zero, as a pawn's increment can exceed the piece's;
            // modulo 2^32 the sum still comes out right.
            n->material += material_increment[promoted] - material_increment[our_pawn];
            n->counted_balance = 0;
            n->pst += piece_square_table[promoted][to] - piece_square_table[our_pawn][to];
            // The pawn's key was already moved to the destination above, so it is removed there,
            // not at the origin.
            n->key ^= piece_square_keys[promoted][to] ^ piece_square_keys[our_pawn][to];
            n->pawn_key ^= piece_square_keys[our_pawn][to];
        } else if ((from ^ to) == 16) {
            // Only a double step gives 16: e2 (12) ^ e4 (28) = 16, while e2 ^ e3 (20) = 24. The
            // square passed over is the mean, (12 + 28) / 2 = 20. It is recorded only if an enemy
            // pawn stands beside the destination, so that otherwise the key equals that of the
            // same position reached without a double step. Whether that pawn is pinned is not
            // looked at.
            const uint64_t takers = Us == White ? ep_neighbours_white[to & 7] : ep_neighbours_black[to & 7];
            if (takers & t.board.piece_bb[their_pawn]) {
                n->ep_square = static_cast<uint8_t>((from + to) / 2);
                n->key ^= en_passant_keys[n->ep_square & 7];
            }
        }
    }

    // Pushed once the key is final; the top entry is the key of the current position.
    t.board.key_history[++t.board.key_history_top] = n->key;
}

template <Colour Us> ZEPHALIN_NODE_CALL void unmake_move(BoardThread &t, uint32_t move) {
    const int to = move_to(move), from = move_from(move);
    if (move_kind(move) == MOVE_KIND_CASTLE) {
        unmake_castling<Us>(t, from, to);
        return;
    }
    t.board.white_to_move ^= 1;
    // After a promotion this is the promoted piece, already in its light or dark bishop code. It
    // leaves its own bitboard here, and a pawn goes back to the origin.
    PieceCode piece = t.board.mailbox[to];
    if (move_is_promotion(move)) {
        t.board.piece_bb[piece] &= square_clear[to];
        piece = Side<Us>::pawn;
    }
    // Must be read before the record is dropped at the end.
    const PieceCode captured = t.board.state->captured;
    t.board.mailbox[from] = piece;
    t.board.mailbox[to] = captured;
    if (piece == Side<Us>::king) {
        if constexpr (Us == White)
            t.board.white_king_square = static_cast<uint8_t>(from);
        else
            t.board.black_king_square = static_cast<uint8_t>(from);
    }

    t.board.piece_bb[Side<Us>::all] = (t.board.piece_bb[Side<Us>::all] | square_bit[from]) & square_clear[to];
    t.board.piece_bb[piece] = (t.board.piece_bb[piece] | square_bit[from]) & square_clear[to];
    set_occupancy(t, from);

    if (captured) {
        t.board.piece_bb[Side<Us>::enemy_all] |= square_bit[to];
        t.board.piece_bb[captured] |= square_bit[to];
    } else {
        // The destination is freed only when nothing was captured, since a restored piece keeps it
        // occupied. En passant belongs in this branch because its record says EMPTY.
        clear_occupancy(t, to);
        if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
            constexpr PieceCode their_pawn = Side<Side<Us>::them>::pawn;
            const int taken = to ^ 8;
            t.board.mailbox[taken] = their_pawn;
            t.board.piece_bb[Side<Us>::enemy_all] |= square_bit[taken];
            t.board.piece_bb[their_pawn] |= square_bit[taken];
            set_occupancy(t, taken);
        }
    }

    --t.board.key_history_top;
    --t.board.state;
}

// The header only declares the templates, so other source files link against these instantiations.
template void make_move<White>(BoardThread &t, uint32_t);
template void make_move<Black>(BoardThread &t, uint32_t);
template void unmake_move<White>(BoardThread &t, uint32_t);
template void unmake_move<Black>(BoardThread &t, uint32_t);

} // namespace zephalin
