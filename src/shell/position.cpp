#include "shell/position.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "board/castling.hpp"
#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/types.hpp"
#include "eval/attack_pass.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "shell/options.hpp"
#include "shell/setup.hpp"
#include "shell/uci.hpp"

namespace zephalin {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One word of the text: [begin, end), with next just past the one separator (or at the text's end).
struct Word {
    const char *begin;
    const char *end;
    const char *next;
    int length() const { return static_cast<int>(end - begin); }
    bool is(const char *s) const {
        size_t n = std::strlen(s);
        return static_cast<size_t>(length()) == n && std::memcmp(begin, s, n) == 0;
    }
    bool present() const { return end > begin; }
};

Word next_word(const char *text) {
    const char *end = text;
    while (*end && !is_space(*end)) ++end;
    return {text, end, *end ? end + 1 : end};
}

// The next FEN field. The word "moves" ends the FEN wherever it stands (tools that think in EPD send four
// fields): it and every field after it read as missing, and the moves list is left to follow.
Word next_fen_field(const char *text) {
    Word w = next_word(text);
    if (w.is("moves")) return {text, text, text};
    return w;
}

// The sixteen castling fields and their rights; anything else gives no rights.
uint8_t castling_rights(const Word &w) {
    static const struct {
        const char *text;
        uint8_t rights;
    } fields[] = {{"KQkq", 15}, {"KQq", 11}, {"KQk", 7},  {"KQ", 3}, {"Qkq", 14}, {"Qq", 10},
                  {"Qk", 6},    {"Q", 2},    {"Kkq", 13}, {"Kq", 9}, {"Kk", 5},   {"K", 1},
                  {"kq", 12},   {"q", 8},    {"k", 4},    {"-", 0}};
    for (const auto &f : fields)
        if (w.is(f.text)) return f.rights;
    return 0;
}

// The Chess960 castling field, in either form a GUI sends: Shredder-FEN names each right by its rook's
// file (upper case White), X-FEN by K and Q for the outermost rook on that side of the king and by the
// file for an inner one; in any order, "-" for none. A letter's side is the side of the king its rook
// stands on. A letter that can name no right (no king on its first rank, the king's own file, no rook
// beyond the king for K or Q, a second rook for a right already named) makes the claims faulty; a
// character outside these gives no rights at all, as an unknown standard field does.
uint8_t castling_rights_960(BoardThread &t, const Word &w, CastleClaims &claims) {
    claims = STANDARD_CASTLE_CLAIMS;
    if (w.is("-")) return 0;
    uint8_t rights = 0;
    for (const char *p = w.begin; p < w.end; ++p) {
        const char c = *p;
        const bool white = c >= 'A' && c <= 'Z';
        const char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != 'k' && lower != 'q' && (lower < 'a' || lower > 'h')) {
            claims = STANDARD_CASTLE_CLAIMS;
            return 0;
        }
        const int home = white ? A1 : A8;
        const PieceCode king = white ? W_KING : B_KING, rook = white ? W_ROOK : B_ROOK;
        int king_file = -1;
        for (int f = 0; f < 8; ++f)
            if (t.board.mailbox[home + f] == king) king_file = f;
        if (king_file < 0) {
            claims.faulty = true;
            continue;
        }
        int rook_file = -1;
        if (lower == 'k') {
            for (int f = 7; f > king_file && rook_file < 0; --f)
                if (t.board.mailbox[home + f] == rook) rook_file = f;
        } else if (lower == 'q') {
            for (int f = 0; f < king_file && rook_file < 0; ++f)
                if (t.board.mailbox[home + f] == rook) rook_file = f;
        } else if (lower - 'a' != king_file) {
            rook_file = lower - 'a';
        }
        if (rook_file < 0) {
            claims.faulty = true;
            continue;
        }
        const int right = castle_right_index(white ? White : Black, rook_file > king_file);
        const uint8_t rook_square = static_cast<uint8_t>(home + rook_file);
        if ((rights & castle_right_bit(right)) && claims.rook[right] != rook_square) {
            claims.faulty = true;
            continue;
        }
        rights |= castle_right_bit(right);
        claims.rook[right] = rook_square;
    }
    return rights;
}

// An en-passant square is kept only when a pawn of the side to move can take onto it.
uint8_t en_passant_square(BoardThread &t, const Word &w) {
    if (w.length() < 2 || w.is("-")) return 0;
    const int file = w.begin[0] - 'a', rank = w.begin[1] - '1';
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return 0;
    const int s = make_square(file, rank);
    if (s == 0) return 0;
    if (t.board.white_to_move) {
        if (file > 0 && s - 9 >= 0 && t.board.mailbox[s - 9] == W_PAWN) return static_cast<uint8_t>(s);
        if (file < 7 && s - 7 >= 0 && t.board.mailbox[s - 7] == W_PAWN) return static_cast<uint8_t>(s);
    } else {
        if (file > 0 && s + 7 <= 63 && t.board.mailbox[s + 7] == B_PAWN) return static_cast<uint8_t>(s);
        if (file < 7 && s + 9 <= 63 && t.board.mailbox[s + 9] == B_PAWN) return static_cast<uint8_t>(s);
    }
    return 0;
}

// The half-move clock, kept modulo 256 in an 8-bit field. A negative count means nothing and reads as 0.
uint8_t half_move_clock(const Word &w) {
    const char *p = w.begin;
    bool negative = false;
    if (p < w.end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Read as a 64-bit number that stops growing at its largest value, as strtoll does.
    uint64_t value = 0;
    for (; p < w.end && *p >= '0' && *p <= '9'; ++p)
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + static_cast<uint64_t>(*p - '0');
    if (negative) return 0;
    return static_cast<uint8_t>(value & 0xFF);
}

// The FEN's move number: its leading digits, 1 when there are none or they read 0, at most
// FEN_MOVE_NUMBER_MAX (a longer game is past what any model of the game's stage has seen).
constexpr int FEN_MOVE_NUMBER_MAX = 100000;
int fen_move_number(const Word &w) {
    int value = 0;
    for (const char *p = w.begin; p < w.end && *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), FEN_MOVE_NUMBER_MAX);
    return value > 0 ? value : 1;
}

PieceCode piece_of(char c, int sq) {
    const bool dark = (DARK_SQUARES & bit_of(sq)) != 0;
    switch (c) {
    case 'P':
        return W_PAWN;
    case 'N':
        return W_KNIGHT;
    case 'B':
        return dark ? W_DARK_BISHOP : W_LIGHT_BISHOP;
    case 'R':
        return W_ROOK;
    case 'Q':
        return W_QUEEN;
    case 'K':
        return W_KING;
    case 'p':
        return B_PAWN;
    case 'n':
        return B_KNIGHT;
    case 'b':
        return dark ? B_DARK_BISHOP : B_LIGHT_BISHOP;
    case 'r':
        return B_ROOK;
    case 'q':
        return B_QUEEN;
    case 'k':
        return B_KING;
    default:
        return EMPTY;
    }
}

} // namespace

