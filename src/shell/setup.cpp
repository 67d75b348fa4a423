#include "shell/setup.hpp"

#include <cstring>

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "eval/material.hpp"
#include "eval/tables.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "shell/options.hpp"

namespace zephalin {

bool board_ready = false;

namespace {

// Part of every set-up pawn key, so that the pawn key of a position never equals its plain XOR sum.
constexpr uint64_t PAWN_KEY_CONSTANT = 0x74D3C012A8BF965EULL;
constexpr uint64_t FIRST_AND_EIGHTH_RANKS = 0xFF000000000000FFULL;

int count(BoardThread &t, PieceCode c) { return popcount(t.board.piece_bb[c]); }

// More pieces of one kind than the material index can count (nine pawns from a FEN included).
bool irregular_material(BoardThread &t) { return !material_fits_index(t); }

// Returns whether every check passed.
bool validate_counts(BoardThread &t) {
    struct Check {
        bool failed;
        const char *message;
    };
    const int white_bishops = count(t, W_LIGHT_BISHOP) + count(t, W_DARK_BISHOP);
    const int black_bishops = count(t, B_LIGHT_BISHOP) + count(t, B_DARK_BISHOP);
    const Check checks[] = {
        {count(t, W_KING) != 1, "king white != 1"},
        {count(t, B_KING) != 1, "king black != 1"},
        {count(t, W_QUEEN) > 9, "queen white > 9"},
        {count(t, B_QUEEN) > 9, "queen black > 9"},
        {count(t, W_ROOK) > 10, "rook white > 10"},
        {count(t, B_ROOK) > 10, "rook black > 10"},
        {count(t, W_LIGHT_BISHOP) > 9, "chiaro white > 9"},
        {count(t, B_LIGHT_BISHOP) > 9, "chiaro black > 9"},
        {count(t, W_DARK_BISHOP) > 9, "dark white > 9"},
        {count(t, B_DARK_BISHOP) > 9, "dark black > 9"},
        {white_bishops > 10, "bishop white > 10"},
        {black_bishops > 10, "bishop black > 10"},
        {count(t, W_KNIGHT) > 10, "knight white > 10"},
        {count(t, B_KNIGHT) > 10, "knight black > 10"},
        {count(t, W_PAWN) > 8, "pawn white > 8"},
        {count(t, B_PAWN) > 8, "pawn black > 8"},
        {popcount(t.board.piece_bb[WHITE_PIECES]) > 16, "piece white > 16"},
        {popcount(t.board.piece_bb[BLACK_PIECES]) > 16, "piece black > 16"},
        {((t.board.piece_bb[W_PAWN] | t.board.piece_bb[B_PAWN]) & FIRST_AND_EIGHTH_RANKS) != 0,
         "pawn rank one or eight"},
    };
    bool plausible = true;
    for (const auto &c : checks) {
        if (!c.failed) continue;
        report_position_error(c.message);
        plausible = false;
    }
    return plausible;
}

// A right needs its king on its first rank and its rook where the castling field put it, on the right's
// side of the king; in standard chess the king on the e-file and the rook in the corner. The first fault
// is reported (a field that named no rook for a right is one); every right that fails is dropped, so
// that a castling can never move a rook that is not there. The layout is then set for the rights kept.
uint8_t checked_castling(BoardThread &t, uint8_t rights, const CastleClaims &claims) {
    rights &= CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN;
    uint8_t kept = rights;
    bool reported = false;
    if (claims.faulty) {
        report_position_error("castle illegale");
        reported = true;
    }
    uint8_t rook_from[CASTLE_RIGHT_COUNT], king_from[2];
    std::memcpy(rook_from, STANDARD_CASTLE_ROOKS, sizeof rook_from);
    std::memcpy(king_from, STANDARD_CASTLE_KINGS, sizeof king_from);
    for (int right = 0; right < CASTLE_RIGHT_COUNT; ++right) {
        if (!(rights & castle_right_bit(right))) continue;
        const Colour colour = castle_right_colour(right);
        const PieceCode king = colour == White ? W_KING : B_KING, rook = colour == White ? W_ROOK : B_ROOK;
        const int home_rank = colour == White ? 0 : 7;
        const uint64_t kings = t.board.piece_bb[king];
        const int king_square = kings ? lowest_square(kings) : 64;
        const int rook_square = uci_chess960 ? claims.rook[right] : STANDARD_CASTLE_ROOKS[right];
        const bool king_home = uci_chess960 ? king_square < 64 && rank_of(king_square) == home_rank
                                            : king_square == STANDARD_CASTLE_KINGS[colour];
        const bool rook_home =
            rook_square < 64 && rank_of(rook_square) == home_rank && t.board.mailbox[rook_square] == rook;
        if (king_home && rook_home &&
            (file_of(rook_square) > file_of(king_square)) == castle_right_is_king_side(right) &&
            file_of(rook_square) != file_of(king_square)) {
            rook_from[right] = static_cast<uint8_t>(rook_square);
            king_from[colour] = static_cast<uint8_t>(king_square);
            continue;
        }
        if (!reported) report_position_error("castle illegale");
        reported = true;
        kept &= static_cast<uint8_t>(~castle_right_bit(right));
    }
    set_castle_layout(t, rook_from, king_from);
    return kept;
}

// Without a king of a colour the king square is a1: inside the board, and never read for a search,
// since such a position is not marked ready.
uint8_t king_square_of(BoardThread &t, PieceCode king) {
    uint64_t b = t.board.piece_bb[king];
    return static_cast<uint8_t>(b ? lowest_square(b) : A1);
}

} // namespace

// From the bitboards alone, so that it holds before any attack pass has run.
template <Colour Us> ZEPHALIN_NODE_CALL bool square_attacked(BoardThread &t, int sq) {
    using S = Side<Us>;
    const uint64_t *pawn_attackers = Us == White ? pawn_attackers_white : pawn_attackers_black;
    const uint64_t *pb = t.board.piece_bb;
    if (pawn_attackers[sq] & pb[S::pawn]) return true;
    if (knight_attacks[sq] & pb[S::knight]) return true;
    if (king_attacks[sq] & pb[S::king]) return true;
    if (rook_attacks(t, sq) & (pb[S::rook] | pb[S::queen])) return true;
    return (bishop_attacks(t, sq) & (pb[S::light_bishop] | pb[S::dark_bishop] | pb[S::queen])) != 0;
}

template bool square_attacked<White>(BoardThread &t, int sq);
template bool square_attacked<Black>(BoardThread &t, int sq);

void report_position_error(const char *text) { emit("error positional: %s\n", text); }

void setup_board(EvalThread &t, const CastleClaims &claims) {
    board_ready = false;
    PlyState &st = *t.board.state;
    std::memset(t.board.piece_bb, 0, sizeof t.board.piece_bb);
    t.board.occupied = t.board.occupied_file = t.board.occupied_diag_h1a8 = t.board.occupied_diag_a1h8 = 0;
    st.key = st.pawn_key = 0;
    st.material = 0;
    st.pst = 0;
    st.counted_balance = 0;

    for (int sq = 0; sq < 64; ++sq) {
        PieceCode c = t.board.mailbox[sq];
        if (c == EMPTY) continue;
        st.pst += piece_square_table[c][sq];
        st.key ^= piece_square_keys[c][sq];
        if (c == W_PAWN || c == B_PAWN) st.pawn_key ^= piece_square_keys[c][sq];
        st.material += material_increment[c];
        t.board.piece_bb[c] |= bit_of(sq);
    }
    for (PieceCode c = W_PAWN; c <= W_QUEEN; ++c) t.board.piece_bb[WHITE_PIECES] |= t.board.piece_bb[c];
    for (PieceCode c = B_PAWN; c <= B_QUEEN; ++c) t.board.piece_bb[BLACK_PIECES] |= t.board.piece_bb[c];
    t.board.occupied = t.board.piece_bb[WHITE_PIECES] | t.board.piece_bb[BLACK_PIECES];

    if (irregular_material(t)) st.material |= MATERIAL_IRREGULAR;
    const bool plausible = validate_counts(t);

    for (uint64_t b = t.board.occupied; b; b &= b - 1) {
        int sq = lowest_square(b);
        t.board.occupied_file |= bit_of(square_to_file_bit[sq]);
        t.board.occupied_diag_h1a8 |= bit_of(square_to_diag_h1a8_bit[sq]);
        t.board.occupied_diag_a1h8 |= bit_of(square_to_diag_a1h8_bit[sq]);
    }

    t.board.white_king_square = king_square_of(t, W_KING);
    t.board.black_king_square = king_square_of(t, B_KING);

    st.castling = checked_castling(t, st.castling, claims);

    st.key ^= castle_keys[st.castling];
    if (st.ep_square != 0) st.key ^= en_passant_keys[st.ep_square & 7];
    st.pawn_key ^= piece_square_keys[B_KING][t.board.black_king_square] ^
                   piece_square_keys[W_KING][t.board.white_king_square] ^ castle_keys[st.castling] ^
                   PAWN_KEY_CONSTANT;
    if (t.board.white_to_move) st.key ^= side_key;

    evaluate(t, -EVAL_WINDOW_UNBOUNDED, EVAL_WINDOW_UNBOUNDED, 0);
    // The evaluation also fills the attack sets, which move generation on the new position needs.

    // The king of the side not to move could be taken at once.
    bool king_en_prise = false;
    if (t.board.white_to_move && t.board.piece_bb[B_KING] &&
        square_attacked<White>(t, t.board.black_king_square)) {
        report_position_error("white capture re");
        king_en_prise = true;
    }
    if (!t.board.white_to_move && t.board.piece_bb[W_KING] &&
        square_attacked<Black>(t, t.board.white_king_square)) {
        report_position_error("black catture re");
        king_en_prise = true;
    }

    // A position that fails a check is still set up and kept, but no search runs on it: move lists and
    // make/unmake rely on one king a side, no king en prise, pawns between the ranks, at most sixteen men.
    board_ready = plausible && !king_en_prise;
}

} // namespace zephalin
