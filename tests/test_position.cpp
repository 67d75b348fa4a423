/*
 * Turns FEN text into a complete board in the thread record t and back into text. load_fen writes
 * the mailbox and the fields a FEN states, derive_from_mailbox computes the bitboards, keys and
 * sums from them, and load_fen copies those in before running the attack pass. board_fen reads the
 * current record back, while mirror_fen works on text alone and never touches the board.
 */
#include "test_position.hpp"

#include <cctype>
#include <cstring>
#include <sstream>

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "board/ordering.hpp"
#include "eval/attack_pass.hpp"
#include "eval/tables.hpp"
#include "thread_record.hpp"

namespace zephalin::testing {

namespace {

// Start value of the pawn key. It must match the one the engine's own set-up uses, or keys derived
// here would differ from the engine's in every position.
constexpr uint64_t PAWN_KEY_CONSTANT = 0x74D3C012A8BF965EULL;
// Indexed by PieceCode, so the order must follow the piece codes. B stands twice because
// dark-squared and light-squared bishops have separate codes, and the spaces fill the two indices
// that are no piece.
constexpr const char *PIECE_LETTERS = " PNKBBRQ pnkbbrq";

// The tables must exist before a mailbox is turned into keys and sums, so load_fen calls this
// first. The history is reset here too, which means on the first load only.
void init_tables_once() {
    static bool done = false;
    if (done) return;
    init_attack_tables();
    init_piece_square_table();
    init_capture_order();
    reset_history(t);
    done = true;
}

// Needs the square as well as the letter, since a bishop's code depends on the colour of its
// square. The casts to unsigned char are required because the cctype functions are undefined for
// negative values.
PieceCode piece_from_letter(char c, int sq) {
    PieceCode code;
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'p':
        code = W_PAWN;
        break;
    case 'n':
        code = W_KNIGHT;
        break;
    case 'k':
        code = W_KING;
        break;
    case 'b':
        code = (DARK_SQUARES & bit_of(sq)) ? W_DARK_BISHOP : W_LIGHT_BISHOP;
        break;
    case 'r':
        code = W_ROOK;
        break;
    case 'q':
        code = W_QUEEN;
        break;
    default:
        return EMPTY;
    }
    return std::islower(static_cast<unsigned char>(c)) ? static_cast<PieceCode>(code + BLACK_OFFSET) : code;
}

} // namespace

// Uses nothing that was carried along incrementally, so a test can hold the result against the
// board's own fields.
Derived derive_from_mailbox() {
    Derived d{};
    const PlyState &s = *t.board.state;
    for (int sq = 0; sq < 64; ++sq) {
        PieceCode c = t.board.mailbox[sq];
        if (!c) continue;
        d.piece_bb[c] |= bit_of(sq);
        // The offset bit alone is the index of the side's combined bitboard: 0 for White,
        // BLACK_OFFSET for Black.
        d.piece_bb[c & BLACK_OFFSET] |= bit_of(sq);
        d.occupied |= bit_of(sq);
        d.occupied_file |= file_bit[sq];
        d.occupied_diag_h1a8 |= diag_h1a8_bit[sq];
        d.occupied_diag_a1h8 |= diag_a1h8_bit[sq];
        d.key ^= piece_square_keys[c][sq];
        if (c == W_PAWN || c == B_PAWN) d.pawn_key ^= piece_square_keys[c][sq];
        d.material += material_increment[c];
        d.pst += piece_square_table[c][sq];
    }
    // A missing king is recorded on square 0 (a1), and the pawn key below still takes in a king on
    // that square, as the engine's set-up does.
    d.white_king_square = static_cast<uint8_t>(d.piece_bb[W_KING] ? lowest_square(d.piece_bb[W_KING]) : 0);
    d.black_king_square = static_cast<uint8_t>(d.piece_bb[B_KING] ? lowest_square(d.piece_bb[B_KING]) : 0);
    d.key ^= castle_keys[s.castling];
    // Zero can mean no en-passant square because real ones lie on the third or sixth rank. Only
    // the file enters the key: d6 is 43, and 43 & 7 is 3.
    if (s.ep_square) d.key ^= en_passant_keys[s.ep_square & 7];
    d.pawn_key ^= piece_square_keys[B_KING][d.black_king_square] ^
                  piece_square_keys[W_KING][d.white_king_square] ^ castle_keys[s.castling] ^
                  PAWN_KEY_CONSTANT;
    if (t.board.white_to_move) d.key ^= side_key;
    return d;
}

