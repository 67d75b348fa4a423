/*
 * Checks that making a move updates the board's incremental fields just as a fresh recomputation
 * would, and that unmaking it brings the earlier state back byte for byte. Everything acts on the
 * shared thread record t, so a position has to be loaded before a snapshot is taken or a move is
 * made. From there a move goes through make, expect_consistent compares the result with
 * derive_from_mailbox, and unmake is judged by comparing two snapshots. Fixed positions pin down
 * single rules, such as en passant keys, castling rights and promotion codes, while random play
 * covers long lines with take-backs. Moves have to be taken back in reverse order, newest first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/keys.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/perft.hpp"
#include "eval/attack_pass.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/uci.hpp"
#include "test_position.hpp"
#include "thread_record.hpp"

using namespace zephalin;
using namespace zephalin::testing;

namespace {

// The Board fields that unmake must restore, plus the current record.
struct Snapshot {
    uint8_t mailbox[64];
    uint64_t piece_bb[16];
    uint64_t occupied, occupied_file, occupied_diag_h1a8, occupied_diag_a1h8;
    uint8_t white_to_move, white_king_square, black_king_square;
    // The pointer is kept beside a copy of the record, so unmake has to step back to the very same
    // record, not just to one with equal contents.
    const PlyState *state;
    PlyState record;
    int32_t key_history_top;
    // Only the newest history entry is compared; older entries are not covered by the snapshot.
    uint64_t top_key;
};

Snapshot snapshot() {
    Snapshot s;
    // same() compares raw bytes, padding included. Clearing the struct first gives the gaps
    // between members a fixed value, without which two equal snapshots could differ.
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.mailbox, t.board.mailbox, sizeof s.mailbox);
    std::memcpy(s.piece_bb, t.board.piece_bb, sizeof s.piece_bb);
    s.occupied = t.board.occupied;
    s.occupied_file = t.board.occupied_file;
    s.occupied_diag_h1a8 = t.board.occupied_diag_h1a8;
    s.occupied_diag_a1h8 = t.board.occupied_diag_a1h8;
    s.white_to_move = t.board.white_to_move;
    s.white_king_square = t.board.white_king_square;
    s.black_king_square = t.board.black_king_square;
    s.state = t.board.state;
    s.record = *t.board.state;
    s.key_history_top = t.board.key_history_top;
    s.top_key = t.board.key_history[t.board.key_history_top];
    return s;
}

bool same(const Snapshot &a, const Snapshot &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The incremental fields of the board and the current record equal a recomputation from the mailbox.
void expect_consistent(const std::string &context) {
    Derived d = derive_from_mailbox();
    const PlyState &s = *t.board.state;
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(t.board.piece_bb[c], d.piece_bb[c]) << context << " piece_bb " << c;
    EXPECT_EQ(t.board.occupied, d.occupied) << context;
    EXPECT_EQ(t.board.occupied_file, d.occupied_file) << context;
    EXPECT_EQ(t.board.occupied_diag_h1a8, d.occupied_diag_h1a8) << context;
    EXPECT_EQ(t.board.occupied_diag_a1h8, d.occupied_diag_a1h8) << context;
    EXPECT_EQ(t.board.white_king_square, d.white_king_square) << context;
    EXPECT_EQ(t.board.black_king_square, d.black_king_square) << context;
    EXPECT_EQ(s.key, d.key) << context;
    EXPECT_EQ(s.pawn_key, d.pawn_key) << context;
    // The irregular flag is masked out because the recomputed material is compared without it. The
    // promotion test checks the flag on its own.
    EXPECT_EQ(s.material & ~MATERIAL_IRREGULAR, d.material) << context;
    EXPECT_EQ(s.pst, d.pst) << context;
    // The key is stored twice, in the current record and at the top of the key history, and make
    // has to keep the two equal.
    EXPECT_EQ(t.board.key_history[t.board.key_history_top], s.key) << context;
}

void make(uint32_t move) { t.board.white_to_move ? make_move_white(t, move) : make_move_black(t, move); }
// Takes back a move of the side that is not to move now.
void unmake(uint32_t move) {
    // The side to move has already changed when a move is taken back, so the choice is the reverse
    // of make(): White to move means that Black made the last move.
    t.board.white_to_move ? unmake_move_black(t, move) : unmake_move_white(t, move);
}

// One move to make and take back. For castling, from and to are the king's own squares, such as e1
// and g1; the rook's move follows from the kind.
struct MoveCase {
    const char *fen;
    int from, to;
    uint32_t kind;
};

// Quiet moves, captures, castling both ways for both sides, en passant, every promotion kind.
const MoveCase kMoves[] = {
    {START_FEN, E2, E4, MOVE_KIND_NORMAL},
    {START_FEN, G1, F3, MOVE_KIND_NORMAL},
    {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E2, E4, MOVE_KIND_NORMAL},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, G1, MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, C1, MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", E8, G8, MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", E8, C8, MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", H1, H8, MOVE_KIND_NORMAL},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", A8, A1, MOVE_KIND_NORMAL},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, MOVE_KIND_EN_PASSANT},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", E4, D3, MOVE_KIND_EN_PASSANT},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, MOVE_KIND_PROMO_QUEEN},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, MOVE_KIND_PROMO_KNIGHT},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, MOVE_KIND_PROMO_BISHOP},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, MOVE_KIND_PROMO_ROOK},
    {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", G2, H1, MOVE_KIND_PROMO_QUEEN},
    {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", G2, G1, MOVE_KIND_PROMO_BISHOP},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", E1, F1, MOVE_KIND_NORMAL},
};

} // namespace

TEST(MakeMove, IncrementalFieldsMatchRecomputationAndUnmakeRestores) {
    for (const MoveCase &c : kMoves) {
        load_fen(c.fen);
        const Snapshot before = snapshot();
        const uint32_t move = make_move_word(c.from, c.to, c.kind);
        make(move);
        const std::string context = std::string(c.fen) + " move " + std::to_string(move);
        expect_consistent(context);
        // Each move takes the next record and the next history slot, which leaves the previous
        // record untouched for unmake to return to.
        EXPECT_EQ(t.board.state, before.state + 1) << context;
        EXPECT_EQ(t.board.key_history_top, before.key_history_top + 1) << context;
        // The record holds the full move word, including its kind, not just the two squares.
        EXPECT_EQ(t.board.state->move, move) << context;
        unmake(move);
        EXPECT_TRUE(same(snapshot(), before)) << context;
    }
}

TEST(MakeMove, DoubleStepSetsEnPassantOnlyWhenAPawnCanTake) {
    load_fen(START_FEN);
    const uint64_t key0 = t.board.state->key;
    make_move_white(t, make_move_word(E2, E4));
    EXPECT_EQ(t.board.state->reversible, 0);
    // Black has no pawn on d4 or f4 that could take on e3, so no en passant square is set; 0
    // stands for none.
    EXPECT_EQ(t.board.state->ep_square, 0);
    // XOR of the keys before and after cancels all that stayed the same. What is left is the pawn
    // leaving e2, the pawn arriving on e4 and the change of side; a stray en passant key would
    // show up here.
    EXPECT_EQ(t.board.state->key ^ key0,
              piece_square_keys[W_PAWN][E2] ^ piece_square_keys[W_PAWN][E4] ^ side_key);

    load_fen("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const uint64_t key1 = t.board.state->key;
    make_move_white(t, make_move_word(E2, E4));
    // The black pawn on d4 stands beside e4 and can take, so the square passed over is recorded
    // and the key gains the entry for the e-file, index 4 counting the a-file as 0.
    EXPECT_EQ(t.board.state->ep_square, E3);
    EXPECT_EQ(t.board.state->key ^ key1,
              piece_square_keys[W_PAWN][E2] ^ piece_square_keys[W_PAWN][E4] ^ side_key ^ en_passant_keys[4]);
    const uint64_t key2 = t.board.state->key;
    // Any reply ends the chance to take en passant. A knight move shows that the file's key is
    // XORed out again even when the reply has nothing to do with the pawn.
    make_move_black(t, make_move_word(G8, F6));
    EXPECT_EQ(t.board.state->ep_square, 0);
    EXPECT_EQ(t.board.state->key ^ key2, piece_square_keys[B_KNIGHT][G8] ^ piece_square_keys[B_KNIGHT][F6] ^
                                             side_key ^ en_passant_keys[4]);
}

TEST(MakeMove, CastlingMovesTheRookAndDropsBothRights) {
    // The halfmove count starts at 7, so the 0 expected after castling proves a reset and not just
    // an untouched field.
    load_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 1");
    // This has to be a copy: t.board.state points to the next record once the move is made.
    const PlyState before = *t.board.state;
    make_move_white(t, make_move_word(E1, G1, MOVE_KIND_CASTLE));
    const PlyState &s = *t.board.state;
    EXPECT_EQ(t.board.mailbox[F1], W_ROOK);
    EXPECT_EQ(t.board.mailbox[H1], EMPTY);
    EXPECT_EQ(t.board.white_king_square, G1);
    EXPECT_EQ(s.reversible, 0);
    EXPECT_EQ(s.castling, CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    // The pawn key also covers the king's square and the castling rights, but neither the rook nor
    // the side to move. Index 3 combines White's two rights, 1 and 2, which are lost together.
    EXPECT_EQ(s.pawn_key ^ before.pawn_key,
              piece_square_keys[W_KING][E1] ^ piece_square_keys[W_KING][G1] ^ castle_keys[3]);
    EXPECT_EQ(s.key ^ before.key, piece_square_keys[W_KING][E1] ^ piece_square_keys[W_KING][G1] ^
                                      piece_square_keys[W_ROOK][H1] ^ piece_square_keys[W_ROOK][F1] ^
                                      castle_keys[3] ^ side_key);
}

TEST(MakeMove, CapturesAndPromotionsUpdateRightsAndMaterial) {
    // Taking the rook on h8 removes Black's king-side right.
    load_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    make_move_white(t, make_move_word(H1, H8));
    // White's king-side right goes as well, because the rook left h1. Only the two queen-side
    // rights remain.
    EXPECT_EQ(t.board.state->castling, CASTLE_WHITE_QUEEN | CASTLE_BLACK_QUEEN);
    EXPECT_EQ(t.board.state->captured, B_ROOK);

    // En passant: nothing recorded as captured, the pawn behind the destination disappears.
    load_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const uint32_t material = t.board.state->material;
    make_move_white(t, make_move_word(E5, D6, MOVE_KIND_EN_PASSANT));
    // Since the captured field stays empty, unmake has to recognise en passant by the move kind to
    // put the pawn back on d5.
    EXPECT_EQ(t.board.state->captured, EMPTY);
    EXPECT_EQ(t.board.mailbox[D5], EMPTY);
    EXPECT_EQ(t.board.piece_bb[B_PAWN], 0u);
    EXPECT_EQ(material - t.board.state->material, material_increment[B_PAWN]);

    // A bishop promoted on a dark square takes the dark-square code.
    load_fen("4k3/2P5/8/8/8/8/8/4K3 w - - 0 1");
    // The move kind is the same for both bishops, so the piece code has to come from the
    // destination: c8 is a light square and b8 a dark one.
    make_move_white(t, make_move_word(C7, C8, MOVE_KIND_PROMO_BISHOP));
    EXPECT_EQ(t.board.mailbox[C8], W_LIGHT_BISHOP);
    load_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    make_move_white(t, make_move_word(B7, B8, MOVE_KIND_PROMO_BISHOP));
    EXPECT_EQ(t.board.mailbox[B8], W_DARK_BISHOP);
    EXPECT_EQ(t.board.state->material & MATERIAL_IRREGULAR, 0u);

    // A second queen marks the material as irregular; a first one does not.
    load_fen("4k3/1P6/8/8/8/8/8/3QK3 w - - 0 1");
    make_move_white(t, make_move_word(B7, B8, MOVE_KIND_PROMO_QUEEN));
    EXPECT_EQ(t.board.state->material & MATERIAL_IRREGULAR, MATERIAL_IRREGULAR);
    load_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    make_move_white(t, make_move_word(B7, B8, MOVE_KIND_PROMO_QUEEN));
    EXPECT_EQ(t.board.state->material & MATERIAL_IRREGULAR, 0u);
}

TEST(MakeMove, OnlyWhiteMovesAreCounted) {
    load_fen(START_FEN);
    // Counts are compared as differences from here, so the test does not depend on the counters
    // starting at 0. The three moves below add 2 for White, 1 for Black and no null move.
    const uint64_t white = t.white_move_count, black = t.black_move_count, nulls = t.null_move_count;
    make_move_white(t, make_move_word(E2, E4));
    make_move_black(t, make_move_word(E7, E5));
    make_move_white(t, make_move_word(G1, F3));
    EXPECT_EQ(t.white_move_count - white, 2u);
    EXPECT_EQ(t.black_move_count - black, 1u);
    EXPECT_EQ(t.null_move_count, nulls);
}

namespace {

// Random legal play, with occasional take-backs: after every make the incremental fields equal the
// recomputation, and taking everything back restores the start bit for bit.
void random_play(const char *const *starts, int start_count, void (*load)(const char *)) {
    // The fixed seed makes a failure repeatable with the same standard library. How std::shuffle
    // uses the numbers is left to the library, so the games can differ between platforms.
    std::mt19937 random(7);
    for (int i = 0; i < start_count; ++i) {
        const char *fen = starts[i];
        for (int game = 0; game < 20; ++game) {
            load(fen);
            const Snapshot start = snapshot();
            std::vector<Move> line;
            // A take-back uses up one of the 80 steps too, so the line is at most 80 moves long
            // and usually shorter.
            for (int ply = 0; ply < 80; ++ply) {
                // About one step in five takes the last move back. The board is not checked right
                // away; the next make or the final snapshot would reveal the damage.
                if (!line.empty() && random() % 5 == 0) {
                    unmake_legal_move(t, line.back());
                    line.pop_back();
                    continue;
                }
                Move list[MOVE_LIST_SIZE];
                Move *end = gen_all_moves(t, list);
                std::vector<Move> moves(list, end);
                std::shuffle(moves.begin(), moves.end(), random);
                bool made = false;
                for (Move m : moves) {
                    // Generated moves may still be illegal, so candidates are tried in shuffled
                    // order until one is accepted. A refused move has to leave the board as it
                    // was, because the next one is tried without any repair.
                    if (make_legal_move(t, m)) {
                        line.push_back(m & MOVE_MASK);
                        made = true;
                        break;
                    }
                }
                // No legal move means mate or stalemate; the game stops here and is still unwound
                // below.
                if (!made) break;
                expect_consistent(std::string(fen) + " after " + std::to_string(line.size()) + " moves");
                // HasFailure looks at the whole running test, so a mismatch found by the caller
                // earlier also stops the play after its first move.
                if (::testing::Test::HasFailure()) return;
            }
            while (!line.empty()) {
                unmake_legal_move(t, line.back());
                line.pop_back();
            }
            EXPECT_TRUE(same(snapshot(), start)) << fen;
        }
    }
}

void load_standard(const char *fen) { load_fen(fen); }

// A Chess960 position as the engine sets it up with UCI_Chess960 on.
void load_chess960(const char *fen) {
    init_engine_tables(t);
    // The option is on only while the FEN is read and is then switched off, so it cannot leak into
    // other tests. Moves are therefore generated and made with it off, and castling has to rely on
    // what the position set-up stored.
    uci_chess960 = true;
    set_position_from_fen(t, fen);
    uci_chess960 = false;
    attack_pass(t);
}

} // namespace

TEST(MakeMove, RandomPlayKeepsIncrementalFieldsExact) {
    const char *starts[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"};
    // The count has to match the array, since random_play sees only a pointer. Each start is
    // played 20 times.
    random_play(starts, 4, load_standard);
}

// Every castling of positions where king and rook start off the corners and the e-file (the king on its
// destination already, the rook on the king's destination, the king crossing the rook's): the king ends
// on g1 or c1 and the rook on f1 or d1, the incremental fields match, and unmake restores everything.
TEST(MakeMove, Chess960CastlingsRestoreEverything) {
    const char *starts[] = {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
                            "rr1k2r1/8/8/8/8/8/8/RR1K2R1 b GBgb - 0 1",
                            "2r1k1r1/8/8/8/8/8/8/2R2KR1 w GCgc - 0 1", "r5kr/8/8/8/8/8/8/RK5R w HAha - 0 1",
                            "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"};
    int castlings = 0;
    for (const char *fen : starts) {
        load_chess960(fen);
        Move list[MOVE_LIST_SIZE];
        Move *end = gen_all_moves(t, list);
        for (Move *p = list; p < end; ++p) {
            const Move m = *p & MOVE_MASK;
            if (move_kind(m) != MOVE_KIND_CASTLE) continue;
            const Snapshot before = snapshot();
            // Read before the move is made, because making it changes the side to move.
            const bool white = t.board.white_to_move;
            // The destination is the king's, so file 6, the g-file, means king side, wherever the
            // rook started.
            const int right = castle_right_index(white ? White : Black, file_of(move_to(m)) == 6);
            const std::string context = std::string(fen) + " castling " + std::to_string(m);
            // Unlike in random play, a refusal here is a failure: a generated castling has to be
            // legal already. The test stops at once, since unmaking a move that was never made
            // would spoil the board.
            ASSERT_TRUE(make_legal_move(t, m)) << context;
            ++castlings;
            expect_consistent(context);
            // In the first position the king castles from g1 to g1. Clearing its start square
            // after placing it would leave g1 empty, which this check catches.
            EXPECT_EQ(t.board.mailbox[castle_king_to(right)], white ? W_KING : B_KING) << context;
            EXPECT_EQ(t.board.mailbox[castle_rook_to(right)], white ? W_ROOK : B_ROOK) << context;
            // Bits 3 are White's two rights and 12 Black's. Only the side that castled has to lose
            // both.
            EXPECT_EQ(t.board.state->castling & (white ? 3 : 12), 0) << context;
            unmake_legal_move(t, m);
            EXPECT_TRUE(same(snapshot(), before)) << context;
        }
    }
    // The rest are refused: a rook on the same file of the far rank sees the king's destination.
    EXPECT_EQ(castlings, 5);
    random_play(starts, 5, load_chess960);
}
