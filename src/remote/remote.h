// The remote command channel over X window properties, both ends.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

// Client end: sends one command line to the manager of the X screen (the
// display's default screen when none) and prints the reply. False when no
// manager serves that screen, or when it went away before answering.
bool send_remote_command(bool interactive, const std::string& command,
                         std::optional<int> screen_number);

// Manager end: runs every request queued on `root`.
void run_remote_requests(Window root);

// Decodes a PW_COMMAND value: the interactive flag and the command line.
// None for a malformed request.
struct remote_request {
    bool interactive;
    std::string command;
};
std::optional<remote_request> decode_remote_request(const std::string& bytes);
