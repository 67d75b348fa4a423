// Runs the built engine as a child process over pipes, the way a GUI does, for end-to-end tests.
// Every read has a timeout, so an engine that hangs fails the test instead of stalling it.
//
//   EngineProcess engine;                       // starts engine_path()
//   engine.send("uci");
//   auto lines = engine.read_until("uciok");    // every line up to and including "uciok"
//   engine.send("quit");
//   EXPECT_EQ(engine.wait_exit(), 0);
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zephalin_test {

// Milliseconds on the monotonic clock, and a pause of so many.
inline int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The engine under test: the one this build made, unless ZEPHALIN_E2E_ENGINE names another program to
// start (a Windows build's runs its program under Wine this way), whose build variant word is then
// ZEPHALIN_E2E_VARIANT.
inline const char *engine_path() {
    const char *path = std::getenv("ZEPHALIN_E2E_ENGINE");
    return path && *path ? path : ZEPHALIN_ENGINE;
}
inline std::string engine_variant() {
    const char *variant = std::getenv("ZEPHALIN_E2E_VARIANT");
    return variant && *variant ? variant : "x64";
}

class EngineProcess {
  public:
    static constexpr int DEFAULT_TIMEOUT_MS = 10000;

    // Starts the engine at path (by default the one this build made) and reads past its banner,
    // which ends with an empty line.
    explicit EngineProcess(const char *path = engine_path(), bool skip_banner = true)
        : EngineProcess(path, {}, skip_banner, false) {}

    // Starts the engine with the words of args on its command line; with capture_errors its standard
    // error is kept for read_errors() instead of going to the test's.
    EngineProcess(const char *path, const std::vector<std::string> &args, bool skip_banner,
                  bool capture_errors) {
        signal(SIGPIPE, SIG_IGN); // a write to an engine that has ended must fail, not kill the test
        std::vector<char *> argv = {const_cast<char *>(path)};
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        int to_engine[2], from_engine[2], errors[2] = {-1, -1};
        if (pipe(to_engine) != 0 || pipe(from_engine) != 0 || (capture_errors && pipe(errors) != 0)) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_engine[0], 0);
            dup2(from_engine[1], 1);
            if (capture_errors) dup2(errors[1], 2);
            for (int fd : {to_engine[0], to_engine[1], from_engine[0], from_engine[1], errors[0], errors[1]})
                if (fd >= 0) close(fd);
            execv(path, argv.data());
            _exit(127);
        }
        close(to_engine[0]);
        close(from_engine[1]);
        input_ = to_engine[1];
        output_ = from_engine[0];
        fcntl(input_, F_SETFD, FD_CLOEXEC);
        fcntl(output_, F_SETFD, FD_CLOEXEC);
        if (capture_errors) {
            close(errors[1]);
            errors_ = errors[0];
            fcntl(errors_, F_SETFD, FD_CLOEXEC);
        }
        if (skip_banner) read_until("");
    }

    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    ~EngineProcess() {
        close_input();
        if (output_ >= 0) close(output_);
        if (errors_ >= 0) close(errors_);
        if (pid_ > 0 && !exit_status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0 && input_ >= 0; }
    pid_t pid() const { return pid_; }

    // Sends one command line; the line feed is added here. False when the engine no longer reads.
    bool send(const std::string &line) { return send_raw(line + "\n"); }

    // Sends bytes exactly as given (no line feed added).
    bool send_raw(const std::string &bytes) {
        if (input_ < 0) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Closes the engine's standard input, as a GUI that goes away does.
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next line of output without its line feed, or nothing if none came within the timeout or the
    // engine closed its output.
    std::optional<std::string> read_line(int timeout_ms = DEFAULT_TIMEOUT_MS) {
        int64_t deadline = steady_ms() + timeout_ms;
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (output_ < 0 || eof_) return std::nullopt;
            int64_t left = deadline - steady_ms();
            if (left <= 0) return std::nullopt;
            pollfd fd{output_, POLLIN, 0};
            int ready = poll(&fd, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            pending_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Every line up to and including the first that equals last (or, with prefix, starts with it). On a
    // timeout the lines read so far are returned and timed_out() is true.
    std::vector<std::string> read_until(const std::string &last, bool prefix = false,
                                        int timeout_ms = DEFAULT_TIMEOUT_MS) {
        std::vector<std::string> lines;
        int64_t deadline = steady_ms() + timeout_ms;
        timed_out_ = false;
        for (;;) {
            int64_t left = deadline - steady_ms();
            auto line = read_line(left > 0 ? static_cast<int>(left) : 0);
            if (!line) {
                timed_out_ = true;
                return lines;
            }
            lines.push_back(*line);
            if (prefix ? line->rfind(last, 0) == 0 : *line == last) return lines;
        }
    }
    bool timed_out() const { return timed_out_; }

    // Every line until the engine closes its output; timed_out() is true when it had not within the timeout.
    std::vector<std::string> read_to_end(int timeout_ms = DEFAULT_TIMEOUT_MS) {
        std::vector<std::string> lines;
        int64_t deadline = steady_ms() + timeout_ms;
        for (;;) {
            int64_t left = deadline - steady_ms();
            auto line = read_line(left > 0 ? static_cast<int>(left) : 0);
            if (!line) break;
            lines.push_back(*line);
        }
        timed_out_ = !eof_;
        return lines;
    }

    // What the engine wrote to its standard error (started with capture_errors) until it closed it, or
    // until the timeout.
    std::string read_errors(int timeout_ms = DEFAULT_TIMEOUT_MS) {
        std::string text;
        int64_t deadline = steady_ms() + timeout_ms;
        while (errors_ >= 0) {
            int64_t left = deadline - steady_ms();
            if (left <= 0) break;
            pollfd fd{errors_, POLLIN, 0};
            int ready = poll(&fd, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char chunk[4096];
            ssize_t n = read(errors_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }

    // Sends isready and returns the lines that came before "readyok" (empty when the engine was silent).
    // Because the engine answers in order, this shows what the earlier commands printed without waiting
    // on a timer. Sets timed_out() when "readyok" never came.
    std::vector<std::string> sync() {
        send("isready");
        auto lines = read_until("readyok");
        if (!timed_out_) lines.pop_back();
        return lines;
    }

    // The exit status once the engine has ended (128 + signal number when a signal ended it), or nothing
    // if it is still running after the timeout.
    std::optional<int> wait_exit(int timeout_ms = DEFAULT_TIMEOUT_MS) {
        if (exit_status_) return exit_status_;
        if (pid_ <= 0) return std::nullopt;
        int64_t deadline = steady_ms() + timeout_ms;
        for (;;) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exit_status_;
            }
            if (r < 0 && errno != EINTR) return std::nullopt;
            if (steady_ms() >= deadline) return std::nullopt;
            pause_ms(2);
        }
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, errors_ = -1;
    bool eof_ = false, timed_out_ = false;
    std::string pending_;
    std::optional<int> exit_status_;
};

} // namespace zephalin_test
