// The client's end of the remote command channel.
#pragma once

#include <optional>
#include <string>

// Sends one command line to the manager of the X screen (the display's
// default screen when none) and prints the reply. False when no manager
// serves that screen, or when it went away before answering.
bool send_remote_command(bool interactive, const std::string& command,
                         std::optional<int> screen_number);
