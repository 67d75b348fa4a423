// Debug Log File over pipes: the log holds the conversation in both directions, in order, and a path that
// cannot be opened is reported while the engine goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "search_report.hpp"

using namespace zephalin_test;

namespace {

// A folder of its own beside the tests, removed afterwards, with a space in its name. The paths are
// relative, so that a Windows program under Wine finds them too.
struct LogFolder {
    std::string path = "debug log " + std::to_string(getpid());
    LogFolder() { mkdir(path.c_str(), 0755); }
    ~LogFolder() {
        std::remove((path + "/the log.txt").c_str());
        rmdir(path.c_str());
    }
};

std::vector<std::string> file_lines(const std::string &path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Every line from the one that follows the setting to the one that clears it (or names a file that cannot be
// opened), marked and in order, appended to what the file held; a log opened again is written up to the quit
// that ends the engine.
TEST(DebugLog, HoldsEveryLineBothWaysInOrder) {
    LogFolder folder;
    const std::string log = folder.path + "/the log.txt";
    std::ofstream(log) << "before\n";
    std::vector<std::string> expected = {"before"};
    {
        EngineProcess engine;
        start(engine);
        engine.send("setoption name Debug Log File value " + log);
        auto talk = [&](const std::string &command, const std::string &last_answer) {
            engine.send(command);
            expected.push_back("in: " + command);
            if (last_answer.empty()) return;
            for (const auto &line : engine.read_until(last_answer, true, SEARCH_TIMEOUT_MS))
                expected.push_back("out: " + line);
            ASSERT_FALSE(engine.timed_out()) << command;
        };
        talk("isready", "readyok");
        talk("position startpos moves e2e4", "");
        talk("go depth 5", "bestmove");
        talk("setoption name Debug Log File value", "");
        engine.send("isready"); // no longer logged
        engine.read_until("readyok");
        engine.send("setoption name Debug Log File value " + log);
        // A path that cannot be opened closes the log before it is reported.
        talk("setoption name Debug Log File value no such folder/x.txt", "");
        engine.read_until("info string", true);
        engine.send("setoption name Debug Log File value " + log);
        talk("isready", "readyok");
        talk("quit", "");
        EXPECT_EQ(engine.wait_exit(), std::optional<int>(0));
    }
    EXPECT_EQ(file_lines(log), expected);
}

// A path in a missing folder, a folder, or one too long for the system: an info string naming the option,
// no log, and the engine answers as before.
TEST(DebugLog, PathThatCannotBeOpenedIsReported) {
    LogFolder folder;
    const std::string paths[] = {folder.path + "/missing/the log.txt", folder.path, std::string(5000, 'a')};
    EngineProcess engine;
    start(engine);
    for (const auto &path : paths) {
        engine.send("setoption name Debug Log File value " + path);
        auto lines = engine.sync();
        ASSERT_EQ(lines.size(), 1u) << path.substr(0, 80);
        EXPECT_EQ(lines[0].rfind("info string Debug Log File ", 0), 0u) << lines[0].substr(0, 200);
        engine.send("position startpos");
        engine.send("go depth 3");
        EXPECT_TRUE(is_legal("startpos", best_move_text(read_search(engine))));
    }
    struct stat info;
    EXPECT_NE(stat((folder.path + "/missing").c_str(), &info), 0);
}
