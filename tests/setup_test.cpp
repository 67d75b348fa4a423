// Board set-up from a FEN: derived fields, keys, material and the validation messages.
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.hpp"
#include "board/castling.hpp"
#include "board/keys.hpp"
#include "board/types.hpp"
#include "eval/tables.hpp"
#include "shell/options.hpp"
#include "shell/position.hpp"
#include "shell/setup.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// Sets up a FEN and returns what the set-up printed.
std::string setup_output(const char *fen) {
    testing::internal::CaptureStdout();
    set_position_from_fen(t, fen);
    return testing::internal::GetCapturedStdout();
}

class Setup : public testing::Test {
  protected:
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
    }
};

// The key and pawn key as the set-up composes them, computed from the mailbox and record 0 alone.
void expect_keys_from_scratch() {
    const PlyState &st = *t.board.state;
    uint64_t key = 0, pawn_key = 0x74D3C012A8BF965EULL;
    for (int sq = 0; sq < 64; ++sq) {
        PieceCode c = t.board.mailbox[sq];
        if (!c) continue;
        key ^= piece_square_keys[c][sq];
        if (c == W_PAWN || c == B_PAWN) pawn_key ^= piece_square_keys[c][sq];
    }
    // The kings enter the pawn key on their recorded squares (a1 for a missing king).
    pawn_key ^= piece_square_keys[W_KING][t.board.white_king_square];
    pawn_key ^= piece_square_keys[B_KING][t.board.black_king_square];
    key ^= castle_keys[st.castling];
    pawn_key ^= castle_keys[st.castling];
    if (st.ep_square) key ^= en_passant_keys[st.ep_square & 7];
    if (t.board.white_to_move) key ^= side_key;
    EXPECT_EQ(st.key, key);
    EXPECT_EQ(st.pawn_key, pawn_key);
}

} // namespace

TEST_F(Setup, StartPosition) {
    EXPECT_EQ(setup_output(START_FEN), "");
    const PlyState &st = *t.board.state;
    EXPECT_EQ(t.board.state, &t.board.state_stack[0]);
    EXPECT_EQ(st.castling, 15);
    EXPECT_EQ(st.ep_square, 0);
    EXPECT_EQ(st.reversible, 0);
    EXPECT_EQ(material_phase(st.material), 32);
    EXPECT_EQ(material_index(st.material), 419903); // the largest index
    EXPECT_EQ(st.material & MATERIAL_IRREGULAR, 0u);
    EXPECT_EQ(t.board.piece_bb[W_PAWN], 0x000000000000FF00ULL);
    EXPECT_EQ(t.board.piece_bb[B_PAWN], 0x00FF000000000000ULL);
    EXPECT_EQ(t.board.piece_bb[WHITE_PIECES], 0x000000000000FFFFULL);
    EXPECT_EQ(t.board.piece_bb[BLACK_PIECES], 0xFFFF000000000000ULL);
    EXPECT_EQ(t.board.mailbox[C1], W_DARK_BISHOP);
    EXPECT_EQ(t.board.mailbox[F1], W_LIGHT_BISHOP);
    EXPECT_EQ(t.board.mailbox[C8], B_LIGHT_BISHOP);
    EXPECT_EQ(t.board.mailbox[F8], B_DARK_BISHOP);
    EXPECT_EQ(t.board.white_king_square, E1);
    EXPECT_EQ(t.board.black_king_square, E8);
    EXPECT_TRUE(board_ready);
    expect_keys_from_scratch();

    // The rotated occupancies are right when the sliding look-ups through them are.
    EXPECT_EQ(rook_attacks(t, A1), bit_of(A2) | bit_of(B1));
    EXPECT_EQ(rook_attacks(t, D8), bit_of(C8) | bit_of(E8) | bit_of(D7));
    EXPECT_EQ(bishop_attacks(t, C1), bit_of(B2) | bit_of(D2));
    EXPECT_EQ(bishop_attacks(t, F8), bit_of(E7) | bit_of(G7));
}

