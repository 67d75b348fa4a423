// Starts the engine program over real Windows pipes, as a Windows GUI does, and plays the scenarios in
// which the engine must notice input while it searches. Every wait has a deadline, so a search that
// never looks at its input fails the scenario instead of hanging. Prints one line per scenario; exits 1
// if any failed.
// Usage: zephalin_pipe_driver PROGRAM.exe
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Deadlines, generous for a slow machine and for Wine's process start.
constexpr DWORD START_MS = 20000;
constexpr DWORD ANSWER_MS = 5000;

DWORD now_ms() { return GetTickCount(); }

class Engine {
  public:
    explicit Engine(const char *program) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE child_in = nullptr, child_out = nullptr;
        if (!CreatePipe(&child_in, &to_engine_, &inherit, 0)) return;
        if (!CreatePipe(&from_engine_, &child_out, &inherit, 0)) return;
        SetHandleInformation(to_engine_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(from_engine_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_in;
        startup.hStdOutput = child_out;
        startup.hStdError = child_out;
        std::string command = std::string("\"") + program + "\"";
        started_ = CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process_);
        CloseHandle(child_in);
        CloseHandle(child_out);
    }
    ~Engine() {
        close_input();
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 9);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (from_engine_) CloseHandle(from_engine_);
    }
    bool started() const { return started_; }

    bool send(const char *line) {
        std::string text = std::string(line) + "\n";
        DWORD written = 0;
        return to_engine_ &&
               WriteFile(to_engine_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }
    void close_input() {
        if (to_engine_) CloseHandle(to_engine_);
        to_engine_ = nullptr;
    }

    // The next line within the deadline (false on timeout or end of output).
    bool read_line(std::string &line, DWORD deadline) {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending_.erase(0, end + 1);
                return true;
            }
            DWORD available = 0;
            if (!PeekNamedPipe(from_engine_, nullptr, 0, nullptr, &available, nullptr)) return false; // ended
            if (available == 0) {
                if (static_cast<int>(deadline - now_ms()) <= 0) return false;
                Sleep(2);
                continue;
            }
            char chunk[4096];
            DWORD n = 0;
            if (!ReadFile(from_engine_, chunk, available < sizeof chunk ? available : sizeof chunk, &n,
                          nullptr))
                return false;
            pending_.append(chunk, n);
        }
    }

    // The exit code once the process has ended within the deadline, or -1.
    int wait_exit(DWORD ms) {
        if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

  private:
    HANDLE to_engine_ = nullptr, from_engine_ = nullptr;
    PROCESS_INFORMATION process_{};
    std::string pending_;
    bool started_ = false;
};

enum class Kind {
    Send,   // write the line
    Expect, // read until a line starting with the text, within ms; a bestmove not asked for fails
    Quiet,  // read for ms: no bestmove may come (the search is still running)
    Close,  // close the engine's input
    Exit,   // the engine ends within ms with status 0 and without another bestmove
};
struct Step {
    Kind kind;
    const char *text;
    DWORD ms;
};

struct Scenario {
    const char *name;
    Step steps[12];
};

// Each scenario starts with the engine answering isready, so that Wine's start-up is behind it.
const Scenario kScenarios[] = {
    {"isready answered during go infinite, then stop",
     {{Kind::Send, "go infinite", 0},
      {Kind::Expect, "info depth", ANSWER_MS},
      {Kind::Quiet, nullptr, 300},
      {Kind::Send, "isready", 0},
      {Kind::Expect, "readyok", ANSWER_MS},
      {Kind::Quiet, nullptr, 300},
      {Kind::Send, "stop", 0},
      {Kind::Expect, "bestmove ", ANSWER_MS},
      {Kind::Send, "quit", 0},
      {Kind::Exit, nullptr, ANSWER_MS}}},
    {"go ponder, then ponderhit",
     {{Kind::Send, "setoption name Ponder value true", 0},
      {Kind::Send, "setoption name Move on Ponderhit value Always", 0},
      {Kind::Send, "position startpos moves e2e4 e7e5", 0},
      {Kind::Send, "go ponder wtime 60000 btime 60000", 0},
      {Kind::Expect, "info depth", ANSWER_MS},
      {Kind::Quiet, nullptr, 500},
      {Kind::Send, "ponderhit", 0},
      {Kind::Expect, "bestmove ", ANSWER_MS},
      {Kind::Send, "quit", 0},
      {Kind::Exit, nullptr, ANSWER_MS}}},
    {"go movetime ends by itself",
     {{Kind::Send, "go movetime 300", 0},
      {Kind::Expect, "bestmove ", ANSWER_MS},
      {Kind::Send, "quit", 0},
      {Kind::Exit, nullptr, ANSWER_MS}}},
    {"quit during a search",
     {{Kind::Send, "go infinite", 0},
      {Kind::Expect, "info depth", ANSWER_MS},
      {Kind::Send, "quit", 0},
      {Kind::Exit, nullptr, ANSWER_MS}}},
    {"input closed during a search",
     {{Kind::Send, "go infinite", 0},
      {Kind::Expect, "info depth", ANSWER_MS},
      {Kind::Close, nullptr, 0},
      {Kind::Exit, nullptr, ANSWER_MS}}},
};

// Plays one scenario; returns the reason it failed, or an empty text.
std::string play(const char *program, const Scenario &scenario) {
    Engine engine(program);
    if (!engine.started()) return "the program did not start";
    std::string line;
    engine.send("isready");
    DWORD deadline = now_ms() + START_MS;
    do {
        if (!engine.read_line(line, deadline)) return "no readyok after start";
    } while (line != "readyok");

    for (const Step &step : scenario.steps) {
        if (step.kind == Kind::Send && step.text == nullptr) break; // end of the steps
        switch (step.kind) {
        case Kind::Send:
            if (!engine.send(step.text)) return std::string("could not send ") + step.text;
            break;
        case Kind::Expect:
            deadline = now_ms() + step.ms;
            for (;;) {
                if (!engine.read_line(line, deadline)) return std::string("no line starting ") + step.text;
                if (line.rfind(step.text, 0) == 0) break;
                if (line.rfind("bestmove", 0) == 0) return "early " + line;
            }
            break;
        case Kind::Quiet:
            deadline = now_ms() + step.ms;
            while (engine.read_line(line, deadline))
                if (line.rfind("bestmove", 0) == 0) return "early " + line;
            break;
        case Kind::Close:
            engine.close_input();
            break;
        case Kind::Exit: {
            int code = engine.wait_exit(step.ms);
            if (code < 0) return "the engine did not end";
            if (code != 0) return "exit status " + std::to_string(code);
            while (engine.read_line(line, now_ms()))
                if (line.rfind("bestmove", 0) == 0) return "a bestmove after quit: " + line;
            break;
        }
        }
    }
    return "";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zephalin_pipe_driver PROGRAM.exe\n");
        return 2;
    }
    int failed = 0;
    for (const Scenario &s : kScenarios) {
        std::string fault = play(argv[1], s);
        std::printf("%s: %s%s\n", fault.empty() ? "ok" : "FAILED", s.name,
                    fault.empty() ? "" : (" (" + fault + ")").c_str());
        std::fflush(stdout);
        if (!fault.empty()) ++failed;
    }
    return failed ? 1 : 0;
}
