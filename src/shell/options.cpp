#include "shell/options.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "search/trans.hpp"
#include "shell/strength.hpp"
#include "shell/threads.hpp"
#include "shell/uci.hpp"

namespace zephalin {

bool ponder_enabled = false;
// 0 until the first uci, and ponderhit treats it as Never then.
int move_on_ponderhit = PONDERHIT_UNSET;
// The factor divides the time budget, so it holds its default from start-up rather than 0.
int32_t blitz_time_factor = BLITZ_FACTOR_DEFAULT;
int32_t multi_pv = MULTI_PV_DEFAULT;
int32_t move_overhead_ms = MOVE_OVERHEAD_DEFAULT_MS;
bool uci_chess960 = false;
bool show_wdl = false;
// 0 until the first uci asks the system.
int32_t processor_count = 0;

void reset_uci_options() {
    ponder_enabled = false;
    move_on_ponderhit = PONDERHIT_SOMETIMES;
    blitz_time_factor = BLITZ_FACTOR_DEFAULT;
    multi_pv = MULTI_PV_DEFAULT;
    move_overhead_ms = MOVE_OVERHEAD_DEFAULT_MS;
    uci_chess960 = false;
    limit_strength = false;
    uci_elo = UCI_ELO_DEFAULT;
    show_wdl = false;
    skill_level = SKILL_LEVEL_DEFAULT;
    debug_log_close();
}

namespace {

// A check option's value; anything but these words leaves it as it was.
void set_check(bool &option, const char *value) {
    if (!std::strcmp(value, "true") || !std::strcmp(value, "yes") || !std::strcmp(value, "1"))
        option = true;
    else if (!std::strcmp(value, "false") || !std::strcmp(value, "no") || !std::strcmp(value, "0"))
        option = false;
}

void set_move_on_ponderhit(const char *value) {
    if (!std::strcmp(value, "Never"))
        move_on_ponderhit = PONDERHIT_NEVER;
    else if (!std::strcmp(value, "Sometimes"))
        move_on_ponderhit = PONDERHIT_SOMETIMES;
    else if (!std::strcmp(value, "Always"))
        move_on_ponderhit = PONDERHIT_ALWAYS;
}

// The leading digits of a spin value, clamped into the option's advertised range: text without digits
// reads as 0.
int32_t spin_value(const char *value, int32_t min, int32_t max) {
    long v = std::strtol(value, nullptr, 10);
    if (v < min) v = min;
    if (v > max) v = max;
    return static_cast<int32_t>(v);
}

// A spin value with digits, clamped into the range; text without digits leaves the option as it was.
void set_spin_if_number(int32_t &option, const char *value, int32_t min, int32_t max) {
    char *end = nullptr;
    std::strtol(value, &end, 10);
    if (end != value) option = spin_value(value, min, max);
}

// The factor divides the time budget, so it is clamped into its advertised range here rather than
// stored raw: 0, negatives and text without digits become 1, anything above 50 becomes 50.
void set_blitz_time_factor(const char *value) {
    blitz_time_factor = spin_value(value, BLITZ_FACTOR_MIN, BLITZ_FACTOR_MAX);
}

void set_hash(const char *value) {
    auto v = static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(value, nullptr, 10)));
    if (v < HASH_MIN_MB || v > HASH_MAX_MB) return;
    trans_resize(v);
}

// A path opens the debug log (its words and spaces as they came, the rest of the line after "value "); no
// path, or <empty> as some GUIs send an empty string, closes it. A file that cannot be opened is reported
// and the engine goes on without a log.
void set_debug_log_file(const char *path) {
    if (*path == '\0' || !std::strcmp(path, "<empty>")) {
        debug_log_close();
        return;
    }
    char reason[256];
    if (!debug_log_open(path, reason, sizeof reason))
        emit("info string Debug Log File %s cannot be opened (%s): no log is written\n", path, reason);
}

// Threads outside 1..THREADS_MAX is ignored, as Hash outside its range is.
void set_threads(const char *value) {
    const long v = std::strtol(value, nullptr, 10);
    if (v >= 1 && v <= THREADS_MAX) thread_count = static_cast<int>(v);
}

} // namespace

void handle_setoption(RootThread &t, char *line) {
    char *name = std::strstr(line, "name ");
    char *value = std::strstr(line, "value ");
    // A button has a name and no value (a value after it is ignored); so has a string set to nothing.
    if (name && !value) {
        if (!std::strcmp(name + 5, "Clear Hash")) forget_searches(t);
        if (!std::strcmp(name + 5, "Debug Log File") || !std::strcmp(name + 5, "Debug Log File value"))
            debug_log_close();
        return;
    }
    if (!name || !value || name >= value) return;
    name += 5;
    // The name ends at the character before "value " (normally the separating space).
    if (value > name)
        value[-1] = '\0';
    else
        return;
    value += 6;
    if (!std::strcmp(name, "Ponder"))
        set_check(ponder_enabled, value);
    else if (!std::strcmp(name, "Move on Ponderhit"))
        set_move_on_ponderhit(value);
    else if (!std::strcmp(name, "Blitz Time Factor"))
        set_blitz_time_factor(value);
    else if (!std::strcmp(name, "Hash"))
        set_hash(value);
    else if (!std::strcmp(name, "Threads"))
        set_threads(value);
    else if (!std::strcmp(name, "Clear Hash"))
        forget_searches(t);
    else if (!std::strcmp(name, "MultiPV"))
        multi_pv = spin_value(value, MULTI_PV_MIN, MULTI_PV_MAX);
    else if (!std::strcmp(name, "Move Overhead"))
        move_overhead_ms = spin_value(value, MOVE_OVERHEAD_MIN_MS, MOVE_OVERHEAD_MAX_MS);
    else if (!std::strcmp(name, "UCI_Chess960"))
        set_check(uci_chess960, value);
    else if (!std::strcmp(name, "UCI_LimitStrength"))
        set_check(limit_strength, value);
    else if (!std::strcmp(name, "UCI_Elo"))
        uci_elo = spin_value(value, UCI_ELO_MIN, UCI_ELO_MAX);
    else if (!std::strcmp(name, "UCI_ShowWDL"))
        set_check(show_wdl, value);
    else if (!std::strcmp(name, "Skill Level"))
        set_spin_if_number(skill_level, value, SKILL_LEVEL_MIN, SKILL_LEVEL_MAX);
    else if (!std::strcmp(name, "Debug Log File"))
        set_debug_log_file(value);
}

} // namespace zephalin
