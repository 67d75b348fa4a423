/*
 * Finds out whether the side to move can reach beta while making few moves. A table bound, a
 * margin on the static evaluation and a null move get the first chance to end the node. After that
 * the gap between evaluation and beta picks the move stages, and each move must pass cheap filters
 * before it is made and searched from the other side. A made move is unmade on every path out of
 * the loop body, and the loop's outcome is stored as a lower or an upper bound.
 */
#include "search/shallow.hpp"

#include "search/node_support.hpp"

namespace zephalin {

using namespace node;

namespace {
constexpr int HOPELESS_MARGIN = 1125; // so far below beta that no move is tried
constexpr int STAND_PAT_BASE = 70;    // eval - 10d - 70 at or above beta stands
constexpr int STAND_PAT_PER_DEPTH = 10;
constexpr int TACTICAL_BASE = 50; // eval + 8d + 50 below beta: captures and checks only
constexpr int TACTICAL_PER_DEPTH = 8;
constexpr int TARGET_PER_DEPTH = 32; // target = eval + 32d
constexpr int DROP_PAWNS = 75;       // beta at least target + 75: pawns are not worth taking
constexpr int ATTACKED_PAWN_BONUS = 125;
constexpr int DROP_MINORS = 400;
constexpr int DROP_ROOKS = 600;
constexpr int MINOR_BONUS = 300;
constexpr int ROOK_BONUS = 500;
constexpr int GAIN_PER_DEPTH = 4; // eval + 4d below beta at d <= 3: add the gain moves
constexpr int GAIN_THRESHOLD_BASE = 5;
constexpr int LATE_MOVE_BASE = 40; // l starts at beta + 40
constexpr int CHILD_WINDOW = 150;  // the child's evaluation window around beta
constexpr int HISTORY_MARGIN = 50;
} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL int search_shallow(EvalThread &t, int beta, int depth) {
    constexpr Colour Them = Side<Us>::them;
    const int d = depth;
    // A beta outside the limits is settled at once: the value returned lies above a beta that is
    // too low and below one that is too high.
    if (beta < -ZERO_WINDOW_LIMIT) return -ZERO_WINDOW_LIMIT;
    if (beta > ZERO_WINDOW_LIMIT) return ZERO_WINDOW_LIMIT;
    PlyState &node_state = here(t);
    if (at_ply_limit(t)) return ply_limit_score(t);
    best_move_field(t) = 0;
    const int eval = node_state.eval;
    if (eval + HOPELESS_MARGIN < beta) return beta - 1;
    if (is_draw(t)) return 0;

    prefetch_null_child<Us>(t, eval, beta);
    const TransProbe probe =
        trans_probe<ProbeKind::Shallow>(node_state.key, d, beta - 1, beta, has_piece<Us>(t));
    if (probe.cutoff) {
        if (probe.value >= beta) best_move_field(t) = static_cast<uint16_t>(probe.move);
        return probe.value;
    }
    const uint32_t hash_move = probe.move;

    if (eval - STAND_PAT_PER_DEPTH * d - STAND_PAT_BASE >= beta) return eval;
    // Starts below beta, so a node where no move helps fails low.
    int best = std::min(beta - 1, eval);

    if (eval >= beta && has_piece<Us>(t)) {
        null_move_make(t);
        const int score = -qsearch<Them>(t, 1 - beta, 0);
        null_move_undo(t);
        if (score >= beta) {
            trans_store_lower(node_state.key, hash_move, d, score);
            return score;
        }
    }

    MovePicker picker;
    picker_init(picker, STAGE_HASH, hash_move);
    picker.targets = enemy_pieces<Us>(t);
    if (eval + TACTICAL_PER_DEPTH * d + TACTICAL_BASE < beta) {
        picker.stage = STAGE_TACTICAL_HASH;
        const int target = eval + TARGET_PER_DEPTH * d;
        // The bonuses stand in for the captures left out and keep best below beta. With eval 0 and
        // d 3, target is 96: pawns go from beta 171, minors from 496, rooks from 696. At 696 best
        // is at most 125 + 500 = 625.
        if (beta >= target + DROP_PAWNS) {
            picker.targets &= ~enemy_pawns<Us>(t);
            if (enemy_pawns<Us>(t) & own_attacks<Us>(t)) best += ATTACKED_PAWN_BONUS;
            if (d <= 3 && beta >= target + DROP_MINORS) {
                constexpr PieceCode o = Side<Them>::offset;
                picker.targets &= ~(t.board.piece_bb[W_KNIGHT + o] | t.board.piece_bb[W_LIGHT_BISHOP + o] |
                                    t.board.piece_bb[W_DARK_BISHOP + o]);
                if (beta < target + DROP_ROOKS) {
                    best += MINOR_BONUS;
                } else {
                    picker.targets &= ~t.board.piece_bb[W_ROOK + o];
                    best += ROOK_BONUS;
                }
            }
        }
    } else if (d <= 3 && eval + GAIN_PER_DEPTH * d < beta) {
        picker.stage = STAGE_GAIN_HASH;
        picker.gain_threshold = beta + GAIN_PER_DEPTH * d - eval + GAIN_THRESHOLD_BASE;
    }
    // Noted before the loop, where the picker's stage moves on.
    const bool normal_stages = picker.stage == STAGE_HASH;

    int k = 0, l = beta + LATE_MOVE_BASE, m = beta;
    const auto count = [&] {
        k += 1;
        l += 2;
        m += 1;
    };
    const uint64_t blockers = xray_blockers<Us>(t);
    while (const uint32_t w = next_move<Us>(t, picker)) {
        const uint32_t mv = move15(w);
        const int from = move_from(mv), to = move_to(mv);
        const int piece = t.board.mailbox[from];
        if (moves_back(t, mv, beta)) {
            best = std::max(best, 0);
            count();
            continue;
        }
        const bool from_blocker = (blockers & bit_of(from)) != 0;
        // A late quiet move needs enough gain. With d 4, eval 30 below beta and four moves
        // counted, l is beta + 48, so the gain must be at least 70.
        if (!(k < d || picker.stage != STAGE_QUIET || (w & SPECIAL_OR_CHECK) || from_blocker ||
              !has_piece<Us>(t) || gain_of(t, piece, mv) + 2 * d + eval >= l)) {
            count();
            continue;
        }
        const bool capture = t.board.mailbox[to] != EMPTY;
        if (!((capture && (d > 5 || (w & CAPTURE_TRADE_MASK))) || from_blocker || piece == Side<Us>::king ||
              mv == hash_move || is_en_passant(mv) || see_ok<Us>(t, mv))) {
            count();
            continue;
        }
        const bool quiet = is_quiet(t, mv);
        // An illegal move is not counted, so k can stay 0 when there is no legal move.
        if (!make_legal<Us>(t, mv, beta - CHILD_WINDOW, beta + CHILD_WINDOW)) continue;
        const bool check = gives_check<Us>(t);
        if (check && picker.stage == STAGE_GAIN_MOVES) { // it came already among the checks
            unmake_move<Us>(t, mv);
            continue;
        }
        int score;
        if (check) {
            score = -search_shallow_check<Them>(t, 1 - beta, d - 1);
        } else if (k >= d && 2 * d - here(t).eval < m) {
            // The evaluation after the move is the opponent's, hence the minus sign in the test.
            // With d 4 and k 6, the move is dropped if our side stands below beta - 2.
            unmake_move<Us>(t, mv);
            count();
            continue;
        } else if (d > 3) {
            // Depth stays at least 2 here; at d 2 or 3 the quiescence search takes over.
            score = -search_shallow<Them>(t, 1 - beta, d - 2);
        } else {
            score = -qsearch<Them>(t, 1 - beta, 0);
        }
        unmake_move<Us>(t, mv);
        if (score >= beta) {
            if (quiet) reward_quiet(t, mv, d);
            trans_store_lower(node_state.key, mv, d, score);
            return score;
        }
        best = std::max(best, score);
        if (quiet && beta - HISTORY_MARGIN < eval) penalise_quiet(t, mv, d);
        count();
    }
    // No move counted means stalemate only if quiet moves were offered too; the reduced stages
    // prove nothing by coming up empty.
    if (k == 0 && normal_stages) return 0;
    trans_store_upper(node_state.key, d, best);
    return best;
}

template int search_shallow<White>(EvalThread &t, int, int);
template int search_shallow<Black>(EvalThread &t, int, int);

} // namespace zephalin
