// The node searches below the root, called the way the root calls them: set up a FEN, copy the root
// record as the search start does, then search the side to move with a full window.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/evasions.hpp"
#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "eval/evaluate.hpp"
#include "search/conventions.hpp"
#include "search/cut_all.hpp"
#include "search/exclude.hpp"
#include "search/in_check.hpp"
#include "search/pv.hpp"
#include "search/shallow.hpp"
#include "search/trans.hpp"
#include "shell/go.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

namespace zephalin {
namespace {

bool white_to_move() { return t.board.white_to_move != 0; }
bool side_in_check() {
    return (white_to_move() ? t.board.state->black_checkers : t.board.state->white_checkers) != 0;
}
uint64_t nodes() { return t.white_move_count + t.black_move_count + t.null_move_count; }

// What the search start does before the root search: the key list from the game's records, the current
// record copied into the root slot with the slots around it cleared, the counters zeroed, a new age, and
// the root evaluated with its attack sets.
void prepare_root() {
    prepare_search_root(t, false);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, 0);
}

// A smaller table than the default keeps the many new games of these tests quick.
constexpr int TEST_HASH_MEGABYTES = 16;

void set_up(const std::string &fen) {
    static const bool ready = [] {
        init_engine_tables(t);
        trans_resize(TEST_HASH_MEGABYTES);
        return true;
    }();
    (void)ready;
    set_position_from_fen(t, fen.c_str());
}

void start_from(const std::string &fen) {
    set_up(fen);
    new_game(t);
    set_position_from_fen(t, fen.c_str());
    prepare_root();
}

// Makes a move the way the search does: make, then evaluate with the unbounded window.
void make_searched(uint32_t move) {
    if (white_to_move())
        make_move_white(t, move);
    else
        make_move_black(t, move);
    evaluate(t, -EVAL_UNBOUNDED, EVAL_UNBOUNDED, move);
}
void unmake_searched(uint32_t move) {
    if (white_to_move())
        unmake_move_black(t, move);
    else
        unmake_move_white(t, move);
}

struct Result {
    int score;
    uint32_t move;
};

// A full-window principal-variation search of the side to move at the current record.
Result search_here(int depth) {
    const bool check = side_in_check();
    const int score = white_to_move() ? search_pv_white(t, -MATE_SCORE, MATE_SCORE, depth, check)
                                      : search_pv_black(t, -MATE_SCORE, MATE_SCORE, depth, check);
    return {score, static_cast<uint32_t>(t.board.state[1].move & MOVE_MASK)};
}

// Deepens by a ply at a time, as the root does, until the score is the expected one or the depth runs out.
Result deepen_until(int expected, int max_depth) {
    Result r{0, 0};
    for (int depth = 2; depth <= max_depth; depth += 2) {
        r = search_here(depth);
        if (r.score == expected) break;
    }
    return r;
}

std::string move_text(uint32_t m) {
    std::string s;
    for (int sq : {move_from(m), move_to(m)}) {
        s += static_cast<char>('a' + file_of(sq));
        s += static_cast<char>('1' + rank_of(sq));
    }
    return s;
}

std::vector<uint32_t> legal_moves() {
    Move list[256];
    Move *end;
    const bool white = white_to_move();
    if (side_in_check()) {
        end = white ? gen_evasions_white(t, list, ALL_SQUARES) : gen_evasions_black(t, list, ALL_SQUARES);
    } else {
        end = white ? gen_captures_white(t, list, t.board.piece_bb[BLACK_PIECES])
                    : gen_captures_black(t, list, t.board.piece_bb[WHITE_PIECES]);
        end = white ? gen_quiet_white(t, end) : gen_quiet_black(t, end);
    }
    std::vector<uint32_t> legal;
    for (Move *p = list; p < end; ++p) {
        const uint32_t m = *p & MOVE_MASK;
        make_searched(m);
        if ((white ? t.board.state->black_checkers : t.board.state->white_checkers) == 0) legal.push_back(m);
        unmake_searched(m);
    }
    return legal;
}

struct MateCase {
    const char *fen;
    int moves;              // mate in this many moves of the side to move
    const char *first_move; // when the mating move is the only one
};

TEST(SearchNodes, FindsMatesWithTheExactScore) {
    static const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},
        {"k7/8/1K6/8/8/8/8/1Q6 w - - 0 1", 2, nullptr},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
    };
    for (const MateCase &c : cases) {
        start_from(c.fen);
        const int expected = MATE_SCORE - (2 * c.moves - 1);
        const Result r = deepen_until(expected, 4 * c.moves + 4);
        EXPECT_EQ(r.score, expected) << c.fen;
        if (c.first_move) {
            EXPECT_EQ(move_text(r.move), c.first_move) << c.fen;
        }
        EXPECT_EQ(t.board.state, &t.board.state_stack[SEARCH_ROOT_SLOT]) << c.fen;
    }
}

