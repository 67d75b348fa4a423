// The position evaluation as a whole: reference values, the cache, the lazy estimate, the gain table,
// pawn endings and the colour symmetry of every term.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/evasions.hpp"
#include "board/movegen.hpp"
#include "board/types.hpp"
#include "eval/attack_pass.hpp"
#include "eval/evaluate.hpp"
#include "eval/material.hpp"
#include "eval/pawns.hpp"
#include "eval/tables.hpp"
#include "search/conventions.hpp"
#include "shell/position.hpp"
#include "shell/setup.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// An ordinary move (no castling, promotion or en passant) from its coordinate text.
Move word(const char *text) {
    return make_move_word(make_square(text[0] - 'a', text[1] - '1'),
                          make_square(text[2] - 'a', text[3] - '1'));
}

class Evaluation : public testing::Test {
  protected:
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
    }
};

// Sets up a FEN (quietly) and evaluates it in full with the unbounded window.
const PlyState &evaluate_fen(const std::string &fen) {
    testing::internal::CaptureStdout();
    set_position_from_fen(t, fen.c_str());
    testing::internal::GetCapturedStdout();
    clear_eval_cache(t);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    return *t.board.state;
}

// Plays moves from the start position and evaluates the last position with the move that led to it.
const PlyState &evaluate_line(std::initializer_list<const char *> moves, int32_t lower = -EVAL_UNBOUNDED,
                              int32_t upper = EVAL_UNBOUNDED) {
    handle_position(t, "startpos");
    Move last = 0;
    for (const char *text : moves) play_move(t, last = word(text));
    evaluate(t, lower, upper, last);
    return *t.board.state;
}

// The same position with the colours exchanged: ranks mirrored, piece colours, the side to move, the
// castling rights and the en-passant square swapped.
std::string flip_fen(const std::string &fen) {
    auto swap_case = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::isalpha(u) ? std::toupper(u) : c);
    };
    const size_t space = fen.find(' ');
    std::string rows[8];
    int row = 0;
    for (char c : fen.substr(0, space)) {
        if (c == '/')
            ++row;
        else
            rows[row] += swap_case(c);
    }
    std::string flipped;
    for (int r = 7; r >= 0; --r) flipped += rows[r] + (r ? "/" : "");
    char side[2], castling[8], ep[4];
    int halfmove = 0, fullmove = 1;
    std::sscanf(fen.c_str() + space, " %1s %7s %3s %d %d", side, castling, ep, &halfmove, &fullmove);
    std::string rights;
    for (char c : {'k', 'q', 'K', 'Q'}) // swapped, in the usual order
        if (std::strchr(castling, c)) rights += swap_case(c);
    if (rights.empty()) rights = "-";
    std::string passant = ep;
    if (passant != "-") passant[1] = passant[1] == '3' ? '6' : '3';
    return flipped + (side[0] == 'w' ? " b " : " w ") + rights + ' ' + passant + ' ' +
           std::to_string(halfmove) + ' ' + std::to_string(fullmove);
}

uint64_t mirror(uint64_t b) { return __builtin_bswap64(b); }

// Plays a line from the start position and evaluates every position as the search does, with the
// unbounded window except at lazy_ply, whose window lies far above any estimate.
void walk_moves(std::initializer_list<const char *> moves, int lazy_ply = -1) {
    int ply = 0;
    for (const char *text : moves) {
        const Move move = word(text);
        play_move(t, move);
        const bool lazy = ply++ == lazy_ply;
        evaluate(t, lazy ? 100 : -EVAL_UNBOUNDED, lazy ? 200 : EVAL_UNBOUNDED, move);
    }
}
void walk_line(std::initializer_list<const char *> moves, int lazy_ply = -1) {
    handle_position(t, "startpos");
    walk_moves(moves, lazy_ply);
}

} // namespace

