// The position command: FEN fields, the placement walk, move texts and the moves list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/keys.hpp"
#include "board/perft.hpp"
#include "board/types.hpp"
#include "search/conventions.hpp"
#include "shell/position.hpp"
#include "shell/setup.hpp"
#include "shell/uci.hpp"
#include "thread_record.hpp"

using namespace zephalin;

namespace {

// Feeds position commands, FENs and move texts to the shell and compares the board they leave with
// expected pieces, state fields, keys and perft counts. All of it works on the shared record t,
// which outlives each test, so SetUp starts a new game before every one. Within a test the calls
// build on each other: a command that names no start position works on what the previous one left.
// t.board.state points into state_stack, where record 0 is the position as set up and each move
// played adds a record, so state - state_stack is the number of plies played.
class Position : public testing::Test {
  protected:
    // gtest makes a new fixture object for every test, but t is not part of it; without this a
    // test would begin on the last position of the one before.
    void SetUp() override {
        init_engine_tables(t);
        new_game(t);
    }
    // Runs one position command with its output (validation messages) kept out of the test log.
    static std::string position(const char *text) {
        testing::internal::CaptureStdout();
        handle_position(t, text);
        // Fetching the text also ends the capture. gtest allows one stdout capture at a time, so a
        // capture left open would abort the run at the next one.
        return testing::internal::GetCapturedStdout();
    }
};

// Draws the board as eight ranks of eight characters, rank 8 first as in a FEN, but with one dot
// for each empty square instead of a digit, so that a piece one square off shows in a plain string
// comparison.
std::string placement_of_board() {
    std::string s;
    for (int rank = 7; rank >= 0; --rank) {
        // The piece code itself is the index, so the letters must stand in the order of the codes.
        // There are two bishop codes for each colour, by square colour, and both print as the same
        // letter.
        for (int file = 0; file < 8; ++file)
            s += ".PNKBBRQ.pnkbbrq"[t.board.mailbox[make_square(file, rank)]];
        // A slash goes between ranks only: none follows rank index 0, the last one drawn.
        if (rank) s += '/';
    }
    return s;
}

} // namespace

