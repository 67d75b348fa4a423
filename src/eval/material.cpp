/*
 * Turns a material index into a balance, a scale and a flags byte, and counts pieces straight from
 * the board for material that has no index. init_material_table sends every index through
 * compute_material_entry, which decodes it into two Army counts, blends four stage balances by
 * phase, multiplies by the stronger side's winning chances and derives scale and flags from the
 * same counts. The board functions at the end use only the index limits and a plain sum. Until the
 * table is filled its entries are zero, scale included.
 */
#include "eval/material.hpp"

#include <algorithm>

namespace zephalin {

MaterialEntry material_table[MATERIAL_TABLE_SIZE];

namespace {

// The balance is summed once for each of four stages: all pieces, three quarters, a quarter, none.
constexpr int STAGES = 4;
// The names give the phase at which each stage counts in full. 32 is the phase of a full set: 4
// rooks * 3 + 2 queens * 6 + 8 minors. These anchors and the PHASE weights must change together.
constexpr int STAGE_32 = 0, STAGE_24 = 1, STAGE_8 = 2, STAGE_0 = 3;
using StageValues = int[STAGES];

constexpr StageValues PAWN_VALUE = {80, 90, 110, 125};
constexpr StageValues KNIGHT_VALUE = {265, 280, 320, 355};
constexpr StageValues BISHOP_VALUE = {280, 295, 325, 360};
constexpr StageValues ROOK_VALUE = {405, 450, 550, 610};
constexpr StageValues QUEEN_VALUE = {800, 875, 1025, 1150};
constexpr StageValues BISHOP_PAIR = {35, 40, 50, 55};
// A charge, not a bonus: stage_balance subtracts White's test from Black's. Two rooks also trigger
// HEAVY_PIECES, so without a queen they cost 16 + 8 = 24 at the first stage and 32 + 16 = 48 at
// the last.
constexpr StageValues TWO_ROOKS = {16, 20, 28, 32};
constexpr StageValues HEAVY_PIECES = {8, 10, 14, 16};
constexpr StageValues MORE_MINORS = {20, 15, 10, 5};
constexpr StageValues ROOK_PER_PAWN = {5, 4, 2, 0};   // a rook loses this per own pawn above five
constexpr StageValues KNIGHT_PER_PAWN = {0, 2, 4, 5}; // a knight gains this per own pawn above five
constexpr int PAWNS_NEUTRAL = 5;

constexpr int PHASE_ROOK = 3, PHASE_QUEEN = 6, PHASE_MINOR = 1;
constexpr int LONE_MINOR_PAWN_LIMIT = 4; // a lone minor still allows null moves above this many pawns

struct Army {
    int pawns, knights, light, dark, rooks, queens;
    int bishops() const { return light + dark; }
    int minors() const { return knights + bishops(); }
    int pieces() const { return minors() + rooks + queens; }
    bool lone_minor() const { return pieces() == 1 && minors() == 1; }
    // The winning-chance functions select by this sum. Indexed material reaches at most 4 minors +
    // 2 * 2 + 4 = 12.
    int units() const { return knights + bishops() + 2 * rooks + 4 * queens; }
    int points() const { return 9 * queens + 5 * rooks + 3 * minors(); }
    bool only(int n, int b, int r, int q) const {
        return knights == n && bishops() == b && rooks == r && queens == q;
    }
};

// Reads one digit of the mixed-radix index: the division drops the lower digits, the remainder the
// higher ones. range is the largest count plus one.
int count_at(int index, int weight, int range) { return index / weight % range; }

// Index 5188 = 5184 + 4 gives one White pawn (5188 / 5184 % 9 = 1) and one White rook (5188 / 4 %
// 3 = 1297 % 3 = 1); the other digits are 0. Each weight must equal the product of all lower
// ranges, or digits overlap.
void decode(int index, Army &w, Army &b) {
    w.queens = count_at(index, MATERIAL_WEIGHT_W_QUEEN, MAX_INDEXED_QUEENS + 1);
    b.queens = count_at(index, MATERIAL_WEIGHT_B_QUEEN, MAX_INDEXED_QUEENS + 1);
    w.rooks = count_at(index, MATERIAL_WEIGHT_W_ROOK, MAX_INDEXED_ROOKS + 1);
    b.rooks = count_at(index, MATERIAL_WEIGHT_B_ROOK, MAX_INDEXED_ROOKS + 1);
    w.light = count_at(index, MATERIAL_WEIGHT_W_LIGHT, MAX_INDEXED_BISHOPS_PER_COLOUR + 1);
    w.dark = count_at(index, MATERIAL_WEIGHT_W_DARK, MAX_INDEXED_BISHOPS_PER_COLOUR + 1);
    b.light = count_at(index, MATERIAL_WEIGHT_B_LIGHT, MAX_INDEXED_BISHOPS_PER_COLOUR + 1);
    b.dark = count_at(index, MATERIAL_WEIGHT_B_DARK, MAX_INDEXED_BISHOPS_PER_COLOUR + 1);
    w.knights = count_at(index, MATERIAL_WEIGHT_W_KNIGHT, MAX_INDEXED_KNIGHTS + 1);
    b.knights = count_at(index, MATERIAL_WEIGHT_B_KNIGHT, MAX_INDEXED_KNIGHTS + 1);
    w.pawns = count_at(index, MATERIAL_WEIGHT_W_PAWN, MAX_INDEXED_PAWNS + 1);
    b.pawns = count_at(index, MATERIAL_WEIGHT_B_PAWN, MAX_INDEXED_PAWNS + 1);
}

int sign(int x) { return (x > 0) - (x < 0); }

// Swapping the armies exactly negates the result. A new term must keep this, because both colours
// are valued through this one function.
int stage_balance(const Army &w, const Army &b, int st) {
    int t = PAWN_VALUE[st] * (w.pawns - b.pawns) + KNIGHT_VALUE[st] * (w.knights - b.knights) +
            BISHOP_VALUE[st] * (w.bishops() - b.bishops()) + ROOK_VALUE[st] * (w.rooks - b.rooks) +
            QUEEN_VALUE[st] * (w.queens - b.queens);
    t += BISHOP_PAIR[st] * ((w.bishops() == 2) - (b.bishops() == 2));
    t += TWO_ROOKS[st] * ((b.rooks == 2) - (w.rooks == 2));
    t += HEAVY_PIECES[st] * ((b.queens + b.rooks >= 2) - (w.queens + w.rooks >= 2));
    t += MORE_MINORS[st] * sign(w.minors() - b.minors());
    // The sign turns at five pawns: at the first stage a rook loses 5 * 3 = 15 with eight own
    // pawns and gains 5 * 5 = 25 with none. The knight term below runs the other way.
    t += ROOK_PER_PAWN[st] * (-w.rooks * (w.pawns - PAWNS_NEUTRAL) + b.rooks * (b.pawns - PAWNS_NEUTRAL));
    t +=
        KNIGHT_PER_PAWN[st] * (w.knights * (w.pawns - PAWNS_NEUTRAL) - b.knights * (b.pawns - PAWNS_NEUTRAL));
    return t;
}

int material_phase_of(const Army &w, const Army &b) {
    return PHASE_ROOK * (w.rooks + b.rooks) + PHASE_QUEEN * (w.queens + b.queens) +
           PHASE_MINOR * (w.minors() + b.minors());
}

// Blends the two stages around the phase; neighbouring formulas agree at 24 and 8, so the balance
// does not jump. A lone White rook has phase 3, 560 at STAGE_8 and 610 at STAGE_0: (3 * 560 + 5 *
// 610) / 8 = 591.
int interpolated_balance(const Army &w, const Army &b) {
    int t[STAGES];
    for (int st = 0; st < STAGES; ++st) t[st] = stage_balance(w, b, st);
    int d = material_phase_of(w, b);
    if (d >= 24) return ((32 - d) * t[STAGE_24] + (d - 24) * t[STAGE_32]) / 8;
    if (d >= 8) return ((d - 8) * t[STAGE_24] + (24 - d) * t[STAGE_8]) / 16;
    return (d * t[STAGE_8] + (8 - d) * t[STAGE_0]) / 8;
}

// Winning chances in tenths when the stronger side has exactly one pawn.
int one_pawn_factor(const Army &s, const Army &w) {
    int us = s.units(), them = w.units();
    if (them == 1) {
        if (us == 1) return 3;
        // Two units are a rook or two minors. A pair of minors with a bishop in it falls through
        // to the full 10.
        if (us == 2) {
            if (s.rooks == 1) return 7;
            if (s.knights == 2) return w.pawns ? 5 : 3;
        }
        return 10;
    }
    if (them == 2 && w.rooks == 1) return s.only(0, 0, 1, 0) ? 8 : 10;
    if (them == 2) return us == 2 ? 4 : 10;
    if (them >= 3 && us == them) {
        if (w.queens == 1 && them == 4) return 7;
        return w.minors() ? 3 : 5;
    }
    return 10;
}

// Each side must have a bishop on one square colour only, and not the same one. Other pieces are
// ignored, so callers test those counts themselves.
bool opposite_bishops(const Army &a, const Army &b) {
    return (a.light && b.dark && !a.dark && !b.light) || (a.dark && b.light && !a.light && !b.dark);
}

// Winning chances in tenths when the stronger side has no pawn, by its units.
int no_pawn_factor(const Army &s, const Army &w) {
    int us = s.units(), them = w.units();
    bool them_rook = them == 2 && w.rooks == 1;
    bool them_two_minors = them == 2 && w.minors() == 2;
    // The index limits fix what a sum can stand for: five units are queen and minor, rook and
    // three minors, or two rooks and a minor. That is why the last branch of a case needs no test
    // of its own.
    switch (us) {
    case 1:
        return 0;
    case 2:
        if (them == 0) {
            // Two knights cannot force mate against a bare king, but an enemy pawn can remove the
            // stalemate, which leaves some chances.
            if (s.knights == 2) return w.pawns ? 3 : 0;
            return 10;
        }
        if (them == 1) {
            if (s.bishops() == 2 && w.knights == 1) return 8;
            if (s.rooks == 1 && w.knights == 1) return 2;
            return 1;
        }
        return them == 2 ? 1 : 10;
    case 3:
        if (s.rooks == 0) { // three minors
            if (them_rook) return s.bishops() == 2 ? 7 : 2;
            if (them_two_minors) return (s.bishops() == 2 && w.knights == 2) ? 4 : 2;
            return them == 3 ? 2 : 10;
        }
        // rook and minor
        if (them_rook) return 1;
        if (them_two_minors) {
            if (s.bishops() == 1 && w.knights == 2) return 6;
            if (w.knights == 1 && w.bishops() == 1 && opposite_bishops(s, w)) return 7;
            return 2;
        }
        return them == 3 ? 2 : 10;
    case 4:
        if (s.queens == 1) {
            if (them == 2) {
                if (w.knights == 2) return 2;
                if (w.knights == 1) return 8;
                return 7; // two bishops or a rook
            }
            return (them == 3 || them == 4) ? 1 : 10;
        }
        if (s.rooks == 2) {
            if (them == 2) return w.rooks ? 10 : 7;
            if (them == 3) return 2;
            return them == 4 ? 1 : 10;
        }
        if (s.rooks == 1) { // rook and two minors
            if (them == 3) return w.rooks ? 3 : 2;
            return them == 4 ? 2 : 10;
        }
        // four minors
        if (them == 3) return w.rooks ? 4 : 2;
        if (them == 4) return w.queens ? 8 : 1;
        return 10;
    case 5:
        if (s.queens == 1) { // queen and minor
            if (them == 4) {
                if (w.rooks == 2) return s.bishops() ? 7 : 3;
                return 2;
            }
            return them == 5 ? 1 : 10;
        }
        if (s.rooks == 1) { // rook and three minors
            if (them == 4) {
                if (w.rooks == 2) return 7;
                if (w.rooks == 1) return 3;
                if (w.queens == 1) return 9;
                return 1;
            }
            return them == 5 ? 2 : 10;
        }
        // two rooks and a minor
        if (them == 4) {
            if (w.rooks == 2) return 3;
            if (w.rooks == 1) return 2;
            if (w.queens == 1) return s.knights ? 7 : 8;
            return 1;
        }
        return them == 5 ? 1 : 10;
    case 6:
        if (s.queens == 1 && s.rooks == 1) {
            if (them == 4) {
                if (w.minors() == 4) return 2;
                if (w.rooks == 1) return 6;
                if (w.rooks == 2) return 3;
                return 10; // a queen
            }
            if (them == 5) return (w.rooks || w.queens) ? 1 : 10;
            return them == 6 ? 1 : 10;
        }
        if (s.queens == 1) { // queen and two minors
            if (them == 4) return w.minors() == 4 ? 5 : 10;
            if (them == 5) {
                if (w.rooks == 2) return 2;
                if (w.rooks == 1) return 1;
                return 2; // queen and minor
            }
            return them == 6 ? 1 : 10;
        }
        if (s.rooks == 2) { // two rooks and two minors
            if (them == 5) {
                if (w.rooks == 1) return 1;
                if (w.rooks == 2) return 2;
                return 7; // queen and minor
            }
            return them == 6 ? 1 : 10;
        }
        // rook and four minors
        if (them == 5) {
            if (w.rooks == 2) return 3;
            if (w.rooks == 1) return 2;
            return 9; // queen and minor
        }
        if (them == 6) {
            if (!w.queens) return 1;
            return w.rooks ? 4 : 2;
        }
        return 10;
    default:
        break;
    }
    // From seven units up the points decide. Two rooks and three minors have 19, queen, rook and
    // minor 17, so d = 2 and the factor is 2. A side behind in points gets 1.
    if (us >= 7) {
        int d = s.points() - w.points();
        if (d < 2) return 1;
        if (d == 2) return 2;
        if (d == 3) return 4;
        if (d == 4) return 7;
        return 9;
    }
    return 10; // a bare king: the balance is 0 anyway
}

int winning_chance_factor(const Army &s, const Army &w) {
    if (s.pawns >= 2) return 10;
    if (s.pawns == 1) return one_pawn_factor(s, w);
    return no_pawn_factor(s, w);
}

// Only the same piece set on both sides changes the scale. Bare kings with two pawns each give (24
// - 2) * 8 = 176, which enlarges the evaluation; opposite bishops with three pawns each give 48 +
// 12 = 60, less than half. The largest result, 192, fits the byte.
int scale_of(const Army &w, const Army &b) {
    int m = std::max(w.pawns, b.pawns);
    auto both = [&](int n, int bishops, int r, int q) {
        return w.only(n, bishops, r, q) && b.only(n, bishops, r, q);
    };
    if (both(0, 0, 0, 0)) return (24 - m) * 8;
    if (both(0, 1, 0, 0)) return opposite_bishops(w, b) ? 48 + 4 * m : 120 + 2 * m;
    if (both(1, 0, 0, 0)) return 128 + m;
    if (both(0, 0, 0, 1)) return 112 + m;
    if (both(0, 0, 1, 0)) return 96 + 2 * m;
    if (both(0, 1, 1, 0) && opposite_bishops(w, b)) return 112 + m;
    return SCALE_UNCHANGED;
}

// Returns one code, not independent bits: ENDING_QUEENS | ENDING_ROOKS would equal
// ENDING_SAME_BISHOPS. Readers must therefore compare the whole masked field.
uint8_t ending_kind(const Army &w, const Army &b) {
    auto both = [&](int n, int bishops, int r, int q) {
        return w.only(n, bishops, r, q) && b.only(n, bishops, r, q);
    };
    if (both(0, 0, 0, 1)) return ENDING_QUEENS;
    if (both(0, 0, 1, 0)) return ENDING_ROOKS;
    if (both(0, 1, 0, 0)) return opposite_bishops(w, b) ? ENDING_OPPOSITE_BISHOPS : ENDING_SAME_BISHOPS;
    if (both(1, 0, 0, 0)) return ENDING_KNIGHTS;
    if ((w.only(0, 1, 0, 0) && b.only(1, 0, 0, 0)) || (w.only(1, 0, 0, 0) && b.only(0, 1, 0, 0)))
        return ENDING_BISHOP_KNIGHT;
    if (both(0, 0, 0, 0) && w.pawns + b.pawns == 1) return ENDING_ONE_PAWN;
    return 0;
}

uint8_t flags_of(const Army &w, const Army &b) {
    // Both sides must be within the limit. With five pawns on either side, a lone knight of either
    // colour still earns its null-move flag.
    bool few_pawns = w.pawns <= LONE_MINOR_PAWN_LIMIT && b.pawns <= LONE_MINOR_PAWN_LIMIT;
    uint8_t flags = 0;
    if (w.pieces() && !(few_pawns && w.lone_minor())) flags |= FLAG_WHITE_PIECES;
    if (b.pieces() && !(few_pawns && b.lone_minor())) flags |= FLAG_BLACK_PIECES;
    flags |= ending_kind(w, b);
    if (w.lone_minor()) flags |= FLAG_WHITE_LONE_MINOR;
    if (b.lone_minor()) flags |= FLAG_BLACK_LONE_MINOR;
    bool no_pawns = w.pawns + b.pawns == 0;
    if (no_pawns && ((w.only(1, 1, 0, 0) && b.pieces() == 0) || (b.only(1, 1, 0, 0) && w.pieces() == 0)))
        flags |= FLAG_KBNK;
    return flags;
}

int count(BoardThread &t, PieceCode code) { return popcount(t.board.piece_bb[code]); }

} // namespace

MaterialEntry compute_material_entry(int index) {
    Army w, b;
    decode(index, w, b);
    int balance = interpolated_balance(w, b);
    int factor = balance > 0 ? winning_chance_factor(w, b) : winning_chance_factor(b, w);
    MaterialEntry e;
    // Rook against knight without pawns has balance 262 and factor 2, so 262 * 2 / 10 stores 52.
    // Division truncates toward zero, which gives colour-swapped material the exact opposite
    // value.
    e.value = static_cast<int16_t>(balance * factor / 10);
    e.scale = static_cast<uint8_t>(scale_of(w, b));
    e.flags = flags_of(w, b);
    return e;
}

void init_material_table() {
    for (int index = 0; index < MATERIAL_TABLE_SIZE; ++index)
        material_table[index] = compute_material_entry(index);
}

namespace {

// The counts of one side that the index limits and the fallback balance read.
struct BoardArmy {
    // board_army fills these fields by position, so their order must match its initialiser; a swap
    // would still compile.
    int queens, rooks, light, dark, knights, pawns;
    // A count over its limit would spill into another digit: two White queens add 2, the weight of
    // one Black queen, and the index would name a different configuration.
    bool fits_index() const {
        return queens <= MAX_INDEXED_QUEENS && rooks <= MAX_INDEXED_ROOKS &&
               light <= MAX_INDEXED_BISHOPS_PER_COLOUR && dark <= MAX_INDEXED_BISHOPS_PER_COLOUR &&
               knights <= MAX_INDEXED_KNIGHTS && pawns <= MAX_INDEXED_PAWNS;
    }
    // A queen counts as three minors, 975, and a rook as five pawns, 500, with no phase or
    // winning-chance factor. The pair bonus needs both square colours, so two light bishops earn
    // none.
    int32_t value() const {
        constexpr int MINOR = 325, PAWN = 100, BISHOP_PAIR_BONUS = 50;
        return (3 * queens + knights + light + dark) * MINOR + (5 * rooks + pawns) * PAWN +
               (light && dark ? BISHOP_PAIR_BONUS : 0);
    }
};

// Adding off to a White piece code must give the same Black piece, so both colours' codes have to
// keep one order.
BoardArmy board_army(BoardThread &t, int off) {
    return {count(t, W_QUEEN + off),       count(t, W_ROOK + off),   count(t, W_LIGHT_BISHOP + off),
            count(t, W_DARK_BISHOP + off), count(t, W_KNIGHT + off), count(t, W_PAWN + off)};
}

} // namespace

ZEPHALIN_NODE_CALL int32_t material_fallback(BoardThread &t) {
    return board_army(t, 0).value() - board_army(t, BLACK_OFFSET).value();
}

ZEPHALIN_NODE_CALL bool material_fits_index(BoardThread &t) {
    return board_army(t, 0).fits_index() && board_army(t, BLACK_OFFSET).fits_index();
}

// Leaves fallback untouched when it returns false, so the caller must test the result before
// reading it.
ZEPHALIN_NODE_CALL bool material_outside_index(BoardThread &t, int32_t &fallback) {
    const BoardArmy w = board_army(t, 0), b = board_army(t, BLACK_OFFSET);
    if (w.fits_index() && b.fits_index()) return false;
    fallback = w.value() - b.value();
    return true;
}

} // namespace zephalin