TEST_F(Evaluation, ReferenceValues) {
    struct Case {
        const char *fen;
        int eval;
        int positional; // kUnchecked where the reference gives none
        int flags;
    };
    constexpr int kUnchecked = 1 << 30;
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0x03},
        {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", 486, -194, 0x82},
        {"4k3/8/8/8/8/8/4P3/R3K2r w - - 0 1", 30, kUnchecked, 0x0B},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 617, 28, kUnchecked},
    };
    for (const Case &c : cases) {
        const PlyState &st = evaluate_fen(c.fen);
        EXPECT_EQ(st.eval, c.eval) << c.fen;
        if (c.positional != kUnchecked) {
            EXPECT_EQ(st.positional, c.positional) << c.fen;
        }
        if (c.flags != kUnchecked) {
            EXPECT_EQ(st.flags, c.flags) << c.fen;
        }
        EXPECT_EQ(st.lazy_count, 0) << c.fen;
    }
}

TEST_F(Evaluation, ReferenceLines) {
    const PlyState &e4 = evaluate_line({"e2e4"});
    EXPECT_EQ(e4.eval, -34);
    EXPECT_EQ(e4.positional, 34);
    EXPECT_EQ(e4.lazy_count, 0);
    EXPECT_EQ(evaluate_line({"e2e4", "e7e5", "g1f3", "b8c6"}).eval, -6);
}

TEST_F(Evaluation, CacheHitReturnsStoredValueBeforeAnyEstimate) {
    const PlyState &full = evaluate_line({"e2e4"});
    const int stored = full.eval;
    EXPECT_EQ(t.eval_cache[full.key & EVAL_CACHE_MASK],
              (full.key & ~uint64_t{0xFFFF}) | static_cast<uint16_t>(stored));

    // A window far above the estimate would give a lazy value; the cached one comes first.
    const PlyState &hit = evaluate_line({"e2e4"}, 100, 200);
    EXPECT_EQ(hit.eval, stored);
    EXPECT_EQ(hit.positional, 34);
    EXPECT_EQ(hit.lazy_count, 0);

    // Without the entry the same window gives the estimate: the parent's positional value plus the
    // pawn's piece-square change (2 in the opening, 1 in the endgame, blended at phase 32).
    clear_eval_cache(t);
    const PlyState &lazy = evaluate_line({"e2e4"}, 100, 200);
    EXPECT_EQ(lazy.eval, -2);
    EXPECT_EQ(lazy.positional, 2);
    EXPECT_EQ(lazy.lazy_count, 1);
    // An estimate stores nothing.
    EXPECT_NE(t.eval_cache[lazy.key & EVAL_CACHE_MASK] & ~uint64_t{0xFFFF}, lazy.key & ~uint64_t{0xFFFF});
}

// Each estimate in a row widens the next one's margin by 16: after two estimates a value 20 outside the
// window is evaluated in full, one 40 outside is estimated again.
TEST_F(Evaluation, LazyMarginGrowsAlongTheLine) {
    for (int outside : {20, 40}) {
        new_game(t);
        handle_position(t, "startpos");
        play_move(t, word("e2e4"));
        evaluate(t, 100, 200, word("e2e4"));
        play_move(t, word("e7e5"));
        evaluate(t, 100, 200, word("e7e5"));
        ASSERT_EQ(t.board.state->lazy_count, 2);
        // Black to move after Nf3: the window is White's, the estimate the parent's value plus the
        // knight's piece-square change.
        const Move nf3 = word("g1f3");
        const int estimate =
            t.board.state->positional +
            blend_phase(piece_square_table[W_KNIGHT][F3] - piece_square_table[W_KNIGHT][G1], 32);
        play_move(t, nf3);
        evaluate(t, estimate + outside, estimate + outside + 100, nf3);
        EXPECT_EQ(t.board.state->lazy_count, outside > 32 ? 3 : 0) << outside;
        if (outside > 32) {
            EXPECT_EQ(t.board.state->eval, -estimate); // material is level
        }
    }
}

