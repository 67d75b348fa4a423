#include "shell/bench.hpp"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

namespace {

// Openings, middlegames and endings, with positions in check, promotions, en passant and castling
// rights on both sides. Never change them: the node total over them is the bench signature.
const char *const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 4 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/2KR1B1R b - - 4 9",
    "r4rk1/ppp2ppp/2n5/3q4/3P4/2P5/P4PPP/R1BQR1K1 w - - 0 14",
    "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N5/PPP2PPP/R1BQR1K1 w - - 0 12",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3",
    "rnbqkbnr/ppp2ppp/3p4/1B2p3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/1k6/8/8/8/6K1/R7 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "8/8/8/8/2k5/8/1P6/1K6 b - - 0 1",
    "8/P7/8/8/8/8/7k/K7 w - - 0 1",
    "8/8/8/3k4/8/2K5/p7/8 b - - 0 1",
    "8/8/8/8/8/2k5/8/KQ6 b - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/5k2/4p3/3pPn2/3P4/3BK3/8/8 w - - 0 1",
    "8/8/4k3/8/2r5/4K3/8/Q7 w - - 0 1",
    "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
    "3r4/2P5/8/8/8/8/k7/4K3 w - - 0 1",
    "8/6k1/8/8/8/3Q4/1q4PK/8 w - - 0 1",
    "8/4k3/3n4/8/3N4/4K3/3P4/8 w - - 0 1",
    "8/5pk1/6p1/R7/5P2/6PK/r7/8 w - - 0 1",
    "6k1/pp3ppp/8/8/8/8/PP3PPP/6K1 w - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NPP2/P1N1B3/1PP1B1PP/R2Q1R1K w - - 0 14",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "3r1rk1/p4ppp/1p6/2p5/2P5/1P4P1/P3PP1P/3R1RK1 b - - 0 21",
    "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
};

constexpr int DEFAULT_BENCH_DEPTH = 10;
constexpr int MAX_BENCH_DEPTH = 30;
// One search's output: a few hundred lines at the deepest bench depth.
constexpr int REPORT_BUFFER_SIZE = 1 << 20;

// While a bench search runs, the engine's output goes to a scratch file instead of the terminal;
// afterwards the final report and the best move are read back from it.
class CapturedOutput {
  public:
    CapturedOutput() : file_(std::tmpfile()), saved_(dup(1)) {}
    ~CapturedOutput() {
        if (file_) std::fclose(file_);
        if (saved_ >= 0) close(saved_);
    }
    bool ok() const { return file_ && saved_ >= 0; }
    void begin() {
        std::fflush(stdout);
        ftruncate(fileno(file_), 0);
        lseek(fileno(file_), 0, SEEK_SET);
        dup2(fileno(file_), 1);
    }
    // Ends the capture and returns what was written, terminated.
    const char *end() {
        std::fflush(stdout);
        dup2(saved_, 1);
        long size = lseek(fileno(file_), 0, SEEK_CUR);
        if (size >= REPORT_BUFFER_SIZE) size = REPORT_BUFFER_SIZE - 1;
        lseek(fileno(file_), 0, SEEK_SET);
        long n = size > 0 ? read(fileno(file_), text_, static_cast<unsigned>(size)) : 0;
        text_[n > 0 ? n : 0] = '\0';
        return text_;
    }

  private:
    std::FILE *file_;
    int saved_;
    char text_[REPORT_BUFFER_SIZE];
};

struct SearchResult {
    uint64_t nodes = 0;
    char best_move[16] = "";
    char score[32] = "";
};

// Copies the word that follows `key` in `line` (up to the line's end) into out.
bool word_after(const char *line, const char *line_end, const char *key, char *out, size_t size) {
    const char *at = std::strstr(line, key);
    if (!at || at >= line_end) return false;
    at += std::strlen(key);
    size_t n = 0;
    while (at + n < line_end && at[n] != ' ' && n + 1 < size) ++n;
    std::memcpy(out, at, n);
    out[n] = '\0';
    return true;
}