TEST(SearchNodes, StalemateAndCheckmateScores) {
    start_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search_here(4).score, 0);
    start_from("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(search_here(4).score, -MATE_SCORE);

    // One ply below the root: every node kind in check scores the mate by its distance from the root.
    struct Kind {
        const char *name;
        int (*search)(int beta, int depth);
    };
    static const Kind kinds[] = {
        {"shallow", on_record<search_shallow_check_black>},
        {"cut", on_record<search_cut_check_black>},
        {"all", on_record<search_all_check_black>},
        {"exclude", [](int beta, int depth) { return search_exclude_check_black(t, beta, depth, 0); }},
        {"pv", [](int beta, int depth) { return search_pv_black(t, -MATE_SCORE, beta, depth, true); }},
    };
    for (const Kind &k : kinds) {
        for (int depth : {2, 9}) {
            start_from("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
            make_searched(make_move_word(A1, A8));
            EXPECT_EQ(k.search(0, depth), -MATE_SCORE + 1) << k.name << " at depth " << depth;
        }
    }
}

// A node without a legal move has no hash move and stores nothing, so its internal iterative deepening once
// searched the same position twice at every level, 2^(d/8) times over. Now the deepest search takes a
// moment and gives the same score, and the supervision is polled though no move is made.
TEST(SearchNodes, NodesWithoutALegalMoveSearchDeepAtOnceAndStillPoll) {
    static int polls;
    struct Case {
        const char *fen;
        Move move;
        bool in_check;
        int score;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", make_move_word(A1, A8), true, -MATE_SCORE + 1},
        {"7k/8/6K1/8/8/8/5Q2/8 w - - 0 1", make_move_word(F2, F7), false, 0},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        make_searched(c.move);
        const MovePoll engine_poll = move_poll;
        move_poll = [](BoardThread &, int) { ++polls; };
        polls = 0;
        const uint64_t white_moves = t.white_move_count;
        constexpr int SEARCHES = 2 * POLL_INTERVAL_MOVES;
        for (int i = 0; i < SEARCHES; ++i)
            ASSERT_EQ(search_pv_black(t, -MATE_SCORE, MATE_SCORE, 250, c.in_check), c.score) << c.fen;
        EXPECT_EQ(t.white_move_count, white_moves) << c.fen;
        move_poll = engine_poll;
        EXPECT_GE(polls, 2) << c.fen;
    }
}

struct MirrorCase {
    const char *fen;
    int depth;
};

TEST(SearchNodes, MirroredPositionGivesMirroredMoveAndSameScore) {
    static const MirrorCase cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p1q1/3P4/2N5/PPP1PPPP/R1BQKBNR w KQkq - 0 1", 6},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 6},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 8},
        {"8/5pk1/6p1/3R4/8/6P1/5PK1/3r4 w - - 0 1", 8},
    };
    for (const MirrorCase &c : cases) {
        start_from(c.fen);
        const Result original = search_here(c.depth);
        const std::string mirror = testing::mirror_fen(c.fen);
        start_from(mirror);
        const Result mirrored = search_here(c.depth);
        EXPECT_EQ(mirrored.score, original.score) << c.fen;
        EXPECT_EQ(move_from(mirrored.move), move_from(original.move) ^ 56) << c.fen;
        EXPECT_EQ(move_to(mirrored.move), move_to(original.move) ^ 56) << c.fen;
    }
}