// The unbounded window never gives an estimate, nor do the widest 32-bit bounds (whose arithmetic must
// not overflow).
TEST_F(Evaluation, UnboundedWindowsNeverEstimate) {
    struct Window {
        int32_t lower, upper;
    };
    for (Window w : {Window{-EVAL_UNBOUNDED, EVAL_UNBOUNDED}, Window{INT32_MIN, INT32_MAX}}) {
        clear_eval_cache(t);
        EXPECT_EQ(evaluate_line({"e2e4"}, w.lower, w.upper).lazy_count, 0);
        EXPECT_EQ(evaluate_line({"e2e4", "e7e5"}, w.lower, w.upper).lazy_count, 0);
        EXPECT_EQ(evaluate_line({"d2d4", "d7d5", "c2c4", "d5c4"}, w.lower, w.upper).lazy_count, 0);
    }
}

// Material the index cannot describe is valued by the plain count, with only the null-move flags; a
// missing king reads nothing outside the tables (the sanitizer build checks the reads).
TEST_F(Evaluation, IrregularMaterialAndMissingKings) {
    struct Case {
        const char *fen;
        int flags;
    };
    const Case cases[] = {
        {"4k3/pppppppp/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", 0x00},   // nine White pawns
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/QQQ1K3 w - - 0 1", 0x02}, // three White queens
        {"4k3/8/8/8/8/8/8/NNN1K2n b - - 0 1", 0x03},              // three White knights
    };
    for (const Case &c : cases) {
        const PlyState &st = evaluate_fen(c.fen);
        EXPECT_EQ(st.flags, c.flags) << c.fen;
        EXPECT_EQ(st.positional, (t.board.white_to_move ? st.eval : -st.eval) - material_fallback(t))
            << c.fen;
        const int value = st.eval;
        EXPECT_EQ(evaluate_fen(flip_fen(c.fen)).eval, value) << c.fen;
    }
    for (const char *fen : {"8/8/8/8/8/8/4P3/R3K3 w - - 0 1", "4k3/4p3/8/8/8/8/8/8 b - - 0 1",
                            "r3k3/8/8/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1"}) {
        const int value = evaluate_fen(fen).eval;
        EXPECT_EQ(evaluate_fen(flip_fen(fen)).eval, value) << fen;
    }
}

TEST_F(Evaluation, GainTableUpdates) {
    auto entry = [](PieceCode piece, const char *move) {
        return t.gain_table[gain_index(piece, word(move))];
    };
    // A quiet move from a fully evaluated parent records the mover's positional gain.
    walk_line({"e2e4"});
    EXPECT_EQ(entry(W_PAWN, "e2e4"), 34);
    // The entry keeps the larger gain and otherwise decays by one (a new position command after a new
    // game would clear the table, so the line is walked from the board as it stands).
    take_back_move(t, word("e2e4"));
    walk_moves({"g1f3", "g8f6", "e2e4"});
    const int gain = t.board.state->positional - t.board.state[-1].positional;
    EXPECT_EQ(entry(W_PAWN, "e2e4"), gain > 34 ? gain : (gain < 34 ? 33 : 34));

    // A capture never updates the table.
    new_game(t);
    walk_line({"e2e4", "d7d5", "e4d5"});
    EXPECT_EQ(entry(W_PAWN, "e4d5"), 0);

    // Nor does a move after a lazy estimate; the same move after a full evaluation does.
    new_game(t);
    walk_line({"e2e4", "e7e5"}, 0);
    ASSERT_EQ(t.board.state[-1].lazy_count, 1);
    EXPECT_EQ(entry(B_PAWN, "e7e5"), 0);
    new_game(t);
    walk_line({"e2e4", "e7e5"});
    const int black_gain = t.board.state[-1].positional - t.board.state->positional;
    ASSERT_NE(black_gain, 0);
    EXPECT_EQ(entry(B_PAWN, "e7e5"), black_gain > 0 ? black_gain : -1);
}

