// The window list: entries by the window format, the row and column forms.
#pragma once

#include <string>

#include "core/command.h"
#include "core/state.h"

struct group_member;
struct managed_window;
struct window_group;

// Appends the entry of `member` to `out` by `format` (the %-codes of `winfmt`).
// `current` gets the status "*", `other` the status "+", every other window "-".
void format_window_entry(const char* format, const struct group_member& member,
                         const managed_window* current, const managed_window* other,
                         std::string& out);

// Fills `out` with the entries of `group`'s numbered members: each between two
// spaces when `delimiter` is null (row form), else separated by it (column
// form); "No managed windows" when there are none. The byte offsets that
// enclose the entry of `current` go to highlight_start and highlight_end,
// which stay untouched when `current` has no entry.
void build_window_list_of(window_group& group, const managed_window* current,
                          const managed_window* other, const char* format, const char* delimiter,
                          std::string& out, int& highlight_start, int& highlight_end);

// The same for the current group, its current window and the window `other`
// would choose on the current screen.
void build_window_list(const char* format, const char* delimiter, std::string& out,
                       int& highlight_start, int& highlight_end);