// Fields missing at the end fall back to White to move, no rights, no en passant and a count of 0.
// The text is not validated as a whole, so callers should pass a well-formed FEN.
void load_fen(const std::string &fen) {
    init_tables_once();
    std::memset(t.board.mailbox, 0, sizeof t.board.mailbox);
    std::memset(t.board.state_stack, 0, 256 * sizeof(PlyState));
    // The record must be selected before s is bound to it, as every later write to s lands there.
    t.board.state = &t.board.state_stack[0];
    PlyState &s = *t.board.state;

    std::istringstream in(fen);
    std::string placement, side = "w", castling = "-", ep = "-";
    int reversible = 0;
    in >> placement >> side >> castling >> ep >> reversible;
    int file = 0, rank = 7;
    for (char c : placement) {
        if (c == '/') {
            file = 0;
            --rank;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else if (file < 8 && rank >= 0) {
            // Only squares on the board get here; surplus characters in a rank are ignored. An
            // unknown letter leaves its square empty but still uses up a file.
            int sq = make_square(file, rank);
            t.board.mailbox[sq] = piece_from_letter(c, sq);
            ++file;
        }
    }
    t.board.white_to_move = side != "b";
    for (char c : castling) {
        if (c == 'K') s.castling |= CASTLE_WHITE_KING;
        if (c == 'Q') s.castling |= CASTLE_WHITE_QUEEN;
        if (c == 'k') s.castling |= CASTLE_BLACK_KING;
        if (c == 'q') s.castling |= CASTLE_BLACK_QUEEN;
    }
    if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6')) {
        // For d6 with White to move, e is 43 and the takers are c5 and e5; a White pawn on either
        // keeps the square.
        int e = make_square(ep[0] - 'a', ep[1] - '1');
        // Kept only when a pawn of the side to move stands beside the pawn that double-stepped.
        uint64_t takers = t.board.white_to_move ? pawn_attackers_white[e] : pawn_attackers_black[e];
        PieceCode taker = t.board.white_to_move ? W_PAWN : B_PAWN;
        bool can_take = false;
        for (uint64_t b = takers; b; b &= b - 1) can_take |= t.board.mailbox[lowest_square(b)] == taker;
        if (can_take) s.ep_square = static_cast<uint8_t>(e);
    }
    s.reversible = static_cast<uint8_t>(reversible);

    // Must follow the side, castling and en-passant fields, since the keys take in all three.
    Derived d = derive_from_mailbox();
    std::memcpy(t.board.piece_bb, d.piece_bb, sizeof t.board.piece_bb);
    t.board.occupied = d.occupied;
    t.board.occupied_file = d.occupied_file;
    t.board.occupied_diag_h1a8 = d.occupied_diag_h1a8;
    t.board.occupied_diag_a1h8 = d.occupied_diag_a1h8;
    t.board.white_king_square = d.white_king_square;
    t.board.black_king_square = d.black_king_square;
    s.key = d.key;
    s.pawn_key = d.pawn_key;
    s.material = d.material;
    s.pst = d.pst;
    t.board.key_history_top = 0;
    t.board.key_history[0] = s.key;
    set_castle_layout(t, STANDARD_CASTLE_ROOKS, STANDARD_CASTLE_KINGS);
    // Comes last so that it works on the new position throughout.
    attack_pass(t);
}

// Leaves out the half-move count and move number, so the text is shorter than a full FEN.
std::string board_fen() {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            PieceCode c = t.board.mailbox[make_square(file, rank)];
            if (!c) {
                ++empty;
                continue;
            }
            // A run of empty squares is written when a piece or the rank's end closes it: a king
            // alone on e8 gives 4, k, 3.
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PIECE_LETTERS[c];
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    const PlyState &s = *t.board.state;
    fen += t.board.white_to_move ? " w " : " b ";
    std::string rights;
    if (s.castling & CASTLE_WHITE_KING) rights += 'K';
    if (s.castling & CASTLE_WHITE_QUEEN) rights += 'Q';
    if (s.castling & CASTLE_BLACK_KING) rights += 'k';
    if (s.castling & CASTLE_BLACK_QUEEN) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    if (s.ep_square) {
        fen += ' ';
        fen += static_cast<char>('a' + file_of(s.ep_square));
        fen += static_cast<char>('1' + rank_of(s.ep_square));
    } else {
        fen += " -";
    }
    return fen;
}

// Files stay as they are, so a piece on c2 lands on c7. Mirroring twice restores a complete FEN
// whose rights are in the usual order.
std::string mirror_fen(const std::string &fen) {
    std::istringstream in(fen);
    std::string placement, side = "w", castling = "-", ep = "-";
    in >> placement >> side >> castling >> ep;
    std::string ranks[8];
    int count = 0;
    std::string current;
    // The added slash closes the last rank through the same branch as the others.
    for (char c : placement + "/") {
        if (c == '/') {
            if (count < 8) ranks[count++] = current;
            current.clear();
        } else {
            current += std::isalpha(static_cast<unsigned char>(c))
                           ? static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                                           : std::toupper(c))
                           : c;
        }
    }
    std::string out;
    for (int i = count - 1; i >= 0; --i) out += ranks[i] + (i ? "/" : "");
    out += side == "w" ? " b " : " w ";
    std::string rights;
    for (char c : castling) {
        if (c != '-')
            rights += std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    }
    // Keep the conventional order KQkq.
    std::string ordered;
    for (char c : std::string("KQkq"))
        if (rights.find(c) != std::string::npos) ordered += c;
    out += ordered.empty() ? "-" : ordered;
    if (ep.size() == 2) {
        out += ' ';
        out += ep[0];
        // Only the rank changes, d6 becoming d3, to match the reversed ranks.
        out += ep[1] == '3' ? '6' : '3';
    } else {
        out += " -";
    }
    // The half-move count and the move number stay: past 50 reversible half moves the evaluation shrinks.
    for (std::string field; in >> field;) out += ' ' + field;
    return out;
}

} // namespace zephalin::testing
