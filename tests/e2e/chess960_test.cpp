// Chess960 with UCI_Chess960 on: both castling-field forms, castlings written and read as the king taking
// its own rook (and read in the king-to-destination form where that is no other move), bad castling
// fields, the option off again, and searches at four threads on Chess960 castling positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search_report.hpp"
#include "shell/options.hpp"

using namespace zephalin_test;

namespace {

const char *const CHESS960_ON = "setoption name UCI_Chess960 value true";

void start_chess960(EngineProcess &engine) {
    start(engine);
    engine.send(CHESS960_ON);
}

std::vector<std::string> search(EngineProcess &engine, const std::string &position, const std::string &go) {
    engine.send("ucinewgame");
    engine.send("position " + position);
    engine.send(go);
    return read_search(engine);
}

std::string final_line(const std::vector<std::string> &lines) {
    return lines.size() >= 2 ? lines[lines.size() - 2] : "";
}

std::string word_after(const std::string &line, const std::string &key) {
    auto w = words(line);
    auto at = std::find(w.begin(), w.end(), key);
    return at == w.end() || at + 1 == w.end() ? "" : *(at + 1);
}

// The legal moves as the engine writes them with UCI_Chess960 on, by its own root list.
std::vector<std::string> legal_moves_960(const std::string &position) {
    zephalin::uci_chess960 = true;
    auto moves = legal_moves(position);
    zephalin::uci_chess960 = false;
    return moves;
}

} // namespace

