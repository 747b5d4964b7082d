// General commands: version, time, quit and restart.
#include <ctime>
#include <string>

#include "commands/actions.h"
#include "core/main.h"
#include "core/state.h"

// Answers with the version line or the local time as result text, while quit and restart only
// raise a flag in the shared wm state and return success at once.
cmd_result cmd_version(bool, const command_args&) {
    return make_result(true, "%s", version_line().c_str());
}

cmd_result cmd_time(bool, const command_args&) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // asctime_r needs room for at least 26 bytes.
    char buf[64];
    if (!asctime_r(&local, buf))
        return make_result(false, "time: the time cannot be shown");
    std::string text(buf);
    // asctime_r ends its text with a newline, which does not belong in a one-line result.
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
