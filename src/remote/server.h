// The manager's end of the remote command channel.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

// Runs every request queued on `root`.
void run_remote_requests(Window root);

// Decodes a PW_COMMAND value: the interactive flag and the command line.
// None for a malformed request.
struct remote_request {
    bool interactive;
    std::string command;
};
std::optional<remote_request> decode_remote_request(const std::string& bytes);