// Random games from the start position; every position on the way is searched from a fresh root.
TEST(SearchNodes, RandomPlayPositionsSearchCleanly) {
    constexpr int GAMES = 6, PLIES = 50, DEPTH = 10;
    std::mt19937 rng(20261222);
    int searched = 0;
    for (int game = 0; game < GAMES; ++game) {
        std::vector<uint32_t> line;
        for (int ply = 0; ply < PLIES; ++ply) {
            set_up(START_FEN);
            for (uint32_t m : line) make_searched(m);
            prepare_root();
            const std::vector<uint32_t> moves = legal_moves();
            if (moves.empty()) break;
            const int score = search_here(DEPTH).score;
            ASSERT_GE(score, -MATE_SCORE);
            ASSERT_LE(score, MATE_SCORE);
            ASSERT_EQ(t.board.state, &t.board.state_stack[SEARCH_ROOT_SLOT]);
            ++searched;
            line.push_back(moves[rng() % moves.size()]);
        }
    }
    EXPECT_GT(searched, 200);
}

TEST(SearchNodes, NodeCountRepeatsFromRunToRun) {
    static const char *const fens[] = {
        START_FEN,
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "8/5pk1/6p1/3R4/8/6P1/5PK1/3r4 b - - 0 1",
    };
    const auto run = [] {
        uint64_t total = 0;
        for (const char *fen : fens) {
            start_from(fen);
            for (int depth = 2; depth <= 18; depth += 2) search_here(depth);
            total += nodes();
        }
        return total;
    };
    const uint64_t first = run();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(run(), first);
}

// Knight moves there and back: the position four plies on repeats the root.
void shuffle_knights(int plies) {
    static const uint32_t cycle[] = {make_move_word(G1, F3), make_move_word(G8, F6), make_move_word(F3, G1),
                                     make_move_word(F6, G8)};
    for (int i = 0; i < plies; ++i) make_searched(cycle[i % 4]);
}

using ZeroWindow = int (*)(int beta, int depth);
struct ZeroWindowKind {
    const char *name;
    ZeroWindow search;
};
const ZeroWindowKind kWhiteKinds[] = {
    {"shallow", on_record<search_shallow_white>},
    {"cut", on_record<search_cut_white>},
    {"all", on_record<search_all_white>},
    {"exclude", [](int beta, int depth) { return search_exclude_white(t, beta, depth, 0); }},
    {"pv", [](int beta, int depth) { return search_pv_white(t, beta - 1, beta, depth, false); }},
};

TEST(SearchNodes, RepetitionScoresZeroExceptWhereTheShallowNodeGivesUpFirst) {
    for (const ZeroWindowKind &k : kWhiteKinds) {
        start_from(START_FEN);
        shuffle_knights(4);
        EXPECT_EQ(k.search(50, 8), 0) << k.name;
    }
    start_from(START_FEN);
    shuffle_knights(4);
    const int beta = t.board.state->eval + 1126;
    EXPECT_EQ(search_shallow_white(t, beta, 4), beta - 1);
}

TEST(SearchNodes, EveryNodeStopsAtThePlyBound) {
    for (const ZeroWindowKind &k : kWhiteKinds) {
        start_from(START_FEN);
        shuffle_knights(MAX_SEARCH_PLY);
        ASSERT_TRUE(white_to_move());
        const uint64_t before = nodes();
        EXPECT_EQ(k.search(t.board.state->eval + 1, 12), t.board.state->eval) << k.name;
        EXPECT_EQ(nodes(), before) << k.name;
    }
}

