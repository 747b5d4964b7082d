// The names both ends of the remote channel agree on: its three atoms and
// the selection the manager of each screen holds.
#pragma once

#include <cstdio>
#include <string>

inline constexpr const char* command_atom_name = "PW_COMMAND";
inline constexpr const char* request_atom_name = "PW_COMMAND_REQUEST";
inline constexpr const char* result_atom_name = "PW_COMMAND_RESULT";

// "PW_MANAGER_S<n>" for X screen n, into `name`.
inline void format_manager_selection_name(int x_screen, char (&name)[32]) {
    std::snprintf(name, sizeof name, "PW_MANAGER_S%d", x_screen);
}

inline std::string manager_selection_name(int x_screen) {
    char name[32];
    format_manager_selection_name(x_screen, name);
    return name;
}
