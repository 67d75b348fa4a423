// What the end-to-end search tests read in the engine's answers: the words of a line, the shapes of its
// report lines, the bestmove, and the legal moves of a position by the engine's own root list; and the
// thread count they search with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "board/types.hpp"
#include "engine_process.hpp"
#include "shell/position.hpp"
#include "shell/report.hpp"
#include "shell/root.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin_test {

inline constexpr int SEARCH_TIMEOUT_MS = 60000;

// The words of a line, split at every single space: two spaces in a row give an empty word.
inline std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    size_t begin = 0;
    for (;;) {
        size_t end = line.find(' ', begin);
        out.push_back(line.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return out;
        begin = end + 1;
    }
}

inline bool is_number(const std::string &w, bool sign = false) {
    size_t i = sign && !w.empty() && w[0] == '-' ? 1 : 0;
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

inline bool is_move(const std::string &w) {
    if (w.size() != 4 && w.size() != 5) return false;
    for (int i = 0; i < 4; ++i)
        if (w[i] < (i % 2 ? '1' : 'a') || w[i] > (i % 2 ? '8' : 'h')) return false;
    return w.size() == 4 || std::string("nbrq").find(w[4]) != std::string::npos;
}

// "info depth D seldepth S [multipv I] score cp|mate N BOUND time T nodes N nps N [cpuload L] pv MOVES",
// with an empty bound for an exact score. Everything after "pv" must be a move: a GUI reads it so.
inline bool is_pv_line(const std::string &line) {
    auto w = words(line);
    if (w.size() > 6 && w[5] == "multipv" && is_number(w[6])) w.erase(w.begin() + 5, w.begin() + 7);
    if (w.size() >= 17 && w[15] == "cpuload" && is_number(w[16])) w.erase(w.begin() + 15, w.begin() + 17);
    if (w.size() < 17) return false;
    const std::pair<int, const char *> fixed[] = {{0, "info"}, {1, "depth"},  {3, "seldepth"}, {5, "score"},
                                                  {9, "time"}, {11, "nodes"}, {13, "nps"},     {15, "pv"}};
    for (const auto &[at, word] : fixed)
        if (w[at] != word) return false;
    if (!is_number(w[2]) || !is_number(w[4]) || !is_number(w[10]) || !is_number(w[12]) || !is_number(w[14]))
        return false;
    if ((w[6] != "cp" && w[6] != "mate") || !is_number(w[7], true)) return false;
    if (w[8] != "" && w[8] != "upperbound" && w[8] != "lowerbound") return false;
    if (w.size() == 17 && w[16] == "NULL") return true;
    for (size_t i = 16; i < w.size(); ++i)
        if (!is_move(w[i])) return false;
    return true;
}

inline bool is_other_info_line(const std::string &line) {
    auto w = words(line);
    if (w.size() == 3 && w[0] == "info" && w[1] == "depth") return is_number(w[2]);
    if (w.size() == 5 && w[0] == "info" && w[1] == "currmove")
        return is_move(w[2]) && w[3] == "currmovenumber" && is_number(w[4]);
    return w.size() == 9 && w[0] == "info" && w[1] == "time" && is_number(w[2]) && w[3] == "nodes" &&
           is_number(w[4]) && w[5] == "nps" && is_number(w[6]) && w[7] == "cpuload" && is_number(w[8]);
}

// The thread count these tests search with: ZEPHALIN_E2E_THREADS when set (the threaded run of this
// suite), else the engine's default of one.
inline int search_threads() {
    const char *threads = std::getenv("ZEPHALIN_E2E_THREADS");
    return threads ? std::atoi(threads) : 1;
}

inline void start(EngineProcess &engine) {
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
    ASSERT_FALSE(engine.timed_out());
    if (search_threads() > 1) engine.send("setoption name Threads value " + std::to_string(search_threads()));
}

inline std::vector<std::string> read_search(EngineProcess &engine) {
    auto lines = engine.read_until("bestmove", true, SEARCH_TIMEOUT_MS);
    EXPECT_FALSE(engine.timed_out()) << "no bestmove";
    return lines;
}

inline std::string last(const std::vector<std::string> &lines) {
    return lines.empty() ? "(nothing)" : lines.back();
}

// The move of a "bestmove M ponder P" line, or "" if the line is not one.
inline std::string best_move_text(const std::vector<std::string> &lines) {
    if (lines.empty()) return "";
    auto w = words(lines.back());
    if (w.size() != 4 || w[0] != "bestmove" || !is_move(w[1]) || w[2] != "ponder") return "";
    return is_move(w[3]) || w[3] == "NULL" ? w[1] : "";
}

// The legal moves of a position, by the engine's own root list, as texts.
inline std::vector<std::string> legal_moves(const std::string &position) {
    zephalin::RootThread &t = zephalin::main_thread();
    zephalin::init_engine_tables(t);
    zephalin::new_game(t);
    zephalin::handle_position(t, position.c_str());
    int count = zephalin::prepare_root_moves(t, 0);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[zephalin::MOVE_TEXT_SIZE];
        texts.push_back(zephalin::move_to_text(t, t.root_moves[i], text));
    }
    return texts;
}

inline bool is_legal(const std::string &position, const std::string &move) {
    auto moves = legal_moves(position);
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

} // namespace zephalin_test