TEST(SearchNodes, ShallowNodeStandsOnAnEvaluationFarAboveBeta) {
    start_from("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const int eval = t.board.state->eval;
    EXPECT_EQ(search_shallow_white(t, eval - 110, 4), eval);
    EXPECT_EQ(nodes(), 0u);
}

// Stalemated with nothing but the king: a node that ran its normal stages calls it a draw; one whose
// futility left only captures and checks knows nothing and fails low.
TEST(SearchNodes, StalemateNeedsTheFullMoveList) {
    start_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    const int eval = t.board.state->eval;
    EXPECT_EQ(search_cut_black(t, eval + 1, 8), 0);
    EXPECT_EQ(search_all_black(t, eval + 1, 8), 0);
    EXPECT_EQ(search_shallow_black(t, eval + 1, 2), 0);
    EXPECT_EQ(search_cut_black(t, eval + 1000, 8), eval + 999);
    EXPECT_EQ(search_all_black(t, eval + 1000, 8), eval + 999);
    EXPECT_EQ(search_shallow_black(t, eval + 100, 2), eval);
}

TEST(SearchNodes, ExclusionKeyFoldsInTheKingKeysOfTheExcludedSquares) {
    start_from(START_FEN);
    const uint32_t m = make_move_word(12, 28);
    const uint64_t key = t.board.state->key;
    EXPECT_EQ(exclusion_key<White>(t, m),
              key ^ piece_square_keys[W_KING][12] ^ piece_square_keys[B_KING][28]);
    EXPECT_EQ(exclusion_key<Black>(t, m),
              key ^ piece_square_keys[B_KING][12] ^ piece_square_keys[W_KING][28]);
}

// The entry of `key` whose upper bound has this depth (a node's own searches may store shallower ones).
const TransEntry *upper_entry(uint64_t key, int depth) {
    TransEntry *bucket = trans_bucket(key);
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
        if (bucket[i].check == trans_check(key) && bucket[i].upper_depth == depth) return &bucket[i];
    return nullptr;
}
bool has_entry(uint64_t key) {
    TransEntry *bucket = trans_bucket(key);
    for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
        if (bucket[i].check == trans_check(key)) return true;
    return false;
}

// Each kind marks the upper bound of a fail low so that the other kind can tell it apart.
TEST(SearchNodes, FailLowStoresTheBoundOfItsKind) {
    struct Case {
        const char *name;
        const char *fen;
        int (*search)(int beta, int depth);
        int depth;
        uint8_t flags;
        bool beta_minus_one; // the fail low returns exactly beta - 1, not the best score found
    };
    static const char *quiet = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    static const char *in_check = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
    static const Case cases[] = {
        {"shallow", quiet, on_record<search_shallow_white>, 6, TRANS_UPPER, false},
        {"cut", quiet, on_record<search_cut_white>, 10, TRANS_UPPER | TRANS_UPPER_CUT, true},
        {"all", quiet, on_record<search_all_white>, 10, TRANS_UPPER, true},
        {"shallow in check", in_check, on_record<search_shallow_check_white>, 0, TRANS_UPPER, false},
        {"cut in check", in_check, on_record<search_cut_check_white>, 10, TRANS_UPPER | TRANS_UPPER_CUT,
         false},
        {"all in check", in_check, on_record<search_all_check_white>, 10, TRANS_UPPER, false},
        {"pv", quiet, [](int beta, int depth) { return search_pv_white(t, beta - 1, beta, depth, false); },
         10, TRANS_UPPER, false},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        const int beta = t.board.state->eval + 1000;
        const int score = c.search(beta, c.depth);
        ASSERT_LT(score, beta) << c.name;
        if (c.beta_minus_one) {
            EXPECT_EQ(score, beta - 1) << c.name;
        }
        const TransEntry *e = upper_entry(t.board.state->key, std::max(c.depth, 1));
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->flags, c.flags) << c.name;
        EXPECT_EQ(e->upper_value, score) << c.name;
    }
}