TEST_F(Setup, NewGameEqualsTheStartFen) {
    new_game(t);
    const PlyState from_new_game = *t.board.state;
    Board snapshot = t.board;
    set_position_from_fen(t, START_FEN);
    EXPECT_EQ(t.board.state->key, from_new_game.key);
    EXPECT_EQ(t.board.state->pawn_key, from_new_game.pawn_key);
    EXPECT_EQ(t.board.state->material, from_new_game.material);
    EXPECT_EQ(t.board.state->pst, from_new_game.pst);
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(t.board.mailbox[sq], snapshot.mailbox[sq]) << sq;
    EXPECT_EQ(t.board.occupied_file, snapshot.occupied_file);
    EXPECT_EQ(t.board.occupied_diag_h1a8, snapshot.occupied_diag_h1a8);
    EXPECT_EQ(t.board.occupied_diag_a1h8, snapshot.occupied_diag_a1h8);
}

TEST_F(Setup, PieceSquareSumAndKeysOfAnOddPosition) {
    const char *fen = "r3k2r/1b1n1ppp/p3p3/1pq5/3NP3/P1N1B3/1PP1QPPP/R4RK1 b kq b6 3 17";
    set_position_from_fen(t, fen);
    PackedScore pst = 0;
    for (int sq = 0; sq < 64; ++sq) pst += piece_square_table[t.board.mailbox[sq]][sq];
    EXPECT_EQ(t.board.state->pst, pst);
    EXPECT_EQ(t.board.state->castling, CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    EXPECT_EQ(t.board.state->reversible, 3);
    EXPECT_EQ(t.board.mailbox[B7], B_LIGHT_BISHOP);
    EXPECT_EQ(t.board.mailbox[E3], W_DARK_BISHOP);
    expect_keys_from_scratch();
}

TEST_F(Setup, ValidationMessagesInTheirOrder) {
    struct Case {
        const char *fen;
        const char *output;
        bool irregular;
        bool ready;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1NN1K1N1 w - - 0 1", "", true, true},
        {"4k3/8/8/8/8/8/8/3QK2Q w - - 0 1", "", true, true},
        {"4k3/8/8/8/8/N1NNNNNN/NNNN4/N3K3 w - - 0 1", "error positional: knight white > 10\n", true, false},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "error positional: pawn rank one or eight\n", false, false},
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", "error positional: pawn rank one or eight\n", false, false},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "error positional: king white != 1\n", false, false},
        {"4k3/8/8/8/8/8/8/K6K b - - 0 1", "error positional: king white != 1\n", false, false},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "error positional: castle illegale\n", false, true},
        {"4k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "error positional: castle illegale\n", false, true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "", false, true},
        {"4k3/8/8/8/8/8/8/4KR2 w K - 0 1", "error positional: castle illegale\n", false, true},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "", false, true},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "error positional: white capture re\n", false, false},
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", "", false, true},
        {"4k3/8/8/8/8/3n4/8/4K3 b - - 0 1", "error positional: black catture re\n", false, false},
        {"4k3/8/8/8/8/8/5p2/4K3 b - - 0 1", "error positional: black catture re\n", false, false},
        {"8/8/8/8/8/8/8/8 w KQkq - 0 1",
         "error positional: king white != 1\nerror positional: king black != 1\n"
         "error positional: castle illegale\n",
         false, false},
        // Nine pawns, seventeen pieces, ten queens, a pawn on the first rank and no Black king: every
        // message once, in the table's order.
        {"QQQQQQQQ/QQPPPPPP/PPP5/8/8/8/8/P3K3 w - - 0 1",
         "error positional: king black != 1\nerror positional: queen white > 9\n"
         "error positional: pawn white > 8\nerror positional: piece white > 16\n"
         "error positional: pawn rank one or eight\n",
         true, false},
        {"4k3/8/8/8/8/8/rrrrrrrr/rrr1K3 w - - 0 1", "error positional: rook black > 10\n", true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(setup_output(c.fen), c.output) << c.fen;
        EXPECT_EQ((t.board.state->material & MATERIAL_IRREGULAR) != 0, c.irregular) << c.fen;
        EXPECT_EQ(board_ready, c.ready) << c.fen;
        EXPECT_LT(t.board.white_king_square, 64) << c.fen;
        EXPECT_LT(t.board.black_king_square, 64) << c.fen;
    }
}

