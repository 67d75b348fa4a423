#include "board/make_move.hpp"

#include "board/attacks.hpp"
#include "board/keys.hpp"
#include "eval/tables.hpp"

namespace zephalin {

// The board record lives with the code that makes moves, which every program links.
ZEPHALIN_PER_THREAD_RECORD_DEFINE(BoardThread, board_thread, 0)

MovePoll move_poll = [](int) {};

namespace {

inline void toggle_occupancy(int sq) {
    board.occupied ^= square_bit[sq];
    board.occupied_file ^= file_bit[sq];
    board.occupied_diag_h1a8 ^= diag_h1a8_bit[sq];
    board.occupied_diag_a1h8 ^= diag_a1h8_bit[sq];
}

inline void set_occupancy(int sq) {
    board.occupied |= square_bit[sq];
    board.occupied_file |= file_bit[sq];
    board.occupied_diag_h1a8 |= diag_h1a8_bit[sq];
    board.occupied_diag_a1h8 |= diag_a1h8_bit[sq];
}

inline void clear_occupancy(int sq) {
    board.occupied &= square_clear[sq];
    board.occupied_file &= file_clear[sq];
    board.occupied_diag_h1a8 &= diag_h1a8_clear[sq];
    board.occupied_diag_a1h8 &= diag_a1h8_clear[sq];
}

// The rook squares of a castling, keyed by the king's destination.
template <Colour Us> struct CastleRook { int origin, destination; };
template <Colour Us> constexpr CastleRook<Us> castle_rook_squares(int king_to) {
    int home = Side<Us>::relative_square(A1);
    return file_of(king_to) == 6 ? CastleRook<Us>{home + 7, home + 5} : CastleRook<Us>{home, home + 3};
}

// The rook's move from one square to the other on the board alone: bitboards, occupancies, mailbox.
template <Colour Us> inline void shift_castle_rook(int from, int to) {
    constexpr PieceCode rook = Side<Us>::rook;
    uint64_t both = square_bit[from] | square_bit[to];
    board.piece_bb[Side<Us>::all] ^= both;
    board.piece_bb[rook] ^= both;
    toggle_occupancy(from);
    toggle_occupancy(to);
    board.mailbox[from] = EMPTY;
    board.mailbox[to] = rook;
}

template <Colour Us> void castle_rook(int king_to, PlyState *state) {
    constexpr PieceCode rook = Side<Us>::rook;
    auto [origin, destination] = castle_rook_squares<Us>(king_to);
    shift_castle_rook<Us>(origin, destination);
    state->pst += piece_square_table[rook][destination] - piece_square_table[rook][origin];
    state->key ^= piece_square_keys[rook][origin] ^ piece_square_keys[rook][destination];
}

template <Colour Us> void uncastle_rook(int king_to) {
    auto [origin, destination] = castle_rook_squares<Us>(king_to);
    shift_castle_rook<Us>(destination, origin);
}

} // namespace

template <Colour Us> void make_move(uint32_t move) {
    constexpr Colour Them = Side<Us>::them;
    constexpr PieceCode our_pawn = Side<Us>::pawn, their_pawn = Side<Them>::pawn;
    if constexpr (Us == White) {
        // The poll comes before the board is touched, so an abort leaves the preceding node intact.
        if (++white_move_count % POLL_INTERVAL_MOVES == 0) move_poll(0);
    } else {
        ++black_move_count;
    }

    const int to = move_to(move), from = move_from(move);
    const uint32_t kind = move_kind(move);
    PlyState *const parent = board.state;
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
    n->move = static_cast<uint16_t>(move);
    board.state = n;
    const PieceCode piece = board.mailbox[from];

    const uint8_t rights = castle_mask[from] & castle_mask[to] & n->castling;
    n->key ^= castle_keys[n->castling ^ rights];
    n->pawn_key ^= castle_keys[n->castling ^ rights];
    n->castling = rights;

    if (n->ep_square) {
        n->key ^= en_passant_keys[n->ep_square & 7];
        n->ep_square = 0;
    }

    board.mailbox[from] = EMPTY;
    board.piece_bb[Side<Us>::all] &= square_clear[from];
    board.piece_bb[piece] &= square_clear[from];
    clear_occupancy(from);

    n->pst += piece_square_table[piece][to] - piece_square_table[piece][from];
    const uint64_t shift_key = piece_square_keys[piece][from] ^ piece_square_keys[piece][to];
    n->key ^= shift_key;
    if (piece == our_pawn) n->pawn_key ^= shift_key;

    const PieceCode victim = board.mailbox[to];
    n->captured = victim;
    n->key ^= side_key;
    board.white_to_move ^= 1;

    if (piece == Side<Us>::king) {
        n->pawn_key ^= shift_key;
        if constexpr (Us == White)
            board.white_king_square = static_cast<uint8_t>(to);
        else
            board.black_king_square = static_cast<uint8_t>(to);
    }

    if (victim) {
        board.piece_bb[Side<Us>::enemy_all] &= square_clear[to];
        board.piece_bb[victim] &= square_clear[to];
        n->material -= material_increment[victim];
        n->counted_balance = 0;
        n->pst -= piece_square_table[victim][to];
        if (victim == their_pawn) n->pawn_key ^= piece_square_keys[their_pawn][to];
        n->reversible = 0;
        n->key ^= piece_square_keys[victim][to];
    } else {
        set_occupancy(to);
        if (kind == MOVE_KIND_CASTLE) {
            n->reversible = 0;
            castle_rook<Us>(to, n);
        }
    }

    board.mailbox[to] = piece;
    board.piece_bb[Side<Us>::all] |= square_bit[to];
    board.piece_bb[piece] |= square_bit[to];

    if (piece == our_pawn) {
        n->reversible = 0;
        if (kind == MOVE_KIND_EN_PASSANT) {
            const int taken = to ^ 8; // the pawn beside the origin, behind the destination
            board.piece_bb[Side<Us>::enemy_all] &= square_clear[taken];
            board.piece_bb[their_pawn] &= square_clear[taken];
            clear_occupancy(taken);
            n->material -= material_increment[their_pawn];
            n->counted_balance = 0;
            n->pst -= piece_square_table[their_pawn][taken];
            board.mailbox[taken] = EMPTY;
            n->key ^= piece_square_keys[their_pawn][taken];
            n->pawn_key ^= piece_square_keys[their_pawn][taken];
        } else if (move_is_promotion(move)) {
            PieceCode promoted = Us == White ? promotion_piece_white[kind] : promotion_piece_black[kind];
            if (promoted == Side<Us>::light_bishop && (DARK_SQUARES & square_bit[to]))
                promoted = Side<Us>::dark_bishop;
            board.mailbox[to] = promoted;
            if (board.piece_bb[promoted]) n->material |= MATERIAL_IRREGULAR;
            board.piece_bb[our_pawn] &= square_clear[to];
            board.piece_bb[promoted] |= square_bit[to];
            n->material += material_increment[promoted] - material_increment[our_pawn];
            n->counted_balance = 0;
            n->pst += piece_square_table[promoted][to] - piece_square_table[our_pawn][to];
            n->key ^= piece_square_keys[promoted][to] ^ piece_square_keys[our_pawn][to];
            n->pawn_key ^= piece_square_keys[our_pawn][to];
        } else if ((from ^ to) == 16) {
            const uint64_t takers = Us == White ? ep_neighbours_white[to & 7] : ep_neighbours_black[to & 7];
            if (takers & board.piece_bb[their_pawn]) {
                n->ep_square = static_cast<uint8_t>((from + to) / 2);
                n->key ^= en_passant_keys[n->ep_square & 7];
            }
        }
    }

    board.key_history[++board.key_history_top] = n->key;
}

template <Colour Us> void unmake_move(uint32_t move) {
    const int to = move_to(move), from = move_from(move);
    board.white_to_move ^= 1;
    PieceCode piece = board.mailbox[to];
    if (move_is_promotion(move)) {
        board.piece_bb[piece] &= square_clear[to];
        piece = Side<Us>::pawn;
    }
    const PieceCode captured = board.state->captured;
    board.mailbox[from] = piece;
    board.mailbox[to] = captured;
    if (piece == Side<Us>::king) {
        if constexpr (Us == White)
            board.white_king_square = static_cast<uint8_t>(from);
        else
            board.black_king_square = static_cast<uint8_t>(from);
    }

    board.piece_bb[Side<Us>::all] = (board.piece_bb[Side<Us>::all] | square_bit[from]) & square_clear[to];
    board.piece_bb[piece] = (board.piece_bb[piece] | square_bit[from]) & square_clear[to];
    set_occupancy(from);

    if (captured) {
        board.piece_bb[Side<Us>::enemy_all] |= square_bit[to];
        board.piece_bb[captured] |= square_bit[to];
    } else {
        clear_occupancy(to);
        const uint32_t kind = move_kind(move);
        if (kind == MOVE_KIND_CASTLE) {
            uncastle_rook<Us>(to);
        } else if (kind == MOVE_KIND_EN_PASSANT) {
            constexpr PieceCode their_pawn = Side<Side<Us>::them>::pawn;
            const int taken = to ^ 8;
            board.mailbox[taken] = their_pawn;
            board.piece_bb[Side<Us>::enemy_all] |= square_bit[taken];
            board.piece_bb[their_pawn] |= square_bit[taken];
            set_occupancy(taken);
        }
    }

    --board.key_history_top;
    --board.state;
}

template void make_move<White>(uint32_t);
template void make_move<Black>(uint32_t);
template void unmake_move<White>(uint32_t);
template void unmake_move<Black>(uint32_t);

} // namespace zephalin
