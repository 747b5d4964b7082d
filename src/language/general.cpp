// General commands: version, time, quit, restart, rudeness, msgwait and redisplay.
#include "language/general.h"
#include <ctime>
#include <string>

#include "core/state.h"
#include "language/interpreter.h"
#include "model/layout.h"
#include "model/manage.h"
#include "prompt/input.h"

// "paneward <version> (built <date> <time>)"
static std::string version_line() {
    return format_alloc("paneward %s (built %s %s)", PANEWARD_VERSION, __DATE__, __TIME__);
}

cmd_result cmd_version(bool, const command_args&) {
    return make_result(true, "%s", version_line().c_str());
}

cmd_result cmd_time(bool, const command_args&) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    if (!asctime_r(&local, buf))
        return make_result(false, "time: the time cannot be shown");
    std::string text(buf);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return make_result(true, "%s", text.c_str());
}

cmd_result cmd_quit(bool, const command_args&) {
    wm.quit_requested = 1;
    return make_result(true);
}

cmd_result cmd_restart(bool, const command_args&) {
    wm.restart_requested = 1;
    return make_result(true);
}

// The four rudeness flags as one level: raise-transient 1, raise-normal 2,
// show-new-transient 4, show-new-normal 8.
cmd_result cmd_rudeness(bool, const command_args& args) {
    rudeness_flags& r = wm.rudeness;
    if (args.empty()) {
        int level = (r.raise_transient ? 1 : 0) | (r.raise_normal ? 2 : 0) |
                    (r.show_new_transient ? 4 : 0) | (r.show_new_normal ? 8 : 0);
        return make_result(true, "%d", level);
    }
    int level = args[0].number;
    if (level < 0 || level > 15)
        return make_result(false, "rudeness: invalid level '%s'",
                           args[0].text ? args[0].text->c_str() : "");
    r.raise_transient = level & 1;
    r.raise_normal = level & 2;
    r.show_new_transient = level & 4;
    r.show_new_normal = level & 8;
    return make_result(true);
}

// From a command file or a plain remote request, the current value; typed
// without a number, an error (nothing is prompted: the minimum is 0).
cmd_result cmd_msgwait(bool interactive, const command_args& args) {
    if (args.empty()) {
        if (interactive)
            return make_result(false, "msgwait: one argument required");
        return make_result(true, "%d", wm.set.msgwait);
    }
    if (args[0].number < 0)
        return make_result(false, "msgwait: invalid argument");
    wm.set.msgwait = args[0].number;
    return make_result(true);
}

cmd_result cmd_redisplay(bool, const command_args&) {
    if (managed_window* w = focused_window())
        force_refit_window(w);
    return make_result(true);
}

cmd_result cmd_colon(bool, const command_args& args) {
    const std::string initial = !args.empty() && args[0].text ? *args[0].text : std::string();
    std::optional<std::string> line = read_input_line(":", initial, command_candidates);
    if (!line)
        return make_result(false);
    std::optional<cmd_result> result = run_command_line(true, line->c_str());
    return result ? std::move(*result) : make_result(true);
}
