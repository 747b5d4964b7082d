// The command line, read alike by the client and by the manager.
//
// Nothing here needs the C++ runtime library: the executable that holds the
// client links none (see entry.cpp).
#pragma once

#include <optional>

struct options {
    bool interactive = false;
    // The -c command lines in the order given; they point into argv.
    const char** commands = nullptr;
    int command_count = 0;
    const char* display_name = nullptr;
    std::optional<int> screen;
    const char* file = nullptr;
    bool events = false;         // -e: print the manager's event stream
    bool json = false;           // --json: the stream as JSON lines
    const char* names = nullptr; // --names KIND: a built-in table's names, for completion
};

// Reads the options. Help and version are printed here, and the process ends
// after them, as it does (with status 1 and a message) on a bad option.
options parse_options(int argc, char** argv);

// Gives back what parse_options took for the command list.
void release_options(options& o);
