// The calls that go up to the command language: running a command line and
// running a hook. Any module may make them; language/ answers them.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>

#include "core/command.h"

// Every hook there is, in the order `listhook` completion offers them
// (hook_names gives their names in the same order).
enum class hook : std::size_t {
    key,
    switchwin,
    switchframe,
    switchgroup,
    quit,
    restart,
    urgent,
    screenchange,
    count
};

inline constexpr const char* hook_names[] = {"key",  "switchwin", "switchframe", "switchgroup",
                                             "quit", "restart",   "urgent",      "screenchange"};
static_assert(std::size(hook_names) == static_cast<std::size_t>(hook::count),
              "a name for every hook");

// Runs one command line; no result when the line holds no command word.
std::optional<cmd_result> run_command_line(bool interactive, const char* line);

// Runs the command lines of the hook, unless the hook is running already.
void run_hook(hook which);
