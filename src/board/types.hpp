// Squares, piece codes, the move word, the board record and its per-ply state stack.
#pragma once

#include <bit>
#include <cstdint>

namespace zephalin {

// What a function that every node calls in another file is declared with. A 32-bit x86 program passes
// arguments on the stack, so each such call would store the thread's record and the callee load it back;
// these take their first three arguments in registers instead, as the 64-bit programs do all of theirs.
#if defined(__i386__)
#define ZEPHALIN_NODE_CALL [[gnu::regparm(3)]]
#else
#define ZEPHALIN_NODE_CALL
#endif

enum Colour : int { White, Black };

// Squares: a1 = 0, b1 = 1, ..., h8 = 63.
// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int make_square(int file, int rank) { return rank * 8 + file; }
constexpr uint64_t bit_of(int sq) { return uint64_t{1} << sq; }

// Bit scans and counts of a set. A 32-bit x86 program has no 64-bit instruction for them, and GCC would
// call a library routine for each; there they work on the two 32-bit halves. An empty set gives 64 for
// the lowest square and -1 for the highest, as the 64-bit instructions do.
#if UINTPTR_MAX > 0xFFFFFFFFu
inline int lowest_square(uint64_t b) { return std::countr_zero(b); }
inline int highest_square(uint64_t b) { return 63 - std::countl_zero(b); }
#else
inline int lowest_square(uint64_t b) {
    const uint32_t low = static_cast<uint32_t>(b);
    return low ? std::countr_zero(low) : 32 + std::countr_zero(static_cast<uint32_t>(b >> 32));
}
inline int highest_square(uint64_t b) {
    const uint32_t high = static_cast<uint32_t>(b >> 32);
    return high ? 63 - std::countl_zero(high) : 31 - std::countl_zero(static_cast<uint32_t>(b));
}
#endif

// Without the hardware count, the library call would be a fifth of the evaluation's time: the bits are
// summed in parallel, in 32-bit halves that every x86 processor adds in one instruction.
inline int popcount(uint64_t b) {
#ifdef __POPCNT__
    return std::popcount(b);
#else
    uint32_t low = static_cast<uint32_t>(b), high = static_cast<uint32_t>(b >> 32);
    low -= (low >> 1) & 0x55555555u;
    high -= (high >> 1) & 0x55555555u;
    low = (low & 0x33333333u) + ((low >> 2) & 0x33333333u);
    high = (high & 0x33333333u) + ((high >> 2) & 0x33333333u);
    // Each byte of either half counts at most 8, so the sum of both fits in a byte.
    const uint32_t bytes = ((low + (low >> 4)) & 0x0F0F0F0Fu) + ((high + (high >> 4)) & 0x0F0F0F0Fu);
    return static_cast<int>((bytes * 0x01010101u) >> 24);
#endif
}

constexpr uint64_t DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
constexpr uint64_t FILES_B_TO_H = 0xFEFEFEFEFEFEFEFEULL;
constexpr uint64_t FILES_A_TO_G = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t ALL_SQUARES = ~uint64_t{0};

using PieceCode = uint8_t;
constexpr PieceCode EMPTY = 0;
constexpr PieceCode W_PAWN = 1, W_KNIGHT = 2, W_KING = 3, W_LIGHT_BISHOP = 4, W_DARK_BISHOP = 5, W_ROOK = 6,
                    W_QUEEN = 7;
constexpr PieceCode B_PAWN = 9, B_KNIGHT = 10, B_KING = 11, B_LIGHT_BISHOP = 12, B_DARK_BISHOP = 13,
                    B_ROOK = 14, B_QUEEN = 15;
// piece_bb indices of all White and all Black pieces.
constexpr int WHITE_PIECES = 0, BLACK_PIECES = 8;
constexpr int BLACK_OFFSET = 8;

// The move word: to (0-5), from (6-11), kind (12-14), check flag (15), ordering value (16-31).
using Move = uint32_t;
constexpr uint32_t MOVE_KIND_NORMAL = 0, MOVE_KIND_CASTLE = 1, MOVE_KIND_EN_PASSANT = 3,
                   MOVE_KIND_PROMO_KNIGHT = 4, MOVE_KIND_PROMO_BISHOP = 5, MOVE_KIND_PROMO_ROOK = 6,
                   MOVE_KIND_PROMO_QUEEN = 7;
constexpr uint32_t MOVE_MASK = 0x7FFF;       // the part that identifies a move
constexpr uint32_t MOVE_CHECK_FLAG = 0x8000; // the mover attacks the enemy king from its destination
constexpr uint32_t MOVE_PROMOTION_BIT = 0x4000;
constexpr uint32_t MOVE_SPECIAL_BITS = 0x7000;

constexpr int move_to(uint32_t m) { return m & 63; }
constexpr int move_from(uint32_t m) { return (m >> 6) & 63; }
constexpr uint32_t move_kind(uint32_t m) { return (m >> 12) & 7; }
constexpr bool move_is_promotion(uint32_t m) { return (m & MOVE_PROMOTION_BIT) != 0; }
constexpr bool move_is_special(uint32_t m) { return (m & MOVE_SPECIAL_BITS) != 0; }
constexpr uint32_t move_order(uint32_t m) { return m >> 16; }
constexpr Move make_move_word(int from, int to, uint32_t kind = MOVE_KIND_NORMAL) {
    return static_cast<Move>(to | (from << 6) | (kind << 12));
}

// A PackedScore is opening * 65536 + endgame, with a signed 16-bit endgame half.
using PackedScore = int32_t;
constexpr PackedScore make_score(int opening, int endgame) {
    return static_cast<PackedScore>(static_cast<uint32_t>(opening) * 65536u + static_cast<uint32_t>(endgame));
}
constexpr int endgame(PackedScore s) { return static_cast<int16_t>(static_cast<uint16_t>(s & 0xFFFF)); }
constexpr int opening(PackedScore s) { return (s - endgame(s)) / 65536; }

// Castling rights.
constexpr uint8_t CASTLE_WHITE_KING = 1, CASTLE_WHITE_QUEEN = 2, CASTLE_BLACK_KING = 4,
                  CASTLE_BLACK_QUEEN = 8;

struct PlyState {
    // First block: copied by every move and null move, then updated incrementally (32 bytes).
    uint64_t key;
    uint64_t pawn_key;
    uint32_t material; // bits 8-26 material index, bits 0-7 phase, bit 31 irregular
    int32_t pst;       // PackedScore
    uint32_t reserved;
    uint8_t castling;
    uint8_t reversible;
    uint8_t ep_square;
    uint8_t captured;
    // Filled by the attack pass and the evaluation for each new position.
    uint64_t white_attacks;
    uint64_t black_attacks;
    uint64_t white_xray_blockers;
    uint64_t black_xray_blockers;
    int32_t eval;
    int32_t positional;
    uint16_t killer1;
    uint16_t killer2;
    uint16_t move;
    uint8_t lazy_count;
    uint8_t saved_flags;
    uint8_t flags;
    // Irregular material's counted balance plus COUNTED_BALANCE_BIAS, 0 while not counted: the evaluation
    // counts it once, and every move and null move that keeps the material hands it on.
    int32_t counted_balance;
    uint64_t black_checkers;
    uint64_t white_checkers;
};

constexpr uint32_t MATERIAL_IRREGULAR = 0x80000000u;
constexpr int32_t COUNTED_BALANCE_BIAS = 1 << 24; // far above any balance, so a counted one is never 0
constexpr int material_index(uint32_t material) { return (material >> 8) & 0x7FFFF; }
constexpr int material_phase(uint32_t material) { return material & 0xFF; }

// The longest game a moves list can bring. The seventy-five-move rule ends every game before 17700 half
// moves (and claims of the fifty-move rule before 12000), so any legal game fits; a longer list is
// played up to here and no further.
constexpr int MAX_GAME_PLY = 18000;
// Room above the game's last move for the keys of the deepest search.
constexpr int SEARCH_KEY_RESERVE = 256;
// The state stack and the key list each hold the game before the root plus every ply of the search. A
// search clears only the records it can reach above the root, so their size costs a search nothing.
constexpr int STATE_STACK_SIZE = MAX_GAME_PLY + SEARCH_KEY_RESERVE;
constexpr int KEY_HISTORY_SIZE = MAX_GAME_PLY + SEARCH_KEY_RESERVE;

// Where each castling right's king and rook start, fixed for the game at set-up (in standard chess the
// corners and the e-file; in Chess960 wherever the start position put them). Rights are indexed by
// their bit: 0 White king side, 1 White queen side, 2 Black king side, 3 Black queen side.
constexpr int CASTLE_RIGHT_COUNT = 4;
constexpr int castle_right_index(Colour c, bool king_side) { return 2 * c + (king_side ? 0 : 1); }
struct CastleLayout {
    uint8_t mask[64]; // rights kept when a piece leaves or is taken on the square
    uint8_t rook_from[CASTLE_RIGHT_COUNT];
    uint8_t king_from[2];               // by colour
    uint64_t path[CASTLE_RIGHT_COUNT];  // must be empty: the king's and the rook's ways, both ends, but them
    uint64_t guard[CASTLE_RIGHT_COUNT]; // must not be attacked: the king's square, its way and destination
};

struct Board {
    uint8_t mailbox[64];
    uint64_t piece_bb[16];
    uint64_t occupied;
    uint64_t occupied_file;
    uint64_t occupied_diag_h1a8;
    uint64_t occupied_diag_a1h8;
    uint8_t white_to_move;
    uint8_t white_king_square;
    uint8_t black_king_square;
    PlyState *state;
    PlyState state_stack[STATE_STACK_SIZE];
    uint64_t key_history[KEY_HISTORY_SIZE];
    int32_t key_history_top;
    // Last, so that the fields above keep the places they had before it.
    CastleLayout castle_layout;
    // The game ply of the position the FEN set up: twice its move number less one, plus one with Black to
    // move. The moves played since add to it (the key list holds one key for each).
    int32_t fen_game_ply;
};

// History counters by moving PieceCode and destination.
using HistoryTable = uint16_t[16][64];

// Positional gain of a quiet move by moving piece and from/to: PieceCode * 4095 + (move & 0xFFF). The row
// stride of 4095 overlaps one from = to pair per row; the one extra entry keeps the last row's never-used
// 0xFFF pair inside the table.
constexpr int GAIN_ROW_STRIDE = 4095;
constexpr int GAIN_TABLE_SIZE = 16 * GAIN_ROW_STRIDE + 1;
constexpr int gain_index(int piece, uint32_t move) {
    return piece * GAIN_ROW_STRIDE + static_cast<int>(move & 0xFFF);
}

// The board's part of a searching thread's record: the position with its state stack and key list, where
// the attack pass found each pinned piece's pinner, the history counters, the node counters (the nodes a
// report shows are their sum; zeroed when a search starts) and the positional gains of quiet moves, which
// the evaluation learns and the move generation orders by.
//
// Each floor adds its part by deriving from the part below (the evaluation's EvalThread, the search's
// SearchThread, the root's RootThread), and the thread pool owns one whole record per thread. A function
// takes the lowest part it uses as its first parameter `t`, so a board function can be handed any higher
// part as it is, and a lower floor never sees a higher floor's fields.
struct BoardThread {
    Board board;
    uint8_t pin_source_white[64];
    uint8_t pin_source_black[64];
    HistoryTable history;
    uint64_t white_move_count;
    uint64_t black_move_count;
    uint64_t null_move_count;
    int16_t gain_table[GAIN_TABLE_SIZE];
};

// What changes with the side to move; routines that depend on the colour are templates over it.
template <Colour Us> struct Side;
template <> struct Side<White> {
    static constexpr Colour them = Black;
    static constexpr PieceCode pawn = W_PAWN, knight = W_KNIGHT, king = W_KING, light_bishop = W_LIGHT_BISHOP,
                               dark_bishop = W_DARK_BISHOP, rook = W_ROOK, queen = W_QUEEN;
    static constexpr int offset = 0; // PieceCode offset of our pieces
    static constexpr int all = WHITE_PIECES, enemy_all = BLACK_PIECES;
    static constexpr int up = 8; // one rank forward
    static constexpr int relative_rank(int sq) { return sq >> 3; }
    static constexpr int relative_square(int sq) { return sq; }
};
template <> struct Side<Black> {
    static constexpr Colour them = White;
    static constexpr PieceCode pawn = B_PAWN, knight = B_KNIGHT, king = B_KING, light_bishop = B_LIGHT_BISHOP,
                               dark_bishop = B_DARK_BISHOP, rook = B_ROOK, queen = B_QUEEN;
    static constexpr int offset = 8;
    static constexpr int all = BLACK_PIECES, enemy_all = WHITE_PIECES;
    static constexpr int up = -8;
    static constexpr int relative_rank(int sq) { return 7 - (sq >> 3); }
    static constexpr int relative_square(int sq) { return sq ^ 56; }
};

} // namespace zephalin