TEST_F(Evaluation, FiftyMoveDamping) {
    struct Case {
        int value, reversible, damped;
    };
    for (Case c : {Case{640, 100, 140}, Case{640, 50, 640}, Case{640, 51, 630}, Case{-641, 100, -140}})
        EXPECT_EQ(fifty_move_damping(c.value, c.reversible), c.damped) << c.value << " at " << c.reversible;
    // Through the whole evaluation: the rook-and-pawns position at 100 reversible half-moves.
    EXPECT_EQ(evaluate_fen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 100 80").eval, 14 * 617 / 64);
}

TEST_F(Evaluation, BishopKnightCorners) {
    struct Case {
        const char *fen;
        int lone_king, distance;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", E5, 11},  // 2 * 4 + 3
        {"8/8/8/8/8/1K6/8/1BN4k w - - 0 1", H1, 0},  // the corner of the light-square bishop
        {"7k/8/8/8/8/1K6/8/1BN5 w - - 0 1", H8, 14}, // the other colour's corner: 2 * 7 + 0
        {"7k/8/8/8/8/1K6/8/2N1B3 w - - 0 1", H8, 0}, // a dark-square bishop's corner
    };
    for (const Case &c : cases) {
        evaluate_fen(c.fen);
        EXPECT_EQ(kbnk_corner_distance(t, c.lone_king), c.distance) << c.fen;
    }
}

// A lone knight or bishop with pawns that cannot win is valued 0, for either colour.
TEST_F(Evaluation, LoneMinorFortresses) {
    struct Case {
        const char *fen;
        bool drawn;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/7P/2B5/4K3 w - - 0 1", true},     // light bishop, h-pawn, king in the dark corner
        {"7k/8/8/8/8/7P/3B4/4K3 w - - 0 1", false},    // the bishop of the corner's colour
        {"7k/6p1/7p/7P/8/8/2B5/4K3 w - - 0 1", false}, // the exception: h5 against h6 and g7
        {"k7/8/8/8/8/P7/3B4/4K3 w - - 0 1", true},     // dark bishop, a-pawn, king on a8
        {"k7/P7/8/8/8/8/8/2N1K3 w - - 0 1", true},     // knight and a7 with the king on a8
        {"1k6/P7/8/8/8/8/8/2N1K3 b - - 0 1", true},    // the king next to a8
        {"4k3/8/8/8/8/8/8/2N1K3 w - - 0 1", true},     // no pawn at all
        {"4k3/8/8/8/8/8/3P4/2N1K3 w - - 0 1", false},  // a centre pawn
    };
    for (const Case &c : cases) {
        for (const std::string &fen : {std::string(c.fen), flip_fen(c.fen)}) {
            const int value = evaluate_fen(fen).eval;
            if (c.drawn)
                EXPECT_EQ(value, 0) << fen;
            else
                EXPECT_NE(value, 0) << fen;
        }
    }
}

TEST_F(Evaluation, PawnEndings) {
    // King h1 and pawn h2 against king a1 and pawn a7.
    EXPECT_EQ(evaluate_fen("8/p7/8/8/8/8/7P/k6K w - - 0 1").eval, -11);
    // Draws: the rook pawn with the defending king in its corner, the pawn that cannot be escorted.
    for (const char *fen : {"k7/P7/8/8/8/8/8/7K w - - 0 1", "k7/P7/8/8/8/8/8/7K b - - 0 1",
                            "k7/8/K7/P7/8/8/8/8 w - - 0 1", "k7/8/K7/P7/8/8/8/8 b - - 0 1",
                            "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1",
                            "4P3/8/8/8/8/8/8/k1K5 w - - 0 1", "8/8/8/8/8/8/8/K1k1p3 b - - 0 1"})
        EXPECT_EQ(evaluate_fen(fen).eval, 0) << fen;
    // A race: the a-pawn outruns the Black king while the h-pawn, shut in by its own king, is no runner.
    // With White to move it is worth 50 * 5 + 150 more; with Black to move the h-pawn is too close.
    for (const char *fen : {"8/8/P7/8/7p/8/8/2K4k w - - 0 1", "8/8/P7/8/7p/8/8/2K4k b - - 0 1"}) {
        const PlyState &st = evaluate_fen(fen);
        const MaterialEntry &m = material_table[material_index(st.material)];
        const int base = (m.value + endgame(pawn_hash_entry(t, st.pawn_key).score + st.pst)) * m.scale / 128;
        const int white_view = t.board.white_to_move ? base + 50 * 5 + 150 : base;
        EXPECT_EQ(st.eval, t.board.white_to_move ? white_view : -white_view) << fen;
    }
    // A won king-and-pawn ending: 75 per pawn rank + 250 + the piece-square endgame, either side to move.
    for (const char *fen : {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1"}) {
        const PlyState &st = evaluate_fen(fen);
        const int white_view = 75 * 4 + 250 + endgame(st.pst);
        EXPECT_EQ(st.eval, t.board.white_to_move ? white_view : -white_view) << fen;
        // The base of the next position's estimate describes this one.
        EXPECT_EQ(st.positional, white_view - material_table[material_index(st.material)].value) << fen;
        EXPECT_EQ(st.lazy_count, 0);
        EXPECT_EQ(st.white_xray_blockers | st.black_xray_blockers, 0u);
        // Pawn endings store nothing in the cache.
        EXPECT_NE(t.eval_cache[st.key & EVAL_CACHE_MASK] & ~uint64_t{0xFFFF}, st.key & ~uint64_t{0xFFFF})
            << fen;
    }
}

namespace {

// The board as a FEN (castling rights, en-passant square and half-move count included).
std::string board_fen() {
    static const char letters[] = " PNKBBRQ pnkbbrq";
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const PieceCode c = t.board.mailbox[make_square(f, r)];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += letters[c];
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (r) fen += '/';
    }
    const PlyState &st = *t.board.state;
    fen += t.board.white_to_move ? " w " : " b ";
    std::string rights;
    if (st.castling & CASTLE_WHITE_KING) rights += 'K';
    if (st.castling & CASTLE_WHITE_QUEEN) rights += 'Q';
    if (st.castling & CASTLE_BLACK_KING) rights += 'k';
    if (st.castling & CASTLE_BLACK_QUEEN) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    if (st.ep_square) {
        fen += ' ';
        fen += static_cast<char>('a' + file_of(st.ep_square));
        fen += static_cast<char>('1' + rank_of(st.ep_square));
    } else {
        fen += " -";
    }
    return fen + ' ' + std::to_string(st.reversible) + " 1";
}

// A random position: two kings and a random choice of the other pieces, pawns off the edge ranks.
std::string random_placement(std::mt19937 &rng, int kind) {
    char grid[64] = {};
    auto place = [&](char piece) {
        for (;;) {
            const int sq = static_cast<int>(rng() % 64);
            const bool pawn = piece == 'P' || piece == 'p';
            if (grid[sq] || (pawn && (sq < 8 || sq >= 56))) continue;
            grid[sq] = piece;
            return;
        }
    };
    place('K');
    place('k');
    // full sets, pawns only, a few pieces, mostly pawns with a lone minor piece or two
    for (const char *p = "QRRBBNNPPPPPPPP"; *p; ++p) {
        const bool pawn = *p == 'P';
        const unsigned chance = kind == 1   ? (pawn ? 60 : 0)
                                : kind == 2 ? 35
                                : kind == 3 ? (pawn ? 40 : 8)
                                            : 70;
        if (rng() % 100 < chance) place(*p);
        if (rng() % 100 < chance) place(static_cast<char>(std::tolower(*p)));
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = grid[r * 8 + f];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (r) fen += '/';
    }
    fen += rng() % 2 ? " w - - " : " b - - ";
    return fen + std::to_string(rng() % 3 == 0 ? 40 + rng() % 60 : rng() % 20) + " 1";
}

// Evaluates a FEN in full and checks the attack sets against the attack pass and the value against the
// colour-flipped position. False when the position is not used (not ready for a search, or a pawn
// structure that is not colour-symmetric by construction: connected passers pair with the first two
// passers in square order, which is no mirror rule once a side has three).
bool check_symmetry(const std::string &fen) {
    testing::internal::CaptureStdout();
    set_position_from_fen(t, fen.c_str());
    testing::internal::GetCapturedStdout();
    if (!board_ready) return false;
    const PawnEntry &pawns = pawn_hash_entry(t, t.board.state->pawn_key);
    if (std::popcount(pawns.white_passed_files) > 2 || std::popcount(pawns.black_passed_files) > 2)
        return false;

    const PlyState st = evaluate_fen(fen);
    uint8_t pins_white[64], pins_black[64];
    std::memcpy(pins_white, t.pin_source_white, 64);
    std::memcpy(pins_black, t.pin_source_black, 64);
    attack_pass(t);
    const PlyState &pass = *t.board.state;
    EXPECT_EQ(st.white_attacks, pass.white_attacks) << fen;
    EXPECT_EQ(st.black_attacks, pass.black_attacks) << fen;
    EXPECT_EQ(st.white_checkers, pass.white_checkers) << fen;
    EXPECT_EQ(st.black_checkers, pass.black_checkers) << fen;
    EXPECT_EQ(st.white_xray_blockers, pass.white_xray_blockers) << fen;
    EXPECT_EQ(st.black_xray_blockers, pass.black_xray_blockers) << fen;
    for (uint64_t b = st.white_xray_blockers; b; b &= b - 1)
        EXPECT_EQ(pins_white[std::countr_zero(b)], t.pin_source_white[std::countr_zero(b)]) << fen;
    for (uint64_t b = st.black_xray_blockers; b; b &= b - 1)
        EXPECT_EQ(pins_black[std::countr_zero(b)], t.pin_source_black[std::countr_zero(b)]) << fen;

    const std::string flipped = flip_fen(fen);
    const PlyState &fl = evaluate_fen(flipped);
    EXPECT_TRUE(board_ready) << flipped;
    EXPECT_EQ(fl.eval, st.eval) << fen << " / " << flipped;
    EXPECT_EQ(fl.positional, -st.positional) << fen << " / " << flipped;
    EXPECT_EQ(fl.white_attacks, mirror(st.black_attacks)) << fen;
    EXPECT_EQ(fl.white_checkers, mirror(st.black_checkers)) << fen;
    EXPECT_EQ(fl.black_xray_blockers, mirror(st.white_xray_blockers)) << fen;
    return true;
}

// Random legal moves from the start position, each position evaluated as the search does. Returns the
// positions reached as FENs with the values the played line gave them.
std::vector<std::pair<std::string, int>> random_game(std::mt19937 &rng, int plies) {
    std::vector<std::pair<std::string, int>> reached;
    handle_position(t, "startpos");
    for (int ply = 0; ply < plies; ++ply) {
        Move list[MOVE_LIST_SIZE];
        const bool white = t.board.white_to_move;
        const PlyState &st = *t.board.state;
        const bool in_check = white ? st.black_checkers : st.white_checkers;
        Move *end;
        if (in_check)
            end = white ? gen_evasions_white(t, list, ALL_SQUARES) : gen_evasions_black(t, list, ALL_SQUARES);
        else if (white)
            end = gen_quiet_white(t, gen_captures_white(t, list, t.board.piece_bb[BLACK_PIECES]));
        else
            end = gen_quiet_black(t, gen_captures_black(t, list, t.board.piece_bb[WHITE_PIECES]));
        std::shuffle(list, end, rng);
        bool moved = false;
        for (Move *m = list; m < end && !moved; ++m) {
            const Move move = *m & MOVE_MASK;
            play_move(t, move);
            evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, move);
            // The mover's king attacked: take the move back.
            if (white ? t.board.state->black_checkers : t.board.state->white_checkers)
                take_back_move(t, move);
            else
                moved = true;
        }
        if (!moved) break;
        reached.emplace_back(board_fen(), t.board.state->eval);
    }
    return reached;
}

} // namespace