TEST_F(Position, FenFields) {
    struct Case {
        const char *fen;
        bool white_to_move;
        // A set of bits. The cases fix them as K = 1, Q = 2, k = 4 and q = 8, so "Kq" gives 1 + 8
        // = 9, "KQ" gives 3 and all four give 15.
        uint8_t castling;
        // 0 stands for no square. It is expected also where the FEN names a square but no pawn can
        // take there.
        uint8_t ep_square;
        // Eight bits wide, so 300 is kept as 300 - 256 = 44. The twenty-digit count saturates
        // before it is cut down: the low byte of the largest value is 255, where a plain modulo of
        // the number would give 210.
        uint8_t reversible;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", true, 0, 0, 0},
        {"8/8/8/8/8/8/8/K6k b - - 0 1", false, 0, 0, 0},
        // En passant only where a pawn of the side to move can take.
        {"4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1", true, 0, D6, 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true, 0, D6, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", true, 0, 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", false, 0, E3, 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", false, 0, 0, 0},
        // The a- and h-files look at one neighbour only.
        {"4k3/8/8/Pp5P/8/8/8/4K3 w - b6 0 1", true, 0, B6, 0},
        {"4k3/8/8/p6P/8/8/8/4K3 w - a6 0 1", true, 0, 0, 0},
        // Off the board, or too short: ignored.
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", true, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - h9 0 1", true, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", true, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/P3K3 w - b1 0 1", true, 0, 0, 0},
        {"p3k3/8/8/8/8/8/8/4K3 b - b8 0 1", false, 0, 0, 0},
        // Half-move clock: modulo 256; a negative count reads as 0; huge numbers saturate.
        {"8/8/8/8/8/8/8/K6k w - - 300 1", true, 0, 0, 44},
        {"8/8/8/8/8/8/8/K6k w - - 99 1", true, 0, 0, 99},
        {"8/8/8/8/8/8/8/K6k w - - -5 1", true, 0, 0, 0},
        {"8/8/8/8/8/8/8/K6k w - - 12345678901234567890 1", true, 0, 0, 255},
        {"8/8/8/8/8/8/8/K6k w - - x 1", true, 0, 0, 0},
        // Castling: only the sixteen exact fields count; any other means no rights.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, 15, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", true, 9, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqX - 0 1", true, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qk - 0 1", true, 0, 0, 0},
        // Fields missing at the end read as "w - - 0 1".
        {"r3k2r/8/8/8/8/8/8/R3K2R", true, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b", false, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQ", false, 3, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQ - 7", false, 3, 0, 7},
    };
    for (const auto &c : cases) {
        // A side letter that is not understood leaves the side as it was, so each case starts from
        // White to move and cannot lean on the case before it.
        t.board.white_to_move = 1;
        testing::internal::CaptureStdout();
        set_position_from_fen(t, c.fen);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(t.board.white_to_move != 0, c.white_to_move) << c.fen;
        EXPECT_EQ(t.board.state->castling, c.castling) << c.fen;
        EXPECT_EQ(t.board.state->ep_square, c.ep_square) << c.fen;
        EXPECT_EQ(t.board.state->reversible, c.reversible) << c.fen;
    }
}

// A square that no pawn can take on must not change the key, or two positions with the same moves
// would count as different. The lone d5 pawn gives equal keys with and without d6; with a White
// pawn on c5 the keys differ by exactly the en passant key of the d-file, index 3.
TEST_F(Position, EnPassantFileEntersTheKeyOnlyWhenRecorded) {
    set_position_from_fen(t, "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
    const uint64_t without = t.board.state->key;
    set_position_from_fen(t, "4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(t.board.state->key, without);
    set_position_from_fen(t, "4k3/8/8/2Pp4/8/8/8/4K3 w - - 0 1");
    const uint64_t capturable = t.board.state->key;
    set_position_from_fen(t, "4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(t.board.state->key, capturable ^ en_passant_keys[3]);
}

// The first FEN puts Black on move, so the unknown letter x in the second has something to keep;
// starting from White, a fallback to "w" would go unnoticed.
TEST_F(Position, SideLetterOtherThanWOrBKeepsTheSide) {
    set_position_from_fen(t, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    set_position_from_fen(t, "4k3/8/8/8/8/8/8/4K3 x - - 0 1");
    EXPECT_EQ(t.board.white_to_move, 0);
}

TEST_F(Position, PlacementWalk) {
    struct Case {
        const char *fen;
        const char *placement;
    };
    // In "0K9xX6" the 0 is passed over, K lands on a1, the 9 and both letters x are passed over,
    // and 6 moves on from b1 to h1, so the king stands alone on the rank.
    const Case cases[] = {
        {START_FEN, "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR"},
        // A ninth square on a rank is off the board and skipped; so is a ninth rank.
        {"ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1",
         "pppppppp/......../......../......../......../......../......../....K..k"},
        {"8/8/8/8/8/8/8/8/K6k w - - 0 1",
         "......../......../......../......../......../......../......../........"},
        {"4k3/8/8/8/8/8/8/3K4Q w - - 0 1",
         "....k.../......../......../......../......../......../......../...K...."},
        // 0, 9 and unknown letters are skipped without moving on.
        {"4k3/8/8/8/8/8/8/0K9xX6 w - - 0 1",
         "....k.../......../......../......../......../......../......../K......."},
        // The walk ends when the first rank is full, whatever follows.
        {"4k3/8/8/8/8/8/8/K6k/QQQQ w - - 0 1",
         "....k.../......../......../......../......../......../......../K......k"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        set_position_from_fen(t, c.fen);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(placement_of_board(), c.placement) << c.fen;
    }
}

TEST_F(Position, ParseFenReturnsTheTextAfterTheSixthField) {
    const char *text = "8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2";
    EXPECT_STREQ(parse_fen(t, text), "moves a1a2");
    const char *short_fen = "8/8/8/8/8/8/8/K6k w";
    // Compares addresses, not text: the result must be the terminator of the very string passed
    // in, so that a caller reading on from there finds an empty rest.
    EXPECT_EQ(parse_fen(t, short_fen), short_fen + std::strlen(short_fen));
}

// EPD-minded tools send four fields and then the moves: the word "moves" ends the FEN wherever it stands,
// the fields it cuts off read as missing, and the moves are played.
TEST_F(Position, TheWordMovesEndsTheFen) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    position("startpos moves e2e4 e7e5");
    // The key to match when the same two moves are played from a FEN with its last fields cut off.
    const uint64_t after_e4_e5 = t.board.state->key;
    struct Case {
        std::string fields;
        uint8_t castling; // of record 0
    };
    const Case cases[] = {
        {" w KQkq - 0 1", 15}, {" w KQkq - 0", 15}, {" w KQkq -", 15}, {" w KQkq", 15}, {" w", 0}, {"", 0},
    };
    for (const auto &c : cases) {
        const std::string command = "fen " + start + c.fields + " moves e2e4 e7e5";
        position(command.c_str());
        EXPECT_EQ(t.board.state - t.board.state_stack, 2) << command;
        // Record 0 holds the position before the moves, so this shows what the shortened FEN
        // itself was read as.
        EXPECT_EQ(t.board.state_stack[0].castling, c.castling) << command;
        // Castling rights are part of the position, so the cases that lost them with the missing
        // field cannot be expected to reach the startpos key; for those only the two plies and the
        // empty rights are checked.
        if (c.castling == 15) {
            EXPECT_EQ(t.board.state->key, after_e4_e5) << command;
        }
    }
    EXPECT_STREQ(parse_fen(t, "8/8/8/8/8/8/8/K6k w - moves a1a2"), "moves a1a2");
}

TEST_F(Position, StartWord) {
    set_position_from_fen(t, "8/8/8/8/8/8/8/K6k w - - 0 1");
    const uint64_t bare_kings = t.board.state->key;
    // Neither "startpos" nor "fen": the position stays.
    for (const char *text : {"", " startpos", "start", "startposx", "fenx 8/8/8/8/8/8/8/k6K w - - 0 1"}) {
        // A leading blank or one extra letter is enough to miss the word. Such a command prints
        // nothing, and the unchanged key below shows that it did not touch the board either.
        EXPECT_EQ(position(text), "") << text;
        EXPECT_EQ(t.board.state->key, bare_kings) << text;
    }
    position("startpos");
    const uint64_t start = t.board.state->key;
    set_position_from_fen(t, START_FEN);
    EXPECT_EQ(t.board.state->key, start);
    position("fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(t.board.state->key, bare_kings);
    // "fen" with nothing after it is an empty board, reported as such.
    EXPECT_EQ(position("fen"), "error positional: king white != 1\nerror positional: king black != 1\n");
}

TEST_F(Position, MoveFromText) {
    set_position_from_fen(t, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    struct Case {
        const char *text;
        Move move;
    };
    // The text is read against the board but not against the side to move: White is on move here,
    // yet e8g8 still comes back as Black's castling. The kind comes from the piece on the from
    // square, so e1g1 castles while the rook's a1c1 is a plain move. Text that names no move gives
    // 0.
    const Case cases[] = {
        {"e1g1", make_move_word(E1, G1, MOVE_KIND_CASTLE)},
        {"e1c1", make_move_word(E1, C1, MOVE_KIND_CASTLE)},
        {"e1f1", make_move_word(E1, F1)},
        {"e5d6", make_move_word(E5, D6, MOVE_KIND_EN_PASSANT)},
        {"e5e6", make_move_word(E5, E6)},
        {"a1c1", make_move_word(A1, C1)}, // a rook two squares along is no castling
        {"e8g8", make_move_word(E8, G8, MOVE_KIND_CASTLE)},
        {"a1a1", 0},
        {"z9z9", 0},
        {"e1g", 0},
        {"i1a1", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(move_from_text(t, c.text), c.move) << c.text;
}

TEST_F(Position, MovesList) {
    EXPECT_EQ(position("startpos moves e2e4 e7e5"), "");
    EXPECT_EQ(t.board.mailbox[E5], B_PAWN);
    EXPECT_EQ(t.board.mailbox[E4], W_PAWN);
    EXPECT_EQ(t.board.white_to_move, 1);
    EXPECT_EQ(t.board.state, &t.board.state_stack[2]);
    // The key history grows in step with the state records, one entry for each move played.
    EXPECT_EQ(t.board.key_history_top, 2);

    struct Case {
        const char *command;
        int plies; // records above record 0 afterwards
        bool white_to_move;
    };
    // A word that gives no playable move is dropped and the list goes on with the same side to
    // move. In "e2e4 e2e4 e7e5" the second e2e4 finds e2 empty with Black on move, then e7e5 is
    // played, which makes two plies. In the last case e1g1 is dropped because f1 and g1 are still
    // occupied.
    const Case cases[] = {
        {"startpos", 0, true},
        {"startpos e2e4", 0, true}, // no "moves" word: nothing is played
        {"startpos moves", 0, true},
        {"startpos moves e7e5 e2e4", 1, false}, // Black's move is skipped, White's played
        {"startpos moves e2e4 e2e4 e7e5", 2, true},
        {"startpos moves e2e5 e2 e2e e2e4", 1, false},
        {"startpos moves   e2e4    e7e5  ", 2, true},
        {"startpos moves e2e4x e7e5", 2, true}, // a fifth letter that is no promotion adds nothing
        {"startpos moves e2e4toolong e7e5", 2, true},
        {"startpos moves e1g1", 0, true},
    };
    for (const auto &c : cases) {
        position(c.command);
        EXPECT_EQ(t.board.state - t.board.state_stack, c.plies) << c.command;
        EXPECT_EQ(t.board.white_to_move != 0, c.white_to_move) << c.command;
    }
}

TEST_F(Position, MovesWithoutAStartWordPlayOnThePositionThatWasThere) {
    position("startpos moves e2e4");
    position("moves e7e5");
    EXPECT_EQ(t.board.mailbox[E5], B_PAWN);
    EXPECT_EQ(t.board.mailbox[E4], W_PAWN);
    // Two plies, not one: the second command added its move to the records of the first instead of
    // starting again from record 0.
    EXPECT_EQ(t.board.state - t.board.state_stack, 2);
}

TEST_F(Position, PromotionLetters) {
    struct Case {
        const char *moves;
        PieceCode on_a8;
        PieceCode on_b8;
    };
    // The bishop code follows the colour of the promotion square: a8 is light and b8 is dark. A
    // capital letter or a missing one makes the move unplayable, so a8 stays empty and the knight
    // stays on b8. For captures a8 is empty because the pawn went to b8.
    const Case cases[] = {
        {"a7a8q", W_QUEEN, B_KNIGHT},  {"a7a8r", W_ROOK, B_KNIGHT},     {"a7a8b", W_LIGHT_BISHOP, B_KNIGHT},
        {"a7a8n", W_KNIGHT, B_KNIGHT}, {"a7a8Q", EMPTY, B_KNIGHT},      {"a7a8", EMPTY, B_KNIGHT},
        {"a7b8q", EMPTY, W_QUEEN},     {"a7b8b", EMPTY, W_DARK_BISHOP},
    };
    for (const auto &c : cases) {
        std::string command = std::string("fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves ") + c.moves;
        position(command.c_str());
        EXPECT_EQ(t.board.mailbox[A8], c.on_a8) << c.moves;
        EXPECT_EQ(t.board.mailbox[B8], c.on_b8) << c.moves;
    }
}

// Making moves updates the keys and sums step by step, while setting up a FEN works them out from
// the whole board. Both ways must agree, here across captures, castling on both wings, en passant,
// a capturing promotion and a rook move that costs a castling right.
TEST_F(Position, MovesOneByOneGiveTheFinalFensKeysAndSums) {
    struct Case {
        const char *command;
        const char *final_fen;
    };
    const Case cases[] = {
        {"startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
         "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"},
        {"startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 4"},
        {"startpos moves e2e4 a7a6 e4e5 d7d5",
         "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        {"startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",
         "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8 h1h8", "2kr3R/8/8/8/8/8/8/R3K3 b Q - 0 2"},
        {"fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7b8q e8d7", "1Q6/3k4/8/8/8/8/8/4K3 w - - 1 2"},
    };
    for (const auto &c : cases) {
        position(c.command);
        // A copy, because the set-up below writes the state records anew. The side to move is
        // saved separately, as it is kept in the board and not in the record.
        const PlyState played = *t.board.state;
        const bool side = t.board.white_to_move;
        set_position_from_fen(t, c.final_fen);
        EXPECT_EQ(t.board.white_to_move != 0, side) << c.command;
        EXPECT_EQ(played.key, t.board.state->key) << c.command;
        EXPECT_EQ(played.pawn_key, t.board.state->pawn_key) << c.command;
        EXPECT_EQ(played.material, t.board.state->material) << c.command;
        EXPECT_EQ(played.pst, t.board.state->pst) << c.command;
        EXPECT_EQ(played.castling, t.board.state->castling) << c.command;
        // The half-move count is left out of the comparison, since the final FENs do not all carry
        // it: the second line ends with five quiet plies and its FEN says 0.
        EXPECT_EQ(played.ep_square, t.board.state->ep_square) << c.command;
    }
}

TEST_F(Position, MovesThatLeaveTheOwnKingAttackedAreSkipped) {
    struct Case {
        const char *command;
        int plies;
    };
    // The pinned bishop, the rook on g1 and the castling cases each have a played counterpart
    // (e1d1, e1e2, and e1g1 followed by e8d8), which shows that a count of 0 comes from the king's
    // safety and not from a move text that was not understood.
    const Case cases[] = {
        {"fen 4k3/8/8/8/8/8/4P3/4K2r w - - 0 1 moves e2e4", 0},  // it does not answer the check
        {"fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3", 0}, // a pinned bishop
        {"fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e1d1", 1},
        {"fen 4k3/8/8/8/8/8/8/4K1r1 w - - 0 1 moves e1f1 e1d1", 0}, // along the checking rook's rank
        {"fen 4k3/8/8/8/8/8/8/4K1r1 w - - 0 1 moves e1e2", 1},
        {"fen 4k3/8/8/8/8/8/8/r3K2R w K - 0 1 moves e1g1", 0}, // castling out of check
        {"fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8d8", 2},
        {"fen 4k3/8/8/8/8/8/5r2/4K2R w K - 0 1 moves e1g1", 0}, // castling through an attacked square
    };
    for (const auto &c : cases) {
        position(c.command);
        EXPECT_EQ(t.board.state - t.board.state_stack, c.plies) << c.command;
    }
}

TEST_F(Position, AFlaggedPositionGetsNoMoves) {
    position("fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 moves e1e8");
    EXPECT_EQ(t.board.state - t.board.state_stack, 0); // the Black king stands in check with White to move
    // Without a Black king the position is flagged. a1a8 would be an ordinary rook move along an
    // open file, so nothing but the flag holds it back.
    position("fen 8/8/8/8/8/8/8/R3K2R w - - 0 1 moves a1a8");
    EXPECT_EQ(t.board.state - t.board.state_stack, 0);
}

// A long game is played to its last move, however long a legal game can be; only a list longer than
// any legal game stops at the bound.
TEST_F(Position, LongMovesListsArePlayedToTheGameBound) {
    // Knight dances back to the start position, then e2e4: 4k + 1 plies.
    for (int plies : {1601, MAX_GAME_PLY - 3, MAX_GAME_PLY + 401}) {
        std::string command = "startpos moves";
        // One round is four plies, so plies must be one more than a multiple of four: 1601 / 4 =
        // 400 rounds make 1600 plies, and e2e4 is the last. The two lengths taken from
        // MAX_GAME_PLY fit only while that constant is divisible by four.
        for (int i = 0; i < plies / 4; ++i) command += " g1f3 g8f6 f3g1 f6g8";
        command += " e2e4";
        position(command.c_str());
        const int played = std::min(plies, MAX_GAME_PLY);
        EXPECT_EQ(t.board.state - t.board.state_stack, played) << plies;
        EXPECT_EQ(t.board.key_history_top, played) << plies;
        // e2e4 is the last word of the list, so a pawn on e4 proves that the whole list was
        // played. In the overlong list it comes after the bound and e4 stays empty.
        EXPECT_EQ(t.board.mailbox[E4], plies <= MAX_GAME_PLY ? W_PAWN : EMPTY) << plies;
    }
}

TEST_F(Position, PerftFromSetUpPositions) {
    struct Case {
        const char *command;
        int depth;
        uint64_t nodes;
    };
    // perft counts the legal move sequences of the given length, and these are the well-known
    // totals; from the start position they run 20, 400, 8902, 197281. One move too many or too few
    // anywhere in the tree changes the figure.
    const Case cases[] = {
        {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        {"fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"startpos", 4, 197281},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(position(c.command), "") << c.command;
        EXPECT_EQ(perft(t, c.depth), c.nodes) << c.command;
    }
}

TEST_F(Position, PerftAfterAMovesListEqualsPerftOfItsFen) {
    struct Case {
        const char *command;
        const char *fen;
    };
    // The counts depend on the rights that the moves leave behind. After f7f5 the e5 pawn may take
    // on f6, and after e1g1 only Black can still castle; a wrong record would show in the three
    // plies searched.
    const Case cases[] = {
        {"startpos moves e2e4 d7d5 e4e5 f7f5",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1 a6e2 c3e2",
         "r3k2r/p1ppqpb1/1n2pnp1/3PN3/1p2P3/5Q1p/PPPBNPPP/R4RK1 b kq - 0 2"},
    };
    for (const auto &c : cases) {
        position(c.command);
        // Counted before the FEN is set up, because that replaces the played position in t.
        const uint64_t played = perft(t, 3);
        set_position_from_fen(t, c.fen);
        EXPECT_EQ(played, perft(t, 3)) << c.command;
    }
}