// A repeated search finds its exact result in the table with a clock running, but searches again when
// analysing.
TEST(SearchNodes, ExactEntryEndsTheNodeOnlyWithAClock) {
    const char *fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    for (const char *go : {"wtime 60000 btime 60000", "infinite"}) {
        start_from(fen);
        parse_go(t, go);
        const int first = search_here(8).score;
        const uint64_t before = nodes();
        EXPECT_EQ(search_here(8).score, first) << go;
        if (analysis_mode) {
            EXPECT_GT(nodes(), before) << go;
        } else {
            EXPECT_EQ(nodes(), before) << go;
        }
    }
}

// The captures-and-checks sequence of the cut and all nodes ends at depth 19: from depth 20 on a
// stalemated side far below beta walks its full move list and scores the draw.
TEST(SearchNodes, DeepNodesUseFutilityStagesUpToDepth19) {
    struct Case {
        const char *name;
        int (*search)(int beta, int depth);
        int depth;
        bool full_list;
    };
    static const Case cases[] = {
        {"cut", on_record<search_cut_black>, 19, false},
        {"cut", on_record<search_cut_black>, 20, true},
        {"all", on_record<search_all_black>, 19, false},
        {"all", on_record<search_all_black>, 20, true},
    };
    for (const Case &c : cases) {
        start_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
        const int beta = t.board.state->eval + 1000;
        EXPECT_EQ(c.search(beta, c.depth), c.full_list ? 0 : beta - 1) << c.name << " at depth " << c.depth;
    }
}

// A null move that fails high is stored as a lower bound without a move at the node's depth, marked by the
// node's kind, but only when the node has no hash move.
TEST(SearchNodes, NullMoveFailHighIsStoredOnlyWithoutAHashMove) {
    struct Case {
        const char *name;
        int (*search)(int beta, int depth);
        uint8_t flags;
    };
    static const Case cases[] = {
        {"cut", on_record<search_cut_white>, TRANS_LOWER},
        {"all", on_record<search_all_white>, TRANS_LOWER | TRANS_LOWER_ALL},
    };
    constexpr int DEPTH = 8;
    for (const Case &c : cases) {
        for (const bool with_hash_move : {false, true}) {
            start_from("7k/8/8/8/8/8/8/QR4K1 w - - 0 1");
            const uint64_t key = t.board.state->key;
            if (with_hash_move) trans_store_lower(key, make_move_word(G1, G2), 1, 0);
            const int beta = t.board.state->eval - 100;
            const int score = c.search(beta, DEPTH);
            ASSERT_GE(score, beta) << c.name;
            const TransEntry *stored = nullptr;
            TransEntry *bucket = trans_bucket(key);
            for (int i = 0; i < TRANS_BUCKET_SIZE; ++i)
                if (bucket[i].check == trans_check(key) && bucket[i].lower_depth == DEPTH)
                    stored = &bucket[i];
            if (with_hash_move) {
                EXPECT_EQ(stored, nullptr) << c.name;
                continue;
            }
            ASSERT_NE(stored, nullptr) << c.name;
            EXPECT_EQ(stored->flags, c.flags) << c.name;
            EXPECT_EQ(stored->move, 0) << c.name;
            EXPECT_EQ(stored->lower_value, score) << c.name;
        }
    }
}

// Far below beta at depth 2 the shallow node takes only queens and gives only checks; with none to play it
// returns its start value: the evaluation plus 500 for the rooks, minors and pawns left alone, and 125 more
// when one of those pawns is attacked.
TEST(SearchNodes, ShallowNodeStartsFarBelowBetaWithTheUntakenMaterial) {
    struct Case {
        const char *fen;
        int gain;
    };
    static const Case cases[] = {
        {"7k/7p/8/8/8/8/P7/2K5 w - - 0 1", 500},
        {"7k/7p/8/8/8/1p6/P7/2K5 w - - 0 1", 625},
    };
    for (const Case &c : cases) {
        start_from(c.fen);
        const int eval = t.board.state->eval;
        EXPECT_EQ(search_shallow_white(t, eval + 700, 2), eval + c.gain) << c.fen;
        EXPECT_EQ(nodes(), 0u) << c.fen;
    }
}

