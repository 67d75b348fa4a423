/*
 * Scores the current position and leaves the result in its PlyState, with eval from the side to
 * move and positional from White's side without material. evaluate first settles material and
 * flags, then takes the first route that applies: a cached value, the pawn-ending evaluators, a
 * lazy estimate built on the parent's record, or the full sum of terms. The cached and lazy routes
 * call attack_pass, because only the full route builds the attack sets while scoring. Full results
 * go into the cache, and full or cached ones also feed the gain table.
 */
#include "eval/evaluate.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/attacks.hpp"
#include "eval/attack_pass.hpp"
#include "eval/king.hpp"
#include "eval/material.hpp"
#include "eval/passed.hpp"
#include "eval/pawns.hpp"
#include "eval/pieces.hpp"
#include "eval/tables.hpp"

namespace zephalin {

void clear_eval_cache(EvalThread &t) { std::memset(t.eval_cache, 0, sizeof t.eval_cache); }

// With opening 40, endgame 8 and phase 24 this gives (40 * 24 + 8 * 8) / 32 = 32. A phase above
// FULL_PHASE gives the endgame part a negative weight.
int blend_phase(PackedScore score, int phase) {
    return (opening(score) * phase + endgame(score) * (FULL_PHASE - phase)) / FULL_PHASE;
}

// Starts without a jump, since the factor at 50 would be 64/64; at 82 it is 32/64, so 200 becomes
// 100.
int fifty_move_damping(int value, int reversible) {
    return reversible > FIFTY_MOVE_DAMPING_START ? (FIFTY_MOVE_DAMPING_END - reversible) * value / 64 : value;
}

namespace {

inline int king_distance(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

inline int edge_distance(int sq) {
    return std::min(std::min(file_of(sq), 7 - file_of(sq)), std::min(rank_of(sq), 7 - rank_of(sq)));
}

} // namespace

// For a dark bishop and the lone king on E4, both A1 and H8 are 4 moves away and the edge is 3,
// giving 2 * 4 + 3 = 11.
ZEPHALIN_NODE_CALL int kbnk_corner_distance(BoardThread &t, int lone_king) {
    const bool light = t.board.piece_bb[W_LIGHT_BISHOP] | t.board.piece_bb[B_LIGHT_BISHOP];
    const int c1 = light ? H1 : A1, c2 = light ? A8 : H8;
    return 2 * std::min(king_distance(lone_king, c1), king_distance(lone_king, c2)) +
           edge_distance(lone_king);
}

namespace {

constexpr uint64_t CACHE_KEY_BITS = ~uint64_t{0xFFFF};
constexpr int LAZY_MARGIN_STEP = 16;
constexpr int KBNK_CORNER_WEIGHT = 10;

// The side with a lone knight or bishop is ahead: whether its pawns cannot win against this defence.
template <Colour Us> bool lone_minor_fortress(BoardThread &t) {
    using S = Side<Us>;
    const uint64_t *bb = t.board.piece_bb;
    const uint64_t our_pawns = bb[S::pawn], their_pawns = bb[Side<S::them>::pawn];
    const uint64_t their_king = bb[Side<S::them>::king];
    // A minor piece without pawns cannot win, so the advantage counts as a draw.
    if (!our_pawns) return true;
    auto rel = [](int sq) { return S::relative_square(sq); };
    // True when the defending king stands on the corner or next to it.
    auto near = [&](int corner) { return (their_king & (bit_of(corner) | king_attacks[corner])) != 0; };
    if (bb[S::knight])
        return (our_pawns == bit_of(rel(A7)) && near(rel(A8))) ||
               (our_pawns == bit_of(rel(H7)) && near(rel(H8)));

    // A rook pawn whose promotion square the bishop does not cover.
    const bool dark = bb[S::dark_bishop] != 0;
    auto wrong_corner = [&](uint64_t file, int corner) {
        // Holds only if all pawns are on this one file, the bishop's colour differs from the
        // corner's and the defending king is near.
        return !(our_pawns & ~file) && dark != ((bit_of(corner) & DARK_SQUARES) != 0) && near(corner);
    };
    // The exception is a pawn on H5 against exactly H6 and G7, seen from the stronger side, which
    // is not treated as a draw.
    if (wrong_corner(FILE_H, rel(H8)))
        return !((our_pawns & bit_of(rel(H5))) && their_pawns == (bit_of(rel(H6)) | bit_of(rel(G7))));
    if (wrong_corner(FILE_A, rel(A8)))
        return !((our_pawns & bit_of(rel(A5))) && their_pawns == (bit_of(rel(A6)) | bit_of(rel(B7))));
    return false;
}

// The mover's positional gain of a quiet move, kept as a slowly decaying maximum.
void update_gain(BoardThread &t, const PlyState &p, const PlyState &q, uint32_t move) {
    // A lazy parent holds only an estimate, and a capture is not a quiet move, so neither gives a
    // usable difference.
    if (!move || q.lazy_count || p.captured) return;
    // The mover is the side not to move now. If Black moved and positional fell from 30 to 10,
    // Black gained 20.
    const int gain = t.board.white_to_move ? q.positional - p.positional : p.positional - q.positional;
    int16_t &entry = t.gain_table[gain_index(t.board.mailbox[move_to(move)], move)];
    // A larger gain replaces the entry at once; a smaller one lowers it by just 1.
    if (gain > entry)
        entry = static_cast<int16_t>(std::min(gain, 32767));
    else if (gain < entry)
        --entry;
}

} // namespace

ZEPHALIN_NODE_CALL void evaluate(EvalThread &t, int32_t lower, int32_t upper, uint32_t move) {
    PlyState &p = *t.board.state;
    const bool white_to_move = t.board.white_to_move;
    // The pawn entry is read only after the material and the cache: it is asked for now.
    __builtin_prefetch(&pawn_hash_entry(t, p.pawn_key));

    int material, scale;
    uint8_t flags;
    const int index = material_index(p.material);
    int32_t fallback = 0;
    bool irregular = false;
    if (p.material & MATERIAL_IRREGULAR) {
        // Zero means not counted yet, so the bias lets a balance of 0 be stored and reused.
        if (p.counted_balance) {
            irregular = true;
            fallback = p.counted_balance - COUNTED_BALANCE_BIAS;
        } else if (material_outside_index(t, fallback)) {
            irregular = true;
            p.counted_balance = fallback + COUNTED_BALANCE_BIAS;
        }
    }
    if (!irregular && index >= MATERIAL_TABLE_SIZE) {
        irregular = true;
        fallback = material_fallback(t);
    }
    if (irregular) {
        const uint64_t *bb = t.board.piece_bb;
        material = fallback;
        scale = SCALE_UNCHANGED;
        // Only the two piece flags can be set here, so the lone-minor and KBNK rules below stay
        // off.
        flags = ((bb[WHITE_PIECES] & ~bb[W_PAWN] & ~bb[W_KING]) ? FLAG_WHITE_PIECES : 0) |
                ((bb[BLACK_PIECES] & ~bb[B_PAWN] & ~bb[B_KING]) ? FLAG_BLACK_PIECES : 0);
    } else {
        // The index proved usable, so dropping the mark spares later calls on this record the
        // test.
        p.material &= ~MATERIAL_IRREGULAR;
        const MaterialEntry &entry = material_table[index];
        material = entry.value;
        scale = entry.scale;
        flags = entry.flags;
    }
    p.flags = flags;

    uint64_t &cached = t.eval_cache[p.key & EVAL_CACHE_MASK];
    if (((cached ^ p.key) & CACHE_KEY_BITS) == 0) {
        const int value = static_cast<int16_t>(cached & 0xFFFF);
        p.lazy_count = 0;
        attack_pass(t);
        p.eval = value;
        // Turns the value back to White's view: 30 with Black to move and material 100 gives -130.
        p.positional = (white_to_move ? value : -value) - material;
        if (move) update_gain(t, p, *(t.board.state - 1), move);
        return;
    }

    const int phase = material_phase(p.material);
    if (phase == 0) {
        if (white_to_move)
            evaluate_pawn_ending_white(t, material, scale);
        else
            evaluate_pawn_ending_black(t, material, scale);
        return;
    }

    PawnEntry &pawns = pawn_hash_entry(t, p.pawn_key);
    const bool lone_minor = flags & (FLAG_WHITE_LONE_MINOR | FLAG_BLACK_LONE_MINOR);
    // The lazy test below reads the pawn file counts only under these flags, so only then must the
    // entry be valid this early.
    if (lone_minor && pawns.key != p.pawn_key) evaluate_pawns(t, pawns);

    // The lazy estimate needs a parent, so the root (move 0) is always evaluated in full.
    const bool lazy_allowed = !((flags & FLAG_WHITE_LONE_MINOR) && pawns.white_pawn_files <= 1) &&
                              !((flags & FLAG_BLACK_LONE_MINOR) && pawns.black_pawn_files <= 1) &&
                              !(flags & FLAG_KBNK);
    if (move && lazy_allowed) {
        const PlyState &q = *(t.board.state - 1);
        const int to = move_to(move), from = move_from(move);
        const PieceCode piece = t.board.mailbox[to];
        PackedScore change = piece_square_table[piece][to] - piece_square_table[piece][from];
        if (p.captured) change -= piece_square_table[p.captured][to];
        const int est_positional = q.positional + blend_phase(change, phase);
        const int64_t est = int64_t{est_positional} + material;
        // Each lazy step in a row widens the margin by 16. With Black to move, window 50 to 51 and
        // a count of 2, the estimate must be below 18 or above 83.
        const int64_t margin = LAZY_MARGIN_STEP * q.lazy_count;
        const bool outside = white_to_move
                                 ? (est < -int64_t{upper} - margin || est > -int64_t{lower} + margin)
                                 : (est < int64_t{lower} - margin || est > int64_t{upper} + margin);
        if (outside) {
            p.eval = static_cast<int32_t>(white_to_move ? est : -est);
            p.positional = est_positional;
            p.lazy_count = static_cast<uint8_t>(q.lazy_count + 1);
            attack_pass(t);
            return;
        }
    }

    if (pawns.key != p.pawn_key) evaluate_pawns(t, pawns);
    EvalWork w;
    init_eval_work(t, w);
    PackedScore total = p.pst + pawns.score;
    total += evaluate_pieces<White>(t, w, pawns);
    total -= evaluate_pieces<Black>(t, w, pawns);
    // Added after both piece passes and before evaluate_king, which reads the enemy's attack set
    // and needs it complete.
    w.attacks[White] |= w.king_zone[White];
    w.attacks[Black] |= w.king_zone[Black];
    total += evaluate_king<White>(t, w, pawns);
    total -= evaluate_king<Black>(t, w, pawns);
    total += threat_term(w);
    total += evaluate_passed_pawns<White>(t, w, pawns, flags);
    total -= evaluate_passed_pawns<Black>(t, w, pawns, flags);

    const uint64_t white_king = t.board.piece_bb[W_KING], black_king = t.board.piece_bb[B_KING];
    // Adjacent kings are entered as checkers for both sides, as attack_pass does.
    if (w.king_zone[White] & black_king) {
        w.checkers[White] |= white_king;
        w.checkers[Black] |= black_king;
    }
    p.white_attacks = w.attacks[White];
    p.black_attacks = w.attacks[Black];
    p.white_checkers = w.checkers[White];
    p.black_checkers = w.checkers[Black];
    p.white_xray_blockers = w.xray_blockers[White];
    p.black_xray_blockers = w.xray_blockers[Black];

    int n = (blend_phase(total, phase) + material) * scale / 128;

    // Pulls only the first 100 points of the lead toward 0: -150 with a weight of 16 becomes -150
    // + 16 * 100 / 64 = -125.
    if (n <= 0)
        n += pawns.black_draw_weight * std::min(-n, 100) / 64;
    else
        n -= pawns.white_draw_weight * std::min(n, 100) / 64;

    if (flags & FLAG_KBNK) {
        // At n <= 0 Black is ahead, so the lone king is White's. The further it is from a mating
        // corner, the smaller Black's lead.
        if (n <= 0)
            n += KBNK_CORNER_WEIGHT * kbnk_corner_distance(t, t.board.white_king_square & 63);
        else
            n -= KBNK_CORNER_WEIGHT * kbnk_corner_distance(t, t.board.black_king_square & 63);
    }

    n = fifty_move_damping(n, p.reversible);

    // Comes after all other adjustments, so nothing moves a drawn value away from 0.
    if (n <= 0 && (flags & FLAG_BLACK_LONE_MINOR) && lone_minor_fortress<Black>(t)) n = 0;
    if (n >= 1 && (flags & FLAG_WHITE_LONE_MINOR) && lone_minor_fortress<White>(t)) n = 0;

    p.eval = white_to_move ? n : -n;
    p.lazy_count = 0;
    // Holds everything but material, scaling and damping included, so a child's lazy estimate can
    // add its own material to it.
    p.positional = n - material;
    cached = (p.key & CACHE_KEY_BITS) | static_cast<uint16_t>(p.eval);

    if (move) update_gain(t, p, *(t.board.state - 1), move);
}

} // namespace zephalin