void parse_placement(BoardThread &t, const char *field, const char *end) {
    std::memset(t.board.mailbox, 0, sizeof t.board.mailbox);
    int rank = 7, file = 0;
    for (const char *p = field; p < end; ++p) {
        const char c = *p;
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else if (piece_of(c, 0) != EMPTY) {
            // Squares beyond the eighth file or below the first rank are not on the board: skipped.
            if (file < 8 && rank >= 0) {
                const int sq = make_square(file, rank);
                t.board.mailbox[sq] = piece_of(c, sq);
            }
            ++file;
        } else {
            continue;
        }
        if (rank == 0 && file >= 8) break;
    }
}

const char *parse_fen(EvalThread &t, const char *text) {
    Word placement = next_fen_field(text);
    parse_placement(t, placement.begin, placement.end);

    std::memset(t.board.state_stack, 0, 256 * sizeof(PlyState));
    t.board.state = &t.board.state_stack[0];
    t.board.key_history_top = 0;

    // Fields missing at the end of the text, or after the word moves, read as "w - - 0 1".
    Word side = next_fen_field(placement.next);
    if (!side.present())
        t.board.white_to_move = 1;
    else if (side.begin[0] == 'w')
        t.board.white_to_move = 1;
    else if (side.begin[0] == 'b')
        t.board.white_to_move = 0;

    Word castling = next_fen_field(side.next);
    CastleClaims claims = STANDARD_CASTLE_CLAIMS;
    t.board.state->castling =
        uci_chess960 ? castling_rights_960(t, castling, claims) : castling_rights(castling);

    Word en_passant = next_fen_field(castling.next);
    t.board.state->ep_square = en_passant_square(t, en_passant);

    Word half_moves = next_fen_field(en_passant.next);
    t.board.state->reversible = half_move_clock(half_moves);

    Word move_number = next_fen_field(half_moves.next);
    t.board.fen_game_ply = 2 * (fen_move_number(move_number) - 1) + (t.board.white_to_move ? 0 : 1);

    setup_board(t, claims);
    return move_number.next;
}