// Near the horizon a quiet move that loses by exchange is not searched; a promotion onto an empty square
// is no exception (its kind shares a bit with en passant), a king move is. A searched move leaves the
// result of its child, a shallow node of depth 2, in the table.
TEST(SearchNodes, ShallowNodeSkipsPromotionsThatLoseByExchange) {
    struct Case {
        const char *name;
        uint32_t move;
        bool searched;
    };
    static const Case cases[] = {
        {"queen promotion", make_move_word(B7, B8, MOVE_KIND_PROMO_QUEEN), false},
        {"rook promotion", make_move_word(B7, B8, MOVE_KIND_PROMO_ROOK), false},
        {"king move", make_move_word(H1, G1), true},
    };
    start_from("4r3/1P4k1/8/8/8/8/8/7K w - - 0 1");
    const int beta = t.board.state->eval + 90;
    EXPECT_LT(search_shallow_white(t, beta, 6), beta);
    for (const Case &c : cases) {
        make_searched(c.move);
        const uint64_t child_key = t.board.state->key;
        unmake_searched(c.move);
        EXPECT_EQ(has_entry(child_key), c.searched) << c.name;
    }
}

// After a null move the opponent's last move captured nothing, whatever the move before it took: the
// hash move taking on a1 (the square a null move's empty move word names) gets no recapture extension.
// The same position is reached once by a pawn capture and once by a pawn push; the cut node after
// White's null move must not tell the two apart.
TEST(SearchNodes, NoRecaptureExtensionAfterANullMove) {
    struct Path {
        const char *fen;
        uint32_t move;
    };
    static const Path paths[] = {
        {"r5k1/1p2qppp/2N1p3/8/3P4/4PQ1P/1P3PPK/N4R2 b - - 0 1", make_move_word(B7, C6)},
        {"r5k1/2p1qppp/4p3/8/3P4/4PQ1P/1P3PPK/N4R2 b - - 0 1", make_move_word(C7, C6)},
    };
    struct Search {
        int depth, beta_offset;
    };
    for (const Search &at : {Search{12, -150}, Search{14, -300}}) {
        uint64_t counts[2];
        for (int i = 0; i < 2; ++i) {
            start_from(paths[i].fen);
            make_searched(paths[i].move);
            null_move_make(t);
            trans_store_lower(t.board.state->key, make_move_word(A8, A1), 1, 0);
            const uint64_t before = nodes();
            search_cut_black(t, t.board.state->eval + at.beta_offset, at.depth);
            counts[i] = nodes() - before;
        }
        EXPECT_EQ(counts[0], counts[1]) << "depth " << at.depth;
    }
}

// With its only legal move excluded the position fails low, and only under its exclusion key.
TEST(SearchNodes, ExcludingTheOnlyMoveFailsLowUnderTheExclusionKey) {
    start_from("8/p7/8/P7/8/7p/5k1P/7K w - - 0 1");
    const uint32_t only = make_move_word(A5, A6);
    const int beta = t.board.state->eval + 1;
    EXPECT_EQ(search_exclude_white(t, beta, 8, only), beta - 1);
    const TransEntry *e = upper_entry(exclusion_key<White>(t, only), 8);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, TRANS_UPPER);
    EXPECT_EQ(e->upper_value, beta - 1);
    EXPECT_FALSE(has_entry(t.board.state->key));

    // In check, with the one evasion excluded, the side counts as mated.
    start_from("8/8/8/8/8/5k2/6q1/7K w - - 0 1");
    ASSERT_TRUE(side_in_check());
    EXPECT_EQ(search_exclude_check_white(t, 0, 8, make_move_word(H1, G2)), -MATE_SCORE);
}

} // namespace
} // namespace zephalin
