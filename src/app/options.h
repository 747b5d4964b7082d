// The command line, read alike by the client and by the manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct options {
    bool interactive = false;
    std::vector<std::string> commands;
    std::optional<std::string> display_name;
    std::optional<int> screen;
    std::optional<std::string> file;
    bool events = false;              // -e: print the manager's event stream
    bool json = false;                // --json: the stream as JSON lines
    std::optional<std::string> names; // --names KIND: a built-in table's names, for completion
};

// Reads the options. Help and version are printed here, and the process ends
// after them, as it does (with status 1 and a message) on a bad option.
options parse_options(int argc, char** argv);