// Each full evaluation leaves the same attack, checker and x-ray sets as the plain attack pass, and a
// position with the colours exchanged evaluates to the same value for its side to move: positions from
// random play (which must also evaluate alike when set up from their FEN) and random placements.
TEST_F(Evaluation, ColourFlipAndAttackPass) {
    std::mt19937 rng(20261222);
    int from_play = 0, placed = 0;
    for (int game = 0; game < 12; ++game) {
        for (const auto &[fen, value] : random_game(rng, 120)) {
            EXPECT_EQ(evaluate_fen(fen).eval, value) << fen;
            from_play += check_symmetry(fen);
        }
    }
    for (int n = 0; n < 1600; ++n) placed += check_symmetry(random_placement(rng, n % 4));
    EXPECT_GT(from_play, 300);
    EXPECT_GT(placed, 300);
}

// Irregular material is counted once and handed on while it stays the same: after a capture, an en-passant
// capture or a promotion the count is redone, and a null move hands it on. Along each line every record
// holds either no count or the board's own, and every position evaluates as when it is set up afresh.
TEST_F(Evaluation, IrregularBalanceFollowsTheMaterial) {
    struct Case {
        const char *fen;
        std::vector<const char *> moves; // "0000" is a null move
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", {"e1e2", "e8e7", "0000", "e7e8"}}, // nothing taken
        {"4k3/8/8/8/8/8/1q6/QQQ1K3 b - - 0 1", {"b2a1", "b1a1", "e8d7"}},      // a queen taken by each side
        {"4k3/8/8/8/8/8/3r4/QQ1NK3 b - - 0 1", {"d2d1", "e1d1", "e8e7"}},      // a knight, then the rook
        {"4k3/8/8/3pP3/8/8/8/QQ2K3 w - d6 0 2", {"e5d6", "e8f7", "d6d7"}},     // en passant, then a pawn move
        {"4k3/1P6/8/8/8/8/8/QQ2K3 w - - 0 1", {"b7b8q", "e8d7", "b8b7"}},      // a third queen
        {"r3k3/1P6/8/8/8/8/8/QQ2K3 w - - 0 1", {"b7a8n", "e8d7", "0000", "d7c8"}}, // taking and promoting
    };
    auto holds_own_count = [](const std::string &where) {
        const int32_t counted = t.board.state->counted_balance;
        if (counted) {
            EXPECT_EQ(counted - COUNTED_BALANCE_BIAS, material_fallback(t)) << where;
        }
    };
    for (const Case &c : cases) {
        std::vector<std::pair<std::string, int>> reached;
        const PlyState &start = evaluate_fen(c.fen);
        ASSERT_TRUE(start.material & MATERIAL_IRREGULAR) << c.fen;
        EXPECT_EQ(start.counted_balance - COUNTED_BALANCE_BIAS, material_fallback(t)) << c.fen;
        std::string line = c.fen;
        for (const char *text : c.moves) {
            line += std::string(" ") + text;
            if (!std::strcmp(text, "0000")) {
                const int32_t before = t.board.state->counted_balance;
                null_move_make(t);
                EXPECT_EQ(t.board.state->counted_balance, before) << line;
                continue;
            }
            Move move = move_from_text(t, text);
            ASSERT_NE(move, 0u) << line;
            if (text[4]) move |= (text[4] == 'q' ? MOVE_KIND_PROMO_QUEEN : MOVE_KIND_PROMO_KNIGHT) << 12;
            play_move(t, move);
            holds_own_count(line);
            evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, move);
            holds_own_count(line);
            if (t.board.state->material & MATERIAL_IRREGULAR) {
                EXPECT_NE(t.board.state->counted_balance, 0) << line;
            }
            reached.emplace_back(board_fen(), t.board.state->eval);
        }
        for (const auto &[fen, value] : reached)
            EXPECT_EQ(evaluate_fen(fen).eval, value) << c.fen << " -> " << fen;
    }
}
