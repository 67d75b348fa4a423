#include "shell/root.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/evasions.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/perft.hpp"
#include "board/see.hpp"
#include "board/types.hpp"
#include "eval/evaluate.hpp"
#include "platform/platform.hpp"
#include "search/conventions.hpp"
#include "search/cut_all.hpp"
#include "search/exclude.hpp"
#include "search/in_check.hpp"
#include "search/pv.hpp"
#include "search/shallow.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/options.hpp"
#include "shell/report.hpp"
#include "shell/supervise.hpp"
#include "shell/threads.hpp"

namespace zephalin {

namespace {

constexpr int MAX_ROOT_DEPTH = 250;
constexpr int ASPIRATION_FROM_DEPTH = 14;
constexpr int ASPIRATION_DELTA = 8;
constexpr int SCORE_DROP_MARGIN = 25;
constexpr int EASY_MOVE_MARGIN = 50;
constexpr int EASY_MOVE_MIN_DEPTH = 18;
constexpr int EASY_MOVE_DEPTH_REDUCTION = 6;
constexpr int EASY_MOVE_SCORE_LIMIT = 24999;
// After the first iteration the best entry must lead the second by more than this (about 200 in score).
constexpr uint32_t EASY_MOVE_KEY_GAP = 0xC7FFFF;
constexpr int ZERO_WINDOW_SHALLOW_DEPTH = 7;
constexpr int64_t TALKATIVE_BUDGET_US = 500000;
constexpr int64_t CURRMOVE_AFTER_US = 4000000;
constexpr uint32_t HASH_MOVE_KEY = 0xFFFF0000u;
constexpr uint32_t CAPTURE_KEY_BASE = 0xFF0;
constexpr uint32_t SCORE_KEY_OFFSET = 0x80000000u;
// Pseudo-legal moves before the legality filter; far more than any position produces.
constexpr int GENERATED_MOVES_SIZE = 512;

// Piece values that order root captures, by piece code without its colour bit.
constexpr uint32_t ROOT_PIECE_VALUE[8] = {0, 1, 3, 0, 3, 3, 5, 9};

template <Colour Us> void make(BoardThread &t, uint32_t m) {
    if constexpr (Us == White)
        make_move_white(t, m);
    else
        make_move_black(t, m);
}

template <Colour Us> void unmake(BoardThread &t, uint32_t m) {
    if constexpr (Us == White)
        unmake_move_white(t, m);
    else
        unmake_move_black(t, m);
}

template <Colour Us> bool in_check(BoardThread &t) {
    if constexpr (Us == White)
        return (t.board.state->black_attacks & bit_of(t.board.white_king_square)) != 0;
    else
        return (t.board.state->white_attacks & bit_of(t.board.black_king_square)) != 0;
}

// After a move of Us: whether it gives check, and whether it left Us's king attacked.
template <Colour Us> bool move_gave_check(BoardThread &t) {
    return (Us == White ? t.board.state->white_checkers : t.board.state->black_checkers) != 0;
}
template <Colour Us> bool move_left_king_attacked(BoardThread &t) {
    return (Us == White ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
}

template <Colour Us> Move *generate(BoardThread &t, Move *list, bool check) {
    if (check) {
        if constexpr (Us == White)
            return gen_evasions_white(t, list, ALL_SQUARES);
        else
            return gen_evasions_black(t, list, ALL_SQUARES);
    }
    if constexpr (Us == White)
        return gen_quiet_white(t, gen_captures_white(t, list, t.board.piece_bb[BLACK_PIECES]));
    else
        return gen_quiet_black(t, gen_captures_black(t, list, t.board.piece_bb[WHITE_PIECES]));
}

template <Colour Us>
ZEPHALIN_NODE_CALL int search_exclude(SearchThread &t, int beta, int depth, uint32_t excluded, bool check) {
    if constexpr (Us == White)
        return check ? search_exclude_check_white(t, beta, depth, excluded)
                     : search_exclude_white(t, beta, depth, excluded);
    else
        return check ? search_exclude_check_black(t, beta, depth, excluded)
                     : search_exclude_black(t, beta, depth, excluded);
}

// The node searches of the opponent, who is to move below the root.
template <Colour Us> int child_pv(SearchThread &t, int alpha, int beta, int depth, bool check) {
    if constexpr (Us == White)
        return search_pv_black(t, alpha, beta, depth, check);
    else
        return search_pv_white(t, alpha, beta, depth, check);
}

template <Colour Us> int child_zero_window(SearchThread &t, int beta, int depth, bool check) {
    bool shallow = depth <= ZERO_WINDOW_SHALLOW_DEPTH;
    if constexpr (Us == White) {
        if (check)
            return shallow ? search_shallow_check_black(t, beta, depth)
                           : search_cut_check_black(t, beta, depth);
        return shallow ? search_shallow_black(t, beta, depth) : search_cut_black(t, beta, depth);
    } else {
        if (check)
            return shallow ? search_shallow_check_white(t, beta, depth)
                           : search_cut_check_white(t, beta, depth);
        return shallow ? search_shallow_white(t, beta, depth) : search_cut_white(t, beta, depth);
    }
}

// Stable insertion sort of root_moves[first, count), largest key first; an entry passes a later one only if
// its key is strictly smaller.
template <typename KeyOf> void sort_root_moves(RootThread &t, int first, int count, KeyOf key_of) {
    for (int i = first + 1; i < count; ++i) {
        uint32_t entry = t.root_moves[i];
        int j = i;
        for (; j > first && key_of(t.root_moves[j - 1]) < key_of(entry); --j)
            t.root_moves[j] = t.root_moves[j - 1];
        t.root_moves[j] = entry;
    }
}

// The table's move test does not look at pins, and a key collision could hand the root any valid-looking
// move: an easy move is played only if it is also legal.
template <Colour Us> bool legal_at_root(EvalThread &t, uint32_t m) {
    if (!move_valid<Us>(t, m)) return false;
    make<Us>(t, m);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    bool legal = !move_left_king_attacked<Us>(t);
    unmake<Us>(t, m);
    return legal;
}

// Under go searchmoves: whether the move is one of the listed ones.
bool move_listed(BoardThread &t, uint32_t m) {
    char text[MOVE_TEXT_SIZE];
    move_to_text(t, m, text);
    for (int i = 0; i < search_move_count; ++i)
        if (!std::strcmp(search_moves[i], text)) return true;
    return false;
}

// The table's move may be played at once only if the search may play it, and never in a multi-line
// search, which is an analysis to be seen through.
bool table_move_allowed(BoardThread &t, uint32_t m) {
    return multi_pv == 1 && strength_candidates == 1 && (search_move_count == 0 || move_listed(t, m));
}

// Under go searchmoves the root list keeps only the listed moves, in their order; when none of the listed
// texts is a legal move it keeps them all, as if no list had come.
int keep_listed_moves(RootThread &t, int count) {
    if (search_move_count == 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (move_listed(t, t.root_moves[i] & MOVE_MASK)) t.root_moves[kept++] = t.root_moves[i];
    if (kept == 0) return count;
    t.root_moves[kept] = 0;
    return kept;
}

// Legal moves in generation order, then capture keys, the hash move on top, and the sort.
template <Colour Us> int build_root_moves(RootThread &t, uint32_t hash_move, bool check) {
    Move generated[GENERATED_MOVES_SIZE];
    Move *end = generate<Us>(t, generated, check);
    int count = 0;
    for (Move *p = generated; p < end; ++p) {
        uint32_t m = *p & MOVE_MASK;
        make<Us>(t, m);
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
        bool legal = !move_left_king_attacked<Us>(t);
        unmake<Us>(t, m);
        if (legal && count < ROOT_MOVES_SIZE - 1) t.root_moves[count++] = m;
    }
    t.root_moves[count] = 0;

    for (int i = 0; i < count; ++i) {
        uint32_t m = t.root_moves[i];
        PieceCode captured = t.board.mailbox[move_to(m)];
        if (captured == EMPTY) continue; // en passant lands on an empty square and counts as quiet here
        PieceCode mover = t.board.mailbox[move_from(m)];
        uint32_t key =
            ((ROOT_PIECE_VALUE[captured & 7] + CAPTURE_KEY_BASE) << 20) - (ROOT_PIECE_VALUE[mover & 7] << 16);
        t.root_moves[i] = key | m;
    }
    for (int i = 0; i < count; ++i)
        if (t.root_moves[i] == hash_move) t.root_moves[i] |= HASH_MOVE_KEY;
    sort_root_moves(t, 0, count, [](uint32_t e) { return e; });
    return count;
}

// One pass over root_moves[first, count) for line first + 1. The first line's pass is the search of the
// best move, which steers the time and gives the reports; a later line's records its best move and score
// in its RootLine and nothing else.
template <Colour Us> int root_search(RootThread &t, int alpha, int beta, int depth, int first = 0) {
    const bool main_line = first == 0;
    if (beta > MATE_SCORE) beta = MATE_SCORE;
    if (alpha < -MATE_SCORE) alpha = -MATE_SCORE;
    const int a0 = alpha;
    const bool talks = !t.helper;
    if (talks && main_line && depth > 8 && time_budget_us > TALKATIVE_BUDGET_US)
        emit("info depth %d\n", depth / 2);

    int count = first;
    for (; t.root_moves[count] != 0; ++count) t.root_moves[count] &= 0xFFFF;

    int best = NO_SCORE;
    for (int j = first; j < count; ++j) {
        const uint32_t m = t.root_moves[j];
        make<Us>(t, m);
        evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, m);
        const bool check = move_gave_check<Us>(t);
        const int d = depth - 2 + (check ? 1 : 0);
        if (talks && depth > 18 && now_us() - search_start_us > CURRMOVE_AFTER_US) {
            char text[MOVE_TEXT_SIZE];
            emit("info currmove %s currmovenumber %d\n", move_to_text(t, m, text), j + 1);
        }
        int v;
        if (depth <= 2 || best == NO_SCORE) {
            v = -child_pv<Us>(t, -beta, -alpha, d, check);
        } else {
            int scout = -child_zero_window<Us>(t, -alpha, d, check);
            v = alpha;
            if (scout > alpha) {
                if (main_line) {
                    t.best_move_changed = true;
                    t.easy_move = false;
                }
                int p = -child_pv<Us>(t, -alpha - 1, -alpha, d, check);
                if (p > alpha) {
                    int q = -child_pv<Us>(t, -beta, -alpha, d, check);
                    if (q > alpha) v = q;
                }
            }
        }
        unmake<Us>(t, m);

        // The score in the high half, offset so that the unsigned order follows the signed score.
        t.root_moves[j] |= (static_cast<uint32_t>(v > alpha ? v : a0) << 16) + SCORE_KEY_OFFSET;
        if (v > best) {
            best = v;
            if (v > alpha && !main_line) {
                t.root_lines[first].move = m;
                t.root_lines[first].score = v;
            } else if (v > alpha) {
                t.best_move = m;
                t.root_score = v;
                t.root_depth = depth;
                // A multi-line search prints its lines together once they are all found.
                if (talks && t.line_count == 1 &&
                    ((depth > 10 && time_budget_us > TALKATIVE_BUDGET_US) || depth > 18))
                    print_pv_info(t, now_us() - search_start_us, a0, v < beta ? v : beta, beta);
                t.score_dropped = v < t.previous_score - SCORE_DROP_MARGIN;
                if (t.score_dropped) t.easy_move = false;
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (main_line && j == 0) {
            t.score_dropped = true;
            t.easy_move = false;
        }
        if (v >= beta) break;
    }
    sort_root_moves(t, first, count, [](uint32_t e) { return e >> 16; });
    if (main_line) t.root_depth = depth;
    return best;
}

// Line first + 1 at this depth: the full window in the first iterations and at mate scores, else an
// aspiration window around the line's score of the previous iteration, widened until the score falls
// inside it.
template <Colour Us> void search_line(RootThread &t, int depth, int first) {
    int &score = first == 0 ? t.root_score : t.root_lines[first].score;
    if (depth < ASPIRATION_FROM_DEPTH || std::abs(score) > MATE_BOUND) {
        root_search<Us>(t, -MATE_SCORE, MATE_SCORE, depth, first);
        return;
    }
    AspirationWindow window = aspiration_window(score);
    int delta = ASPIRATION_DELTA;
    for (;;) {
        int v = root_search<Us>(t, window.alpha, window.beta, depth, first);
        if (v <= window.alpha) {
            window.alpha -= delta;
            score = window.alpha;
        } else if (v >= window.beta) {
            window.beta += delta;
            score = window.beta;
        } else {
            break;
        }
        delta += delta / 2;
    }
}

// The lines of a multi-line search start from the root list's order, unsearched. A limited strength
// searches its candidates as lines, printing no more of them than MultiPV asks for.
void start_lines(RootThread &t, int count) {
    t.line_count = std::min<int>(std::max<int>(multi_pv, strength_candidates), count);
    for (int i = 1; i < t.line_count; ++i) t.root_lines[i] = {t.root_moves[i] & MOVE_MASK, -MATE_SCORE, -1};
}

// Puts the first n lines best first, stably (equal scores keep their order): the record's fields of line 1
// and the RootLines of the others, and their moves at the front of the root list in the same order, so that
// the next iteration searches them first.
void order_lines(RootThread &t, int n) {
    RootLine lines[ROOT_MOVES_SIZE];
    lines[0] = {t.best_move, t.root_score, t.root_depth};
    for (int i = 1; i < n; ++i) lines[i] = t.root_lines[i];
    for (int i = 1; i < n; ++i) {
        const RootLine line = lines[i];
        int j = i;
        for (; j > 0 && lines[j - 1].score < line.score; --j) lines[j] = lines[j - 1];
        lines[j] = line;
    }
    t.best_move = lines[0].move;
    t.root_score = lines[0].score;
    t.root_depth = lines[0].depth;
    for (int i = 1; i < n; ++i) t.root_lines[i] = lines[i];
    for (int i = 0; i < n; ++i) {
        int at = i;
        while ((t.root_moves[at] & MOVE_MASK) != lines[i].move) ++at;
        const uint32_t entry = t.root_moves[at];
        for (; at > i; --at) t.root_moves[at] = t.root_moves[at - 1];
        t.root_moves[i] = entry;
    }
}

void print_lines(RootThread &t, int n) {
    const int64_t elapsed = now_us() - search_start_us;
    if (multi_pv == 1) {
        print_line_info(t, elapsed, 0, t.best_move, t.root_depth, -REPORT_WINDOW, t.root_score,
                        REPORT_WINDOW);
        return;
    }
    print_line_info(t, elapsed, 1, t.best_move, t.root_depth, -REPORT_WINDOW, t.root_score, REPORT_WINDOW);
    for (int i = 1; i < std::min<int>(n, multi_pv); ++i)
        print_line_info(t, elapsed, i + 1, t.root_lines[i].move, t.root_lines[i].depth, -REPORT_WINDOW,
                        t.root_lines[i].score, REPORT_WINDOW);
}

// The lines after the first at this depth, each among the moves that no earlier line chose, which stand
// behind those in the list; then all of them best first, and printed.
template <Colour Us> void search_other_lines(RootThread &t, int depth) {
    for (int i = 1; i < t.line_count; ++i) {
        search_line<Us>(t, depth, i);
        t.root_lines[i].depth = depth;
    }
    order_lines(t, t.line_count);
    if (t.helper) return;
    print_lines(t, t.line_count);
    if (strength_limited) {
        t.candidate_count = std::min(t.line_count, strength_candidates);
        t.candidate_moves[0] = t.best_move;
        t.candidate_scores[0] = t.root_score;
        for (int i = 1; i < t.candidate_count; ++i) {
            t.candidate_moves[i] = t.root_lines[i].move;
            t.candidate_scores[i] = t.root_lines[i].score;
        }
        t.candidate_depth = depth;
    }
}

template <Colour Us> void iterate(RootThread &t) {
    t.root_move_count = 0;
    t.completed_depth = 0;
    t.line_count = 1;
    t.candidate_count = 0;
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    const bool check = in_check<Us>(t);

    // The root's table entries: the deepest exact one and the deepest hash move.
    const uint64_t key = t.board.state->key;
    const TransEntry *bucket = trans_bucket(key);
    int exact_depth = 0, exact_value = 0, hash_depth = 0;
    uint32_t exact_move = 0, hash_move = 0;
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i) {
        const TransEntry &entry = bucket[i];
        if (entry.check != trans_check(key)) continue;
        if (entry.flags & TRANS_EXACT) {
            exact_depth = entry.lower_depth;
            exact_move = entry.move;
            exact_value = entry.upper_value;
        }
        if (entry.move != 0 && entry.lower_depth > hash_depth) {
            hash_depth = entry.lower_depth;
            hash_move = entry.move;
        }
    }

    // The easy move is the main thread's to play; a helper searches.
    const bool helper = t.helper;
    if (!helper && exact_depth >= t.last_search_depth - EASY_MOVE_DEPTH_REDUCTION &&
        exact_move == hash_move && exact_move != 0 && t.easy_move_allowed &&
        t.last_search_depth >= EASY_MOVE_MIN_DEPTH && legal_at_root<Us>(t, exact_move) &&
        exact_value >= -EASY_MOVE_SCORE_LIMIT && exact_value <= EASY_MOVE_SCORE_LIMIT && !analysis_mode &&
        table_move_allowed(t, exact_move)) {
        t.root_score = exact_value;
        t.best_move = exact_move;
        t.root_depth = exact_depth;
        t.easy_move_allowed = false;
        int v = search_exclude<Us>(t, exact_value - EASY_MOVE_MARGIN,
                                   t.last_search_depth - EASY_MOVE_DEPTH_REDUCTION, exact_move, check);
        if (v < exact_value - EASY_MOVE_MARGIN) return;
    }
    if (!helper) t.easy_move_allowed = true;

    const int count = keep_listed_moves(t, build_root_moves<Us>(t, hash_move, check));
    t.root_move_count = count;
    if (count == 0) {
        t.best_move = 0;
        t.root_depth = 0;
        t.root_score = check ? -MATE_SCORE : 0;
        return;
    }
    start_lines(t, count);

    for (int depth = 2; depth <= MAX_ROOT_DEPTH; depth += 2) {
        // A helper leaves the depths that half the threads are already searching to them.
        if (helper) depth = helper_next_depth(depth);
        if (depth > MAX_ROOT_DEPTH) break;
        const IterationCount counted(depth);
        t.score_dropped = false;
        t.best_move_changed = false;
        search_line<Us>(t, depth, 0);
        if (t.line_count > 1) search_other_lines<Us>(t, depth);
        // No move of a multi-line search is easy: ponderhit and the clock never cut its analysis short.
        if (depth == 2 && t.line_count == 1 &&
            (count == 1 || t.root_moves[0] - t.root_moves[1] > EASY_MOVE_KEY_GAP))
            t.easy_move = true;
        t.previous_score = t.root_score;
        t.completed_depth = depth;
        if (helper) helper_finished_iteration(t, t.best_move, t.root_score, depth);
        poll_search(t, depth / 2);
    }
}

} // namespace

AspirationWindow aspiration_window(int score) {
    int alpha = score - ASPIRATION_DELTA, beta = score + ASPIRATION_DELTA;
    if (alpha < -MATE_BOUND) alpha = -MATE_SCORE;
    if (beta > MATE_BOUND) beta = MATE_SCORE;
    return {alpha, beta};
}

void iterate_white(RootThread &t) { iterate<White>(t); }
void iterate_black(RootThread &t) { iterate<Black>(t); }

void search_root(RootThread &t) {
    try {
        if (t.board.white_to_move)
            iterate_white(t);
        else
            iterate_black(t);
    } catch (const SearchAborted &) {
    }
}
int root_search_white(RootThread &t, int alpha, int beta, int depth) {
    return root_search<White>(t, alpha, beta, depth);
}
int root_search_black(RootThread &t, int alpha, int beta, int depth) {
    return root_search<Black>(t, alpha, beta, depth);
}

int prepare_root_moves(RootThread &t, uint32_t hash_move) {
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    return t.board.white_to_move ? build_root_moves<White>(t, hash_move, in_check<White>(t))
                                 : build_root_moves<Black>(t, hash_move, in_check<Black>(t));
}

void settle_best_move(RootThread &t) {
    if (t.best_move == 0 && t.root_move_count > 0) t.best_move = t.root_moves[0] & MOVE_MASK;
}

void print_finished_lines(RootThread &t) {
    int n = 1;
    while (n < t.line_count && t.root_lines[n].depth == t.root_depth) ++n;
    order_lines(t, n);
    print_lines(t, n);
}

namespace {

// Whether a legal root move leaves the opponent without a legal move while not in check. It makes the
// move and counts the replies with neither the poll nor the node counters seeing it, so the report
// that follows counts the search's nodes only.
bool stalemates(BoardThread &t, uint32_t move) {
    const uint64_t white_moves = t.white_move_count, black_moves = t.black_move_count;
    const MovePoll poll = move_poll;
    move_poll = [](BoardThread &, int) {};
    bool stalemate = false;
    if (make_legal_move(t, move)) {
        const uint64_t checkers =
            t.board.white_to_move ? t.board.state->black_checkers : t.board.state->white_checkers;
        stalemate = !checkers && perft(t, 1) == 0;
        unmake_legal_move(t, move);
    }
    move_poll = poll;
    t.white_move_count = white_moves;
    t.black_move_count = black_moves;
    return stalemate;
}

} // namespace

void print_played_line(RootThread &t) {
    const int64_t elapsed = now_us() - search_start_us;
    if (t.line_count > 1 && multi_pv > 1) print_finished_lines(t);
    // Before an iteration has found all the candidates, the best move is played.
    int index = 0, depth = t.root_depth, score = t.root_score;
    if (t.candidate_count > 0) {
        index = choose_candidate(t.candidate_scores, t.candidate_count, strength_temperature);
        t.best_move = t.candidate_moves[index];
        depth = t.candidate_depth;
        score = t.candidate_scores[index];
    }
    // A budget too small to search the replies scores a stalemating move as the material it keeps: ahead,
    // a limited strength plays the next candidate, or else the first root move, that does not stalemate.
    if (score > 0 && stalemates(t, t.best_move)) {
        int other = -1;
        for (int i = 0; i < t.candidate_count && other < 0; ++i)
            if (i != index && !stalemates(t, t.candidate_moves[i])) other = i;
        if (other >= 0) {
            index = other;
            t.best_move = t.candidate_moves[other];
            score = t.candidate_scores[other];
        } else {
            for (int i = 0; i < t.root_move_count; ++i) {
                const uint32_t move = t.root_moves[i] & MOVE_MASK;
                if (move != t.best_move && !stalemates(t, move)) {
                    t.best_move = move;
                    break;
                }
            }
        }
    }
    t.ponder_move = 0;
    print_line_info(t, elapsed, multi_pv > 1 ? index + 1 : 0, t.best_move, depth, -REPORT_WINDOW, score,
                    REPORT_WINDOW, true);
}

bool root_has_answer(RootThread &t) { return t.best_move != 0 || t.root_move_count > 0; }

} // namespace zephalin