void set_position_from_fen(EvalThread &t, const char *fen) { parse_fen(t, fen); }

namespace {

// The right whose king starts on king and whose rook starts on rook_or_destination, or whose king ends
// there; -1 when there is none.
int castling_right_at(BoardThread &t, Colour colour, int king, int rook_or_destination,
                      bool destination = false) {
    const CastleLayout &c = t.board.castle_layout;
    if (king != c.king_from[colour]) return -1;
    for (const bool king_side : {true, false}) {
        const int right = castle_right_index(colour, king_side);
        const int square = destination ? castle_king_to(right) : c.rook_from[right];
        if ((t.board.state->castling & castle_right_bit(right)) && square == rook_or_destination)
            return right;
    }
    return -1;
}

} // namespace

Move move_from_text(BoardThread &t, const char *word) {
    for (int i = 0; i < 4; ++i) {
        const char low = i % 2 ? '1' : 'a', high = i % 2 ? '8' : 'h';
        if (word[i] < low || word[i] > high) return 0; // off the board: the empty move, which matches nothing
    }
    const int from = make_square(word[0] - 'a', word[1] - '1');
    const int to = make_square(word[2] - 'a', word[3] - '1');
    Move m = make_move_word(from, to);
    const PieceCode piece = t.board.mailbox[from];
    if ((piece == W_KING || piece == B_KING) && (from - to == 2 || to - from == 2))
        m |= MOVE_KIND_CASTLE << 12;
    // In Chess960 a castling is written as the king taking its own rook.
    if (uci_chess960 && (piece == W_KING || piece == B_KING) &&
        t.board.mailbox[to] == piece + (W_ROOK - W_KING)) {
        const int right = castling_right_at(t, piece == W_KING ? White : Black, from, to);
        if (right >= 0) return make_move_word(from, castle_king_to(right), MOVE_KIND_CASTLE);
    }
    if ((piece == W_PAWN || piece == B_PAWN) && to != 0 && to == t.board.state->ep_square)
        m |= MOVE_KIND_EN_PASSANT << 12;
    return m;
}

void play_move(BoardThread &t, Move move) {
    move &= MOVE_MASK;
    if (t.board.white_to_move) {
        // The make counts the move again; leaving the low 12 bits as they were keeps the poll away.
        if (t.white_move_count & (POLL_INTERVAL_MOVES - 1)) --t.white_move_count;
        make_move_white(t, move);
    } else {
        --t.black_move_count;
        make_move_black(t, move);
    }
}

void take_back_move(BoardThread &t, Move move) {
    move &= MOVE_MASK;
    if (t.board.white_to_move)
        unmake_move_black(t, move);
    else
        unmake_move_white(t, move);
}

