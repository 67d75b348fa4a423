// `zephalin bench`, as testing frameworks run it after building the engine: each run's output is read
// from its last line up, the way such a client reads it, and must give the pinned signature; any other
// command line leaves the engine a UCI engine.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine_process.hpp"

using zephalin_test::engine_path;
using zephalin_test::EngineProcess;

namespace {

constexpr int BENCH_TIMEOUT_MS = 300000; // generous: the sanitizer build and Wine bench slowly

uint64_t pinned_signature() {
    std::ifstream file(ZEPHALIN_SIGNATURE_FILE);
    uint64_t nodes = 0;
    file >> nodes;
    return nodes;
}

struct ClientReading {
    std::optional<uint64_t> nodes, nps;
};

// The figure a client reads for a word in one line: anything but letters and digits taken for a space,
// the first number (from the left) that stands just before the word or just after it.
std::optional<uint64_t> figure_beside(const std::string &line, const std::string &word) {
    std::vector<std::string> words;
    std::string current;
    for (char c : line + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            current += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    auto number = [](const std::string &w) { return w.find_first_not_of("0123456789") == std::string::npos; };
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (number(words[i]) && words[i + 1] == word) return std::stoull(words[i]);
        if (words[i] == word && number(words[i + 1])) return std::stoull(words[i + 1]);
    }
    return std::nullopt;
}

// A client's reading: from the last line up, the first line that gives a figure for the word.
ClientReading client_reading(const std::vector<std::string> &lines) {
    ClientReading reading;
    for (auto line = lines.rbegin(); line != lines.rend() && !(reading.nodes && reading.nps); ++line) {
        if (!reading.nodes) reading.nodes = figure_beside(*line, "NODES");
        if (!reading.nps) reading.nps = figure_beside(*line, "NPS");
    }
    return reading;
}

TEST(Bench, TwoRunsAtOnceEachReadTheSignature) {
    const uint64_t signature = pinned_signature();
    ASSERT_GT(signature, 0u) << "no node total in " << ZEPHALIN_SIGNATURE_FILE;
    // The client keeps each run's input open: the bench must not read it.
    EngineProcess first(engine_path(), {"bench"}, false, false),
        second(engine_path(), {"bench"}, false, false);
    ASSERT_TRUE(first.started() && second.started());
    for (EngineProcess *run : {&first, &second}) {
        auto lines = run->read_to_end(BENCH_TIMEOUT_MS);
        ASSERT_FALSE(run->timed_out()) << "the bench did not end";
        EXPECT_EQ(run->wait_exit(), 0);
        ASSERT_FALSE(lines.empty());
        ClientReading reading = client_reading(lines);
        EXPECT_EQ(reading.nodes, signature) << lines.back();
        ASSERT_TRUE(reading.nps) << lines.back();
        EXPECT_GT(*reading.nps, 0u) << lines.back();
        // The speed read is the bench's own, not its time in milliseconds.
        uint64_t total = 0, ms = 0, nps = 0;
        for (const std::string &line : lines)
            std::sscanf(line.c_str(), "bench: nodes %" SCNu64 " time %" SCNu64 " nps %" SCNu64, &total, &ms,
                        &nps);
        EXPECT_EQ(reading.nps, nps) << lines.back();
        // The last line alone carries both figures, so that no earlier line is read for either.
        EXPECT_EQ(client_reading({lines.back()}).nodes, reading.nodes) << lines.back();
        EXPECT_EQ(client_reading({lines.back()}).nps, reading.nps) << lines.back();
    }
}

TEST(Bench, WordsItDoesNotTakeEndWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {"bench", "deep"}, {"bench", "0"}, {"bench", "31"},      {"bench", "-4"},
        {"bench", "10x"},  {"bench", ""},  {"bench", "10", "0"}, {"bench", "10", "1", "1"},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (const std::string &arg : args) shown += " '" + arg + "'";
        // The input stays open: an engine that fell back to reading commands would not end.
        EngineProcess engine(engine_path(), args, false, true);
        ASSERT_TRUE(engine.started());
        auto lines = engine.read_to_end();
        EXPECT_FALSE(engine.timed_out()) << shown << ": the engine did not end";
        EXPECT_TRUE(lines.empty()) << shown << ": printed " << lines.front();
        std::string errors = engine.read_errors();
        EXPECT_NE(errors.find("usage: "), std::string::npos) << shown << ": " << errors;
        EXPECT_NE(errors.find("bench: "), std::string::npos) << shown << ": " << errors;
        auto status = engine.wait_exit();
        ASSERT_TRUE(status) << shown;
        EXPECT_NE(*status, 0) << shown;
    }
}

TEST(Bench, AnyOtherCommandLineIsAUciEngine) {
    auto uci_answer = [](const std::vector<std::string> &args) {
        EngineProcess engine(engine_path(), args, false, false);
        engine.send("uci");
        auto lines = engine.read_until("uciok");
        engine.send("quit");
        engine.wait_exit();
        return lines;
    };
    const auto plain = uci_answer({});
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back(), "uciok");
    for (const auto &args :
         std::vector<std::vector<std::string>>{{"Bench"}, {"benchmark"}, {"uci"}, {"x", "bench"}})
        EXPECT_EQ(uci_answer(args), plain) << "started with " << args.front();
}

} // namespace
