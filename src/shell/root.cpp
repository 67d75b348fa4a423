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

ZEPHALIN_PER_THREAD_RECORD_DEFINE(RootThread, root_thread, 3)
int last_search_depth = 1000;
bool easy_move_allowed = false;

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

template <Colour Us> void make(uint32_t m) {
    if constexpr (Us == White)
        make_move_white(m);
    else
        make_move_black(m);
}

template <Colour Us> void unmake(uint32_t m) {
    if constexpr (Us == White)
        unmake_move_white(m);
    else
        unmake_move_black(m);
}

template <Colour Us> bool in_check() {
    if constexpr (Us == White)
        return (board.state->black_attacks & bit_of(board.white_king_square)) != 0;
    else
        return (board.state->white_attacks & bit_of(board.black_king_square)) != 0;
}

// After a move of Us: whether it gives check, and whether it left Us's king attacked.
template <Colour Us> bool move_gave_check() {
    return (Us == White ? board.state->white_checkers : board.state->black_checkers) != 0;
}
template <Colour Us> bool move_left_king_attacked() {
    return (Us == White ? board.state->black_checkers : board.state->white_checkers) != 0;
}

template <Colour Us> Move *generate(Move *list, bool check) {
    if (check) {
        if constexpr (Us == White)
            return gen_evasions_white(list, ALL_SQUARES);
        else
            return gen_evasions_black(list, ALL_SQUARES);
    }
    if constexpr (Us == White)
        return gen_quiet_white(gen_captures_white(list, board.piece_bb[BLACK_PIECES]));
    else
        return gen_quiet_black(gen_captures_black(list, board.piece_bb[WHITE_PIECES]));
}

template <Colour Us> bool move_valid(uint32_t m) {
    if constexpr (Us == White)
        return move_valid_white(m);
    else
        return move_valid_black(m);
}

template <Colour Us> int search_exclude(int beta, int depth, uint32_t excluded, bool check) {
    if constexpr (Us == White)
        return check ? search_exclude_check_white(beta, depth, excluded)
                     : search_exclude_white(beta, depth, excluded);
    else
        return check ? search_exclude_check_black(beta, depth, excluded)
                     : search_exclude_black(beta, depth, excluded);
}

// The node searches of the opponent, who is to move below the root.
template <Colour Us> int child_pv(int alpha, int beta, int depth, bool check) {
    if constexpr (Us == White)
        return search_pv_black(alpha, beta, depth, check);
    else
        return search_pv_white(alpha, beta, depth, check);
}

template <Colour Us> int child_zero_window(int beta, int depth, bool check) {
    bool shallow = depth <= ZERO_WINDOW_SHALLOW_DEPTH;
    if constexpr (Us == White) {
        if (check)
            return shallow ? search_shallow_check_black(beta, depth) : search_cut_check_black(beta, depth);
        return shallow ? search_shallow_black(beta, depth) : search_cut_black(beta, depth);
    } else {
        if (check)
            return shallow ? search_shallow_check_white(beta, depth) : search_cut_check_white(beta, depth);
        return shallow ? search_shallow_white(beta, depth) : search_cut_white(beta, depth);
    }
}

// Stable insertion sort of root_moves[first, count), largest key first; an entry passes a later one only if
// its key is strictly smaller.
template <typename KeyOf> void sort_root_moves(int first, int count, KeyOf key_of) {
    for (int i = first + 1; i < count; ++i) {
        uint32_t entry = root_moves[i];
        int j = i;
        for (; j > first && key_of(root_moves[j - 1]) < key_of(entry); --j) root_moves[j] = root_moves[j - 1];
        root_moves[j] = entry;
    }
}

// The table's move test does not look at pins, and a key collision could hand the root any valid-looking
// move: an easy move is played only if it is also legal.
template <Colour Us> bool legal_at_root(uint32_t m) {
    if (!move_valid<Us>(m)) return false;
    make<Us>(m);
    evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    bool legal = !move_left_king_attacked<Us>();
    unmake<Us>(m);
    return legal;
}

// Under go searchmoves: whether the move is one of the listed ones.
bool move_listed(uint32_t m) {
    char text[MOVE_TEXT_SIZE];
    move_to_text(m, text);
    for (int i = 0; i < search_move_count; ++i)
        if (!std::strcmp(search_moves[i], text)) return true;
    return false;
}

// The table's move may be played at once only if the search may play it, and never in a multi-line
// search, which is an analysis to be seen through.
bool table_move_allowed(uint32_t m) {
    return multi_pv == 1 && strength_candidates == 1 && (search_move_count == 0 || move_listed(m));
}