namespace {

// Room for every pseudo-legal move of a side with at most sixteen men (a queen has at most 27 moves) and
// its two castlings. Moves are only played on positions that passed the set-up checks, which bound the men.
constexpr int POSITION_MOVE_LIST_SIZE = 512;
static_assert(POSITION_MOVE_LIST_SIZE >= 16 * 27 + 2 + 1);
// The deepest line of a search must fit above the last move of the game.
static_assert(SEARCH_KEY_RESERVE > MAX_SEARCH_PLY + SEARCH_ROOT_SLOT + 1);

template <Colour Us> Move *candidate_moves(BoardThread &t, Move *list) {
    constexpr Colour Them = Side<Us>::them;
    const uint64_t their_attacks = Us == White ? t.board.state->black_attacks : t.board.state->white_attacks;
    if (their_attacks & t.board.piece_bb[Side<Us>::king]) return gen_evasions<Us>(t, list, ALL_SQUARES);
    Move *end = gen_captures<Us>(t, list, t.board.piece_bb[Side<Them>::all]);
    return gen_quiet<Us>(t, end);
}

// Plays m if the generator offers it and it does not leave the mover's own king attacked; says whether
// it was played.
template <Colour Us> bool play_if_legal(BoardThread &t, Move m) {
    Move list[POSITION_MOVE_LIST_SIZE];
    Move *end = candidate_moves<Us>(t, list);
    for (Move *p = list; p < end; ++p) {
        if ((*p & MOVE_MASK) != m) continue;
        play_move(t, m);
        const int king = Us == White ? t.board.white_king_square : t.board.black_king_square;
        if (!square_attacked<Side<Us>::them>(t, king)) return true;
        take_back_move(t, m);
        return false;
    }
    return false;
}

bool play_if_legal(BoardThread &t, Move m) {
    return t.board.white_to_move ? play_if_legal<White>(t, m) : play_if_legal<Black>(t, m);
}

uint32_t promotion_kind(char c) {
    switch (c) {
    case 'n':
        return MOVE_KIND_PROMO_KNIGHT;
    case 'b':
        return MOVE_KIND_PROMO_BISHOP;
    case 'r':
        return MOVE_KIND_PROMO_ROOK;
    case 'q':
        return MOVE_KIND_PROMO_QUEEN;
    default:
        return 0;
    }
}

// Chess960 GUIs may also write a castling as the king's move to its destination (e1g1), as standard
// chess does. That reading is taken only when the text is no other move: a king's step to g1 that is a
// legal move of its own is played as that move.
Move castling_to_destination(BoardThread &t, Move m) {
    const int from = move_from(m), to = move_to(m);
    const PieceCode piece = t.board.mailbox[from];
    if ((m & MOVE_SPECIAL_BITS & ~(MOVE_KIND_CASTLE << 12)) || (piece != W_KING && piece != B_KING)) return 0;
    const int right = castling_right_at(t, piece == W_KING ? White : Black, from, to, true);
    return right < 0 ? 0 : make_move_word(from, to, MOVE_KIND_CASTLE);
}

} // namespace

void apply_moves(BoardThread &t, const char *text) {
    // A position that failed its checks gets no moves: they could take a king or move a missing rook.
    if (!board_ready) return;
    const char *p = text;
    while (*p) {
        // Past this many moves the state stack and the key list would have no room left for a search.
        if (t.board.state - t.board.state_stack >= MAX_GAME_PLY) break;
        attack_pass(t);
        Word w = next_word(p);
        Move m = move_from_text(t, w.begin);
        if (w.length() == 5) m |= promotion_kind(w.begin[4]) << 12;
        if (m != 0 && !play_if_legal(t, m) && uci_chess960) play_if_legal(t, castling_to_destination(t, m));
        p = w.next;
        while (*p == ' ') ++p;
    }
    // The position reached has its attack sets too, like a freshly set-up one.
    attack_pass(t);
}

bool move_is_legal(BoardThread &t, Move move) {
    move &= MOVE_MASK;
    if (move == 0 || !play_if_legal(t, move)) return false;
    take_back_move(t, move);
    return true;
}

void handle_position(EvalThread &t, const char *text) {
    // The node counts start afresh with every position, not only with every search.
    t.white_move_count = t.black_move_count = t.null_move_count = 0;
    Word first = next_word(text);
    const char *p = text;
    if (first.is("startpos")) {
        parse_fen(t, START_FEN);
        p = first.next;
    } else if (first.is("fen")) {
        p = parse_fen(t, first.next);
    }
    Word second = next_word(p);
    if (second.is("moves")) apply_moves(t, second.next);
    if (new_game_pending) std::memset(t.gain_table, 0, sizeof t.gain_table);
}

} // namespace zephalin
