// Keymaps: named tables binding keys to command lines, key descriptions, the
// default bindings and aliases, the prefix key and the grabs of `top`.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/list.h"

struct bound_key {
    KeySym keysym = 0;
    unsigned int modifiers = 0; // the program's encoding (bar/keyboard.h)
    std::string command;
};

struct keymap {
    std::string name;
    std::vector<bound_key> bindings; // in the order they were added
    list_link link;                  // place in wm.keymaps
};

// The first keymap of that name, or null.
keymap* keymap_by_name(const std::string& name);
// A new empty keymap, not yet in the list; null for no name.
keymap* new_keymap(const char* name);
// Unlinks (when linked) and frees the keymap with its bindings.
void free_keymap(keymap* map);
void free_all_keymaps();

bound_key* find_binding(KeySym keysym, unsigned int modifiers, keymap& map);
bound_key* find_binding_by_command(const std::string& command, keymap& map);
// The command of the first binding whose text form equals `text`.
const std::string* find_command_by_key_text(const std::string& text, keymap& map);
void add_binding(KeySym keysym, unsigned int modifiers, const std::string& command, keymap& map);
void replace_binding_command(bound_key& binding, const std::string& command);
bool remove_binding(KeySym keysym, unsigned int modifiers, keymap& map);

// "0x" and hex digits, else the keysym of that name; 0 for none. Needs no server.
KeySym keysym_from_text(const char* text);

// Whether the current keyboard has a key for a keysym.
using keycode_test = bool (*)(KeySym keysym);

// Fills `key` from a key description such as C-M-x; a failure result on a bad
// one. A null text leaves the key alone. The keysym must have a key on the
// current keyboard (`has_key`, default: ask the server).
std::optional<cmd_result> parse_keydesc(const char* text, key_combo& key,
                                        keycode_test has_key = nullptr);

// Follows links from the binding whose text form is `text`.
std::optional<std::string> resolve_link(const std::string& text, int depth, keymap& map);
// Links followed at most this deep.
constexpr int max_link_depth = 17;

// The keymaps top and root, the prefix key, the default bindings and aliases.
void bind_default_keys();

// One default binding: keymap "top" or "root", key, command.
struct default_binding {
    const char* keymap_name;
    KeySym keysym;
    unsigned int modifiers;
    const char* command;
};
const default_binding* default_bindings_begin();
const default_binding* default_bindings_end();

// The grabs of the keys of `top` on client windows.
void grab_top_keymap_keys(Window xid);
void release_top_keymap_keys(Window xid);
void grab_top_keymap_keys_everywhere();
void release_top_keymap_keys_everywhere();

// Keymap names in list order, for the keymap prompt.
std::vector<std::string> keymap_candidates(const std::string& prefix);

// The key press being handled, which `meta` sends on in a copy.
void note_current_key_event(const XKeyEvent& event);

// `help` outside a key: one line per binding, key text form and command.
std::string help_text(keymap& map);

// The drawn help: pairs of columns, keys then commands, side by side. Pair
// i holds the bindings first..first+count-1; its keys start at x, its
// commands at command_x.
struct help_column_pair {
    int x = 0;
    int command_x = 0;
    std::size_t first = 0;
    std::size_t count = 0;
};
// Rows start at `top` and go on while a row still ends above `bottom`.
std::vector<help_column_pair> help_layout(const std::vector<int>& key_widths,
                                          const std::vector<int>& command_widths, int row_height,
                                          int top, int bottom);

// Command handlers.
cmd_result cmd_definekey(bool interactive, const command_args& args);
cmd_result cmd_undefinekey(bool interactive, const command_args& args);
cmd_result cmd_delkmap(bool interactive, const command_args& args);
cmd_result cmd_escape(bool interactive, const command_args& args);
cmd_result cmd_help(bool interactive, const command_args& args);
cmd_result cmd_link(bool interactive, const command_args& args);
cmd_result cmd_meta(bool interactive, const command_args& args);
cmd_result cmd_newkmap(bool interactive, const command_args& args);
cmd_result cmd_readkey(bool interactive, const command_args& args);
cmd_result cmd_describekey(bool interactive, const command_args& args);