// The driver ends every search with a principal-variation line that carries the node count and the
// score, then the bestmove line.
bool read_report(const char *text, SearchResult &result) {
    bool answered = false;
    for (const char *line = text; *line;) {
        const char *end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        char word[32];
        if (!std::strncmp(line, "info depth ", 11) && word_after(line, end, " nodes ", word, sizeof word)) {
            result.nodes = std::strtoull(word, nullptr, 10);
            // The score is the text up to the time field: "cp 31" or "mate 3".
            const char *score = std::strstr(line, " score ");
            const char *time = std::strstr(line, " time ");
            if (score && time && score < time && time < end) {
                score += 7;
                while (time > score && time[-1] == ' ') --time;
                std::snprintf(result.score, sizeof result.score, "%.*s", static_cast<int>(time - score),
                              score);
            }
        }
        if (!std::strncmp(line, "bestmove ", 9)) {
            answered = word_after(line, end, "bestmove ", result.best_move, sizeof result.best_move);
        }
        line = *end ? end + 1 : end;
    }
    return answered;
}

// A search polls its input for commands; the bench gives it an input that stays open and empty.
bool quiet_input() {
    int fds[2];
#ifdef _WIN32
    // A Windows pipe, which the engine's input test can peek at.
    if (_pipe(fds, 4096, _O_BINARY) != 0) return false;
#else
    if (pipe(fds) != 0) return false;
#endif
    if (dup2(fds[0], 0) < 0) return false;
    close(fds[0]);
    return true; // the write end stays open for the life of the process
}

} // namespace

int run_bench(const char *program, int argc, char **argv) {
    RootThread &t = main_thread();
    int depth = DEFAULT_BENCH_DEPTH, threads = 1;
    // bench [DEPTH [THREADS]]: with more than one thread the node total is that of all of them, and
    // differs from run to run.
    long values[2] = {depth, threads};
    const long limits[2] = {MAX_BENCH_DEPTH, THREADS_MAX};
    const char *const names[2] = {"depth", "thread count"};
    bool taken = argc <= 2;
    if (!taken) std::fprintf(stderr, "%s bench: too many arguments\n", program);
    for (int i = 0; taken && i < argc; ++i) {
        char *end;
        values[i] = std::strtol(argv[i], &end, 10);
        taken = end != argv[i] && !*end && values[i] >= 1 && values[i] <= limits[i];
        if (!taken)
            std::fprintf(stderr, "%s bench: '%s' is not a %s from 1 to %ld\n", program, argv[i], names[i],
                         limits[i]);
    }
    if (!taken) {
        std::fprintf(stderr, "usage: %s bench [DEPTH 1..%d [THREADS 1..%d]]\n", program, MAX_BENCH_DEPTH,
                     THREADS_MAX);
        return 2;
    }
    depth = static_cast<int>(values[0]);
    threads = static_cast<int>(values[1]);
    static CapturedOutput capture;
    if (!capture.ok() || !quiet_input()) {
        std::fprintf(stderr, "bench: cannot redirect the engine's input and output\n");
        return 1;
    }
    capture.begin();
    init_engine_tables(t);
    new_game(t);
    char threads_option[64];
    std::snprintf(threads_option, sizeof threads_option, "setoption name Threads value %d", threads);
    dispatch_command(t, threads_option);
    capture.end();

    uint64_t total_nodes = 0;
    int64_t total_ms = 0;
    int index = 0;
    for (const char *fen : BENCH_POSITIONS) {
        ++index;
        char position[256], go[32];
        std::snprintf(position, sizeof position, "position fen %s", fen);
        std::snprintf(go, sizeof go, "go depth %d", depth);
        new_game(t);
        capture.begin();
        dispatch_command(t, position);
        int64_t start = wall_clock_ms();
        dispatch_command(t, go);
        int64_t ms = wall_clock_ms() - start;
        SearchResult result;
        bool answered = read_report(capture.end(), result);
        if (!answered) {
            std::fprintf(stderr, "bench: no bestmove for position %d: %s\n", index, fen);
            return 1;
        }
        total_nodes += result.nodes;
        total_ms += ms;
        emit("position %2d nodes %12" PRIu64 " time %6" PRId64 " bestmove %-6s score %-10s %s\n", index,
             result.nodes, ms, result.best_move, result.score, fen);
    }
    uint64_t nps = total_ms > 0 ? total_nodes * 1000 / static_cast<uint64_t>(total_ms) : 0;
    emit("bench: nodes %" PRIu64 " time %" PRId64 " nps %" PRIu64 "\n", total_nodes, total_ms, nps);
    // Last, the line testing frameworks read: each number before its word, so that neither can be taken
    // for the other whichever side of its word a reader looks.
    emit("%" PRIu64 " nodes %" PRIu64 " nps\n", total_nodes, nps);
    return 0;
}

} // namespace zephalin
