/*
 * Finds, for both colours, the attacked squares, the pieces giving check and the single pieces
 * that shield a king from a slider. attack_pass runs side_attacks once per colour; each run
 * gathers its sets in a SideAttacks value and passes bishops, rooks and queens through
 * note_slider. The sets reach the current PlyState at the end, while pin sources go straight into
 * the thread's arrays during the scan.
 */
#include "eval/attack_pass.hpp"

#include "board/attacks.hpp"

namespace zephalin {

namespace {

// Checkers are this side's own pieces; blockers stand before the enemy king and may be of either
// colour.
struct SideAttacks {
    uint64_t attacks = 0, checkers = 0, blockers = 0;
};

// A slider that does not attack the enemy king but shares a line of its kind with it: the one piece
// standing between them, if exactly one does, is an x-ray blocker.
inline void note_slider(BoardThread &t, SideAttacks &side, int from, uint64_t attacks, int king,
                        bool on_its_line, uint8_t *pin_source) {
    side.attacks |= attacks;
    if (attacks & square_bit[king]) {
        side.checkers |= square_bit[from];
    } else if (on_its_line) {
        const uint64_t inside = between[from][king] & t.board.occupied & square_clear[king];
        // Clearing the lowest bit must leave nothing: 0b0100 passes as one piece, 0b0110 leaves
        // 0b0100 and is skipped.
        if (inside && !(inside & (inside - 1))) {
            side.blockers |= inside;
            // Only blockers found now are written and other entries keep older values, so an entry
            // counts only where its blocker bit is set.
            pin_source[lowest_square(inside)] = static_cast<uint8_t>(from);
        }
    }
}

// Relies on both diagonals being numbered up to LINE_DIAG_A1H8, with ranks, files and LINE_NONE
// above it.
inline bool diagonal(int a, int b) { return direction[a][b] <= LINE_DIAG_A1H8; }
inline bool orthogonal(int a, int b) { return direction[a][b] == LINE_RANK || direction[a][b] == LINE_FILE; }

template <Colour Us> SideAttacks side_attacks(BoardThread &t) {
    const int own_king = Us == White ? t.board.white_king_square : t.board.black_king_square;
    const int king = Us == White ? t.board.black_king_square : t.board.white_king_square;
    uint8_t *const pin_source = Us == White ? t.pin_source_white : t.pin_source_black;
    const uint64_t king_bit = square_bit[king];
    SideAttacks side;

    side.attacks = king_attacks[own_king];
    // Adjacent kings count as checking each other; a side without a king on its bitboard adds no
    // checker.
    if (t.board.piece_bb[Side<Us>::king] && (side.attacks & king_bit)) side.checkers |= square_bit[own_king];

    for (uint64_t b = t.board.piece_bb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        side.attacks |= knight_attacks[from];
        if (knight_attacks[from] & king_bit) side.checkers |= square_bit[from];
    }
    for (uint64_t b = t.board.piece_bb[Side<Us>::light_bishop] | t.board.piece_bb[Side<Us>::dark_bishop]; b;
         b &= b - 1) {
        const int from = lowest_square(b);
        note_slider(t, side, from, bishop_attacks(t, from), king, diagonal(from, king), pin_source);
    }
    for (uint64_t b = t.board.piece_bb[Side<Us>::rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        note_slider(t, side, from, rook_attacks(t, from), king, orthogonal(from, king), pin_source);
    }
    for (uint64_t b = t.board.piece_bb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        note_slider(t, side, from, queen_attacks(t, from), king, direction[from][king] != LINE_NONE,
                    pin_source);
    }

    const uint64_t pawns = t.board.piece_bb[Side<Us>::pawn];
    if constexpr (Us == White) {
        // The file masks stop wrap-around: unmasked, a pawn on H2 (15) shifted by 9 would land on
        // A4 (24).
        side.attacks |= ((pawns & FILES_A_TO_G) << 9) | ((pawns & FILES_B_TO_H) << 7);
        side.checkers |= pawns & pawn_attackers_white[king];
    } else {
        side.attacks |= ((pawns & FILES_B_TO_H) >> 9) | ((pawns & FILES_A_TO_G) >> 7);
        side.checkers |= pawns & pawn_attackers_black[king];
    }
    return side;
}

} // namespace

ZEPHALIN_NODE_CALL void attack_pass(BoardThread &t) {
    const SideAttacks white = side_attacks<White>(t);
    const SideAttacks black = side_attacks<Black>(t);
    PlyState &s = *t.board.state;
    s.white_attacks = white.attacks;
    s.white_checkers = white.checkers;
    s.white_xray_blockers = white.blockers;
    s.black_attacks = black.attacks;
    s.black_checkers = black.checkers;
    s.black_xray_blockers = black.blockers;
}

} // namespace zephalin