TEST_F(Setup, CastlingRightsWithoutTheirRookOrKingAreDropped) {
    struct Case {
        const char *fen;
        uint8_t kept;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 9},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
    };
    for (const auto &c : cases) {
        setup_output(c.fen);
        EXPECT_EQ(t.board.state->castling, c.kept) << c.fen;
        expect_keys_from_scratch();
    }
}

TEST_F(Setup, APositionWithoutKingsStaysInsideTheBoard) {
    setup_output("8/8/8/3p4/8/8/8/8 w - - 0 1");
    EXPECT_EQ(t.board.white_king_square, A1);
    EXPECT_EQ(t.board.black_king_square, A1);
    EXPECT_FALSE(board_ready);
    expect_keys_from_scratch();
}

TEST_F(Setup, AttackSetsAreFilled) {
    setup_output("4k3/8/8/8/8/8/8/4K2R b K - 0 1");
    EXPECT_EQ(t.board.state->white_attacks & bit_of(H8), bit_of(H8));
    EXPECT_EQ(t.board.state->black_attacks & bit_of(D7), bit_of(D7));
    EXPECT_EQ(t.board.state->white_checkers | t.board.state->black_checkers, 0u);
}

// With UCI_Chess960 the castling field names each right's rook by its file (Shredder-FEN) or by K and Q
// for the outermost rook on that side of the king and a file for an inner one (X-FEN), in any order. A
// right the field cannot give (no rook there, the king's own file, a second rook for one side, a king off
// its first rank) is reported once and dropped; characters outside the forms give no rights at all.
TEST_F(Setup, Chess960CastlingFields) {
    struct Case {
        const char *fen;
        const char *output;
        uint8_t rights;
        uint8_t rooks[CASTLE_RIGHT_COUNT]; // of the rights kept
    };
    const char *quiet = "";
    const char *illegal = "error positional: castle illegale\n";
    const Case cases[] = {
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", quiet, 15, {H1, F1, H8, F8}},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", quiet, 15, {H1, F1, H8, F8}},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w fQkH - 0 1", quiet, 15, {H1, F1, H8, F8}},
        {START_FEN, quiet, 15, {H1, A1, H8, A8}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", quiet, 15, {H1, A1, H8, A8}},
        // An inner rook by its file, the outer one by Q.
        {"1r1k3r/8/8/8/8/8/8/RR1K3R w BKq - 0 1", quiet, 11, {H1, B1, 0, B8}},
        {"1r1k3r/8/8/8/8/8/8/RR1K3R w QB - 0 1", illegal, 2, {0, A1, 0, 0}},
        {"4k3/8/8/8/8/8/8/R2K4 w E - 0 1", illegal, 0, {}},
        {"4k3/8/8/8/8/8/8/R2K4 w G - 0 1", illegal, 0, {}},
        {"4k3/8/8/8/8/8/8/R2K4 w KQ - 0 1", illegal, 2, {0, A1, 0, 0}},
        {"4k3/8/8/8/8/8/3K4/R6R w HA - 0 1", illegal, 0, {}},
        {"4k3/8/8/8/8/8/8/R2K3R w H1 - 0 1", quiet, 0, {}},
        {"4k3/8/8/8/8/8/8/R2K3R w - - 0 1", quiet, 0, {}},
    };
    uci_chess960 = true;
    for (const auto &c : cases) {
        EXPECT_EQ(setup_output(c.fen), c.output) << c.fen;
        EXPECT_EQ(t.board.state->castling, c.rights) << c.fen;
        EXPECT_TRUE(board_ready) << c.fen;
        for (int right = 0; right < CASTLE_RIGHT_COUNT; ++right) {
            if (!(c.rights & (1 << right))) continue;
            EXPECT_EQ(t.board.castle_layout.rook_from[right], c.rooks[right]) << c.fen;
        }
        expect_keys_from_scratch();
    }
    uci_chess960 = false;
    // Off, the fields are the sixteen standard ones: file letters are no field at all.
    EXPECT_EQ(setup_output("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"), quiet);
    EXPECT_EQ(t.board.state->castling, 0);
    EXPECT_EQ(setup_output("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"), illegal);
    EXPECT_EQ(t.board.state->castling, 0);
}
