// The `--events` client: subscribes to the manager's event stream and prints it.
#pragma once

#include <optional>
#include <string>

struct event_client_options {
    std::optional<std::string> display_name; // -d; none: $DISPLAY
    std::optional<int> screen;               // -s; none: the display's default screen
    bool json = false;                       // --json: one JSON object per line
};

// Speaks libxcb only (no Xlib, no manager code). Returns the exit status: 0
// when the manager quit, 1 when there is no manager, the connection or the
// manager was lost, or the manager dropped us (overflow). Interrupted by
// SIGINT, SIGTERM or SIGHUP, it lets go of its window and ends by that signal.
int run_event_client(const event_client_options& options);