// The same position in Shredder-FEN and in X-FEN (K and Q for the outer rooks, a file for an inner one)
// is the same position: with one thread, the same best move, line and node count.
TEST(Chess960, ShredderAndXFenGiveTheSameSearch) {
    const std::pair<const char *, const char *> forms[] = {
        {"fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
         "fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
        {"fen rr1k3r/ppp1pppp/3p4/8/8/3P4/PPP1PPPP/RR1K3R w BHbh - 0 1",
         "fen rr1k3r/ppp1pppp/3p4/8/8/3P4/PPP1PPPP/RR1K3R w KBkb - 0 1"},
    };
    EngineProcess engine;
    start_chess960(engine);
    for (const auto &[shredder, xfen] : forms) {
        const auto a = search(engine, shredder, "go depth 8");
        const auto b = search(engine, xfen, "go depth 8");
        // Several threads search differently each time: only one repeats a search exactly.
        if (search_threads() > 1) {
            EXPECT_NE(best_move_text(a), "") << last(a);
            EXPECT_NE(best_move_text(b), "") << last(b);
            continue;
        }
        EXPECT_EQ(a.back(), b.back()) << shredder;
        EXPECT_EQ(word_after(final_line(a), "pv"), word_after(final_line(b), "pv")) << shredder;
        EXPECT_EQ(word_after(final_line(a), "nodes"), word_after(final_line(b), "nodes")) << shredder;
    }
}

// Castling is written as the king taking its own rook in bestmove, ponder and the pv, including the
// castlings standard chess never meets; the root offers it under that text only.
TEST(Chess960, CastlingIsWrittenAsTheKingTakingItsRook) {
    struct Case {
        const char *position, *castling, *standard_form;
    };
    const Case cases[] = {
        {"startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "e1h1", "e1g1"},
        {"fen 4k3/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w G - 0 1", "f1g1", nullptr},    // rook on g1
        {"fen 4k3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w A - 0 1", "b1a1", nullptr},    // the rook crosses b1
        {"fen 4k3/pppppppp/8/8/8/8/PPPPPPPP/2R3KR w H - 0 1", "g1h1", nullptr},    // king stays on g1
        {"fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1", "b8h8", nullptr}, // king crosses f8
    };
    EngineProcess engine;
    start_chess960(engine);
    for (const auto &c : cases) {
        const auto moves = legal_moves_960(c.position);
        EXPECT_NE(std::find(moves.begin(), moves.end(), c.castling), moves.end()) << c.position;
        if (c.standard_form) {
            EXPECT_EQ(std::find(moves.begin(), moves.end(), c.standard_form), moves.end()) << c.position;
        }
        const auto lines = search(engine, c.position, std::string("go depth 6 searchmoves ") + c.castling);
        EXPECT_EQ(best_move_text(lines), c.castling) << c.position << ": " << last(lines);
        EXPECT_EQ(word_after(final_line(lines), "pv"), c.castling) << final_line(lines);
    }
}

// A castling in a moves list is read as the king taking its rook and as the king's move to its
// destination, the form some GUIs send; where that form is also a legal king move (king f1, rook h1:
// f1g1), it is the king move. A later move that needs the rook on f1 shows which was played.
TEST(Chess960, CastlingInAMovesListInBothForms) {
    struct Case {
        const char *moves, *then, *best; // then: a move legal only after the castling; best: its answer
    };
    const std::string open = "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    const Case cases[] = {
        {"e1h1 d7d6", "f1e1", "f1e1"},
        {"e1g1 d7d6", "f1e1", "f1e1"},
        {"e1h1 d7d6", "g1h1", "g1h1"},
    };
    EngineProcess engine;
    start_chess960(engine);
    for (const auto &c : cases) {
        const auto lines = search(engine, open + c.moves, std::string("go depth 3 searchmoves ") + c.then);
        EXPECT_EQ(best_move_text(lines), c.best) << c.moves << ": " << last(lines);
    }
    // King f1, rook h1: f1h1 castles (king to g1, rook to f1), f1g1 is the king's step (the rook stays).
    const std::string fen = "fen 4k3/pppppppp/8/8/8/8/PPPPPPPP/4RK1R w H - 0 1 moves ";
    auto lines = search(engine, fen + "f1h1 e8d8", "go depth 3 searchmoves g1h1");
    EXPECT_EQ(best_move_text(lines), "g1h1") << last(lines);
    lines = search(engine, fen + "f1g1 e8d8", "go depth 3 searchmoves g1f1");
    EXPECT_EQ(best_move_text(lines), "g1f1") << last(lines);
    // With the option off again, castling is the standard king's move.
    engine.send("setoption name UCI_Chess960 value false");
    lines = search(engine, open.substr(0, open.size() - 1), "go depth 6 searchmoves e1g1 e1h1");
    EXPECT_EQ(best_move_text(lines), "e1g1") << last(lines);
    EXPECT_EQ(word_after(final_line(lines), "pv"), "e1g1");
    // And uci puts the option back to false.
    engine.send(CHESS960_ON);
    engine.send("uci");
    engine.read_until("uciok");
    lines = search(engine, open + "e1h1", "go depth 3 searchmoves e1g1");
    EXPECT_EQ(best_move_text(lines), "e1g1") << last(lines);
}

// Bad castling fields: a right the field cannot give is reported once and dropped, nonsense gives no
// right silently; the position is still searched.
TEST(Chess960, BadCastlingFields) {
    struct Case {
        const char *fen;
        bool reported;
    };
    const Case cases[] = {
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w D - 0 1", true},    // the king's own file
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w E - 0 1", true},    // no rook on e1
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w G - 0 1", true},    // no rook on g1
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K4 w KQ - 0 1", true},    // no rook on the king's side
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w HGA - 0 1", true},  // two rooks for one side
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w Z9! - 0 1", false}, // no castling field at all
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w HAha - 0 1", true}, // Black has no rooks
    };
    EngineProcess engine;
    start_chess960(engine);
    for (const auto &c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        const auto said = engine.sync();
        const bool reported = std::count(said.begin(), said.end(), "error positional: castle illegale") == 1;
        EXPECT_EQ(reported, c.reported) << c.fen;
        EXPECT_EQ(said.size(), c.reported ? 1u : 0u) << c.fen;
        engine.send("go depth 5");
        const auto lines = read_search(engine);
        EXPECT_NE(best_move_text(lines), "") << c.fen << ": " << last(lines);
    }
}

// Four threads search Chess960 castling positions: every helper starts from the root's castling layout.
TEST(Chess960, FourThreadsAnswerWithLegalMoves) {
    const char *positions[] = {
        "fen rr1k3r/ppp1pppp/3p4/8/8/3P4/PPP1PPPP/RR1K3R w BHbh - 0 1",
        "fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1",
        "fen 2r1k1r1/pppppppp/8/8/8/8/PPPPPPPP/2R2KR1 b GCgc - 0 1",
        "fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1 moves b2b3 b7b6",
    };
    EngineProcess engine;
    start_chess960(engine);
    engine.send("setoption name Threads value " + std::to_string(std::max(search_threads(), 4)));
    for (const char *position : positions) {
        const auto moves = legal_moves_960(position);
        for (const char *go : {"go depth 9", "go wtime 1500 btime 1500 winc 20 binc 20"}) {
            const auto lines = search(engine, position, go);
            const std::string best = best_move_text(lines);
            EXPECT_NE(std::find(moves.begin(), moves.end(), best), moves.end())
                << position << ": " << last(lines);
        }
    }
}