// Under go searchmoves the root list keeps only the listed moves, in their order; when none of the listed
// texts is a legal move it keeps them all, as if no list had come.
int keep_listed_moves(int count) {
    if (search_move_count == 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (move_listed(root_moves[i] & MOVE_MASK)) root_moves[kept++] = root_moves[i];
    if (kept == 0) return count;
    root_moves[kept] = 0;
    return kept;
}

// Legal moves in generation order, then capture keys, the hash move on top, and the sort.
template <Colour Us> int build_root_moves(uint32_t hash_move, bool check) {
    Move generated[GENERATED_MOVES_SIZE];
    Move *end = generate<Us>(generated, check);
    int count = 0;
    for (Move *p = generated; p < end; ++p) {
        uint32_t m = *p & MOVE_MASK;
        make<Us>(m);
        evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
        bool legal = !move_left_king_attacked<Us>();
        unmake<Us>(m);
        if (legal && count < ROOT_MOVES_SIZE - 1) root_moves[count++] = m;
    }
    root_moves[count] = 0;

    for (int i = 0; i < count; ++i) {
        uint32_t m = root_moves[i];
        PieceCode captured = board.mailbox[move_to(m)];
        if (captured == EMPTY) continue; // en passant lands on an empty square and counts as quiet here
        PieceCode mover = board.mailbox[move_from(m)];
        uint32_t key =
            ((ROOT_PIECE_VALUE[captured & 7] + CAPTURE_KEY_BASE) << 20) - (ROOT_PIECE_VALUE[mover & 7] << 16);
        root_moves[i] = key | m;
    }
    for (int i = 0; i < count; ++i)
        if (root_moves[i] == hash_move) root_moves[i] |= HASH_MOVE_KEY;
    sort_root_moves(0, count, [](uint32_t e) { return e; });
    return count;
}

// One pass over root_moves[first, count) for line first + 1. The first line's pass is the search of the
// best move, which steers the time and gives the reports; a later line's records its best move and score
// in its RootLine and nothing else.
template <Colour Us> int root_search(int alpha, int beta, int depth, int first = 0) {
    const bool main_line = first == 0;
    if (beta > MATE_SCORE) beta = MATE_SCORE;
    if (alpha < -MATE_SCORE) alpha = -MATE_SCORE;
    const int a0 = alpha;
    const bool talks = !root_thread().helper;
    if (talks && main_line && depth > 8 && time_budget_us > TALKATIVE_BUDGET_US)
        emit("info depth %d\n", depth / 2);

    int count = first;
    for (; root_moves[count] != 0; ++count) root_moves[count] &= 0xFFFF;

    int best = NO_SCORE;
    for (int j = first; j < count; ++j) {
        const uint32_t m = root_moves[j];
        make<Us>(m);
        evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, m);
        const bool check = move_gave_check<Us>();
        const int d = depth - 2 + (check ? 1 : 0);
        if (talks && depth > 18 && now_us() - search_start_us > CURRMOVE_AFTER_US) {
            char text[MOVE_TEXT_SIZE];
            emit("info currmove %s currmovenumber %d\n", move_to_text(m, text), j + 1);
        }
        int v;
        if (depth <= 2 || best == NO_SCORE) {
            v = -child_pv<Us>(-beta, -alpha, d, check);
        } else {
            int t = -child_zero_window<Us>(-alpha, d, check);
            v = alpha;
            if (t > alpha) {
                if (main_line) {
                    best_move_changed = true;
                    easy_move = false;
                }
                int p = -child_pv<Us>(-alpha - 1, -alpha, d, check);
                if (p > alpha) {
                    int q = -child_pv<Us>(-beta, -alpha, d, check);
                    if (q > alpha) v = q;
                }
            }
        }
        unmake<Us>(m);

        // The score in the high half, offset so that the unsigned order follows the signed score.
        root_moves[j] |= (static_cast<uint32_t>(v > alpha ? v : a0) << 16) + SCORE_KEY_OFFSET;
        if (v > best) {
            best = v;
            if (v > alpha && !main_line) {
                root_lines[first].move = m;
                root_lines[first].score = v;
            } else if (v > alpha) {
                best_move = m;
                root_score = v;
                root_depth = depth;
                // A multi-line search prints its lines together once they are all found.
                if (talks && line_count == 1 &&
                    ((depth > 10 && time_budget_us > TALKATIVE_BUDGET_US) || depth > 18))
                    print_pv_info(now_us() - search_start_us, a0, v < beta ? v : beta, beta);
                score_dropped = v < previous_score - SCORE_DROP_MARGIN;
                if (score_dropped) easy_move = false;
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (main_line && j == 0) {
            score_dropped = true;
            easy_move = false;
        }
        if (v >= beta) break;
    }
    sort_root_moves(first, count, [](uint32_t e) { return e >> 16; });
    if (main_line) root_depth = depth;
    return best;
}

// Line first + 1 at this depth: the full window in the first iterations and at mate scores, else an
// aspiration window around the line's score of the previous iteration, widened until the score falls
// inside it.
template <Colour Us> void search_line(int depth, int first) {
    int &score = first == 0 ? root_score : root_lines[first].score;
    if (depth < ASPIRATION_FROM_DEPTH || std::abs(score) > MATE_BOUND) {
        root_search<Us>(-MATE_SCORE, MATE_SCORE, depth, first);
        return;
    }
    AspirationWindow window = aspiration_window(score);
    int delta = ASPIRATION_DELTA;
    for (;;) {
        int v = root_search<Us>(window.alpha, window.beta, depth, first);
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
void start_lines(int count) {
    line_count = std::min<int>(std::max<int>(multi_pv, strength_candidates), count);
    for (int i = 1; i < line_count; ++i) root_lines[i] = {root_moves[i] & MOVE_MASK, -MATE_SCORE, -1};
}

// Puts the first n lines best first, stably (equal scores keep their order): the globals of line 1 and
// the RootLines of the others, and their moves at the front of the root list in the same order, so that
// the next iteration searches them first.
void order_lines(int n) {
    RootLine lines[ROOT_MOVES_SIZE];
    lines[0] = {best_move, root_score, root_depth};
    for (int i = 1; i < n; ++i) lines[i] = root_lines[i];
    for (int i = 1; i < n; ++i) {
        const RootLine line = lines[i];
        int j = i;
        for (; j > 0 && lines[j - 1].score < line.score; --j) lines[j] = lines[j - 1];
        lines[j] = line;
    }
    best_move = lines[0].move;
    root_score = lines[0].score;
    root_depth = lines[0].depth;
    for (int i = 1; i < n; ++i) root_lines[i] = lines[i];
    for (int i = 0; i < n; ++i) {
        int at = i;
        while ((root_moves[at] & MOVE_MASK) != lines[i].move) ++at;
        const uint32_t entry = root_moves[at];
        for (; at > i; --at) root_moves[at] = root_moves[at - 1];
        root_moves[i] = entry;
    }
}

void print_lines(int n) {
    const int64_t elapsed = now_us() - search_start_us;
    if (multi_pv == 1) {
        print_line_info(elapsed, 0, best_move, root_depth, -REPORT_WINDOW, root_score, REPORT_WINDOW);
        return;
    }
    print_line_info(elapsed, 1, best_move, root_depth, -REPORT_WINDOW, root_score, REPORT_WINDOW);
    for (int i = 1; i < std::min<int>(n, multi_pv); ++i)
        print_line_info(elapsed, i + 1, root_lines[i].move, root_lines[i].depth, -REPORT_WINDOW,
                        root_lines[i].score, REPORT_WINDOW);
}

// The lines after the first at this depth, each among the moves that no earlier line chose, which stand
// behind those in the list; then all of them best first, and printed.
template <Colour Us> void search_other_lines(int depth) {
    for (int i = 1; i < line_count; ++i) {
        search_line<Us>(depth, i);
        root_lines[i].depth = depth;
    }
    order_lines(line_count);
    if (root_thread().helper) return;
    print_lines(line_count);
    if (strength_limited) {
        candidate_count = std::min(line_count, strength_candidates);
        candidate_moves[0] = best_move;
        candidate_scores[0] = root_score;
        for (int i = 1; i < candidate_count; ++i) {
            candidate_moves[i] = root_lines[i].move;
            candidate_scores[i] = root_lines[i].score;
        }
        candidate_depth = depth;
    }
}

template <Colour Us> void iterate() {
    root_move_count = 0;
    completed_depth = 0;
    line_count = 1;
    candidate_count = 0;
    evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    const bool check = in_check<Us>();

    // The root's table entries: the deepest exact one and the deepest hash move.
    const uint64_t key = board.state->key;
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
    const bool helper = root_thread().helper;
    if (!helper && exact_depth >= last_search_depth - EASY_MOVE_DEPTH_REDUCTION && exact_move == hash_move &&
        exact_move != 0 && easy_move_allowed && last_search_depth >= EASY_MOVE_MIN_DEPTH &&
        legal_at_root<Us>(exact_move) && exact_value >= -EASY_MOVE_SCORE_LIMIT &&
        exact_value <= EASY_MOVE_SCORE_LIMIT && !analysis_mode && table_move_allowed(exact_move)) {
        root_score = exact_value;
        best_move = exact_move;
        root_depth = exact_depth;
        easy_move_allowed = false;
        int v = search_exclude<Us>(exact_value - EASY_MOVE_MARGIN,
                                   last_search_depth - EASY_MOVE_DEPTH_REDUCTION, exact_move, check);
        if (v < exact_value - EASY_MOVE_MARGIN) return;
    }
    if (!helper) easy_move_allowed = true;

    const int count = keep_listed_moves(build_root_moves<Us>(hash_move, check));
    root_move_count = count;
    if (count == 0) {
        best_move = 0;
        root_depth = 0;
        root_score = check ? -MATE_SCORE : 0;
        return;
    }
    start_lines(count);

    for (int depth = 2; depth <= MAX_ROOT_DEPTH; depth += 2) {
        // A helper leaves the depths that half the threads are already searching to them.
        if (helper) depth = helper_next_depth(depth);
        if (depth > MAX_ROOT_DEPTH) break;
        const IterationCount counted(depth);
        score_dropped = false;
        best_move_changed = false;
        search_line<Us>(depth, 0);
        if (line_count > 1) search_other_lines<Us>(depth);
        // No move of a multi-line search is easy: ponderhit and the clock never cut its analysis short.
        if (depth == 2 && line_count == 1 &&
            (count == 1 || root_moves[0] - root_moves[1] > EASY_MOVE_KEY_GAP))
            easy_move = true;
        previous_score = root_score;
        completed_depth = depth;
        if (helper) helper_finished_iteration(best_move, root_score, depth);
        poll_search(depth / 2);
    }
}

} // namespace

AspirationWindow aspiration_window(int score) {
    int alpha = score - ASPIRATION_DELTA, beta = score + ASPIRATION_DELTA;
    if (alpha < -MATE_BOUND) alpha = -MATE_SCORE;
    if (beta > MATE_BOUND) beta = MATE_SCORE;
    return {alpha, beta};
}

void iterate_white() { iterate<White>(); }
void iterate_black() { iterate<Black>(); }

void search_root() {
    try {
        if (board.white_to_move)
            iterate_white();
        else
            iterate_black();
    } catch (const SearchAborted &) {
    }
}
int root_search_white(int alpha, int beta, int depth) { return root_search<White>(alpha, beta, depth); }
int root_search_black(int alpha, int beta, int depth) { return root_search<Black>(alpha, beta, depth); }

int prepare_root_moves(uint32_t hash_move) {
    evaluate(-EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
    return board.white_to_move ? build_root_moves<White>(hash_move, in_check<White>())
                               : build_root_moves<Black>(hash_move, in_check<Black>());
}

void settle_best_move() {
    if (best_move == 0 && root_move_count > 0) best_move = root_moves[0] & MOVE_MASK;
}

void print_finished_lines() {
    int n = 1;
    while (n < line_count && root_lines[n].depth == root_depth) ++n;
    order_lines(n);
    print_lines(n);
}

namespace {

// Whether a legal root move leaves the opponent without a legal move while not in check. It makes the
// move and counts the replies with neither the poll nor the node counters seeing it, so the report
// that follows counts the search's nodes only.
bool stalemates(uint32_t move) {
    const uint64_t white_moves = white_move_count, black_moves = black_move_count;
    const MovePoll poll = move_poll;
    move_poll = [](int) {};
    bool stalemate = false;
    if (make_legal_move(move)) {
        const uint64_t checkers =
            board.white_to_move ? board.state->black_checkers : board.state->white_checkers;
        stalemate = !checkers && perft(1) == 0;
        unmake_legal_move(move);
    }
    move_poll = poll;
    white_move_count = white_moves;
    black_move_count = black_moves;
    return stalemate;
}

} // namespace

void print_played_line() {
    const int64_t elapsed = now_us() - search_start_us;
    if (line_count > 1 && multi_pv > 1) print_finished_lines();
    // Before an iteration has found all the candidates, the best move is played.
    int index = 0, depth = root_depth, score = root_score;
    if (candidate_count > 0) {
        index = choose_candidate(candidate_scores, candidate_count, strength_temperature);
        best_move = candidate_moves[index];
        depth = candidate_depth;
        score = candidate_scores[index];
    }
    // A budget too small to search the replies scores a stalemating move as the material it keeps: ahead,
    // a limited strength plays the next candidate, or else the first root move, that does not stalemate.
    if (score > 0 && stalemates(best_move)) {
        int other = -1;
        for (int i = 0; i < candidate_count && other < 0; ++i)
            if (i != index && !stalemates(candidate_moves[i])) other = i;
        if (other >= 0) {
            index = other;
            best_move = candidate_moves[other];
            score = candidate_scores[other];
        } else {
            for (int i = 0; i < root_move_count; ++i) {
                const uint32_t move = root_moves[i] & MOVE_MASK;
                if (move != best_move && !stalemates(move)) {
                    best_move = move;
                    break;
                }
            }
        }
    }
    ponder_move = 0;
    print_line_info(elapsed, multi_pv > 1 ? index + 1 : 0, best_move, depth, -REPORT_WINDOW, score,
                    REPORT_WINDOW, true);
}

bool root_has_answer() { return best_move != 0 || root_move_count > 0; }

} // namespace zephalin
