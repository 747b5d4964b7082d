// The command language: results, argument kinds, the command table and the interpreter.
#pragma once

#include <X11/X.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/state.h"

struct cmd_result {
    bool success = true;
    std::optional<std::string> text;
};

inline cmd_result make_result(bool success) {
    return cmd_result{success, std::nullopt};
}
cmd_result make_result(bool success, const char* format, ...) PW_PRINTF(2, 3);

enum class arg_kind {
    rest_of_line,
    number,
    word,
    frame_ref,
    window_ref,
    command_name,
    shell_command,
    keymap_ref,
    key_desc,
    gravity_name,
    group_ref,
    hook_ref,
    setting_ref,
    raw_text,
};

inline bool is_free_text_kind(arg_kind k) {
    return k == arg_kind::rest_of_line || k == arg_kind::shell_command || k == arg_kind::raw_text;
}

struct arg_spec {
    arg_kind kind = arg_kind::word;
    const char* prompt = "";
};

struct keymap;
struct window_group;
struct hook_list;
struct setting;
struct managed_window;
struct frame;

// A key in the program's own encoding: a keysym and a modifier state.
struct key_combo {
    KeySym sym = 0;
    unsigned int state = 0;
};

struct command_arg {
    arg_kind kind = arg_kind::word;
    std::optional<std::string> text; // none for frame_ref
    int number = 0;
    int gravity = 0;
    key_combo key;
    keymap* keymap_value = nullptr;
    window_group* group = nullptr;
    hook_list* hook = nullptr;
    const setting* setting_value = nullptr;
    managed_window* window = nullptr;
    frame* frame_value = nullptr;
};

using command_args = std::vector<command_arg>;
using command_handler = cmd_result (*)(bool interactive, const command_args& args);

constexpr int max_command_args = 3;

// One row of the command table. `min_interactive` and `min_otherwise` are the
// arguments that must be there (typed or prompted for) before the handler runs.
struct command_entry {
    const char* name = nullptr;
    command_handler handler = nullptr;
    int arg_count = 0;
    int min_interactive = 0;
    int min_otherwise = 0;
    arg_spec specs[max_command_args] = {};
};

// The table in registration order; lookups and listings run from its last row
// to its first, as each registration puts the new command in front.
const command_entry* command_table_begin();
const command_entry* command_table_end();
const command_entry* find_command(const std::string& name);

// Runs one command line; no result when the line holds no command word.
std::optional<cmd_result> run_command_line(bool interactive, const char* line);

// Cuts argument text into words. `free_text_index` < 0 when there is no free text.
std::optional<cmd_result> split_arguments(const std::string& text, std::vector<std::string>& words,
                                          int free_text_index);

// Aliases, held in wm.aliases in table order.
void define_alias(const std::string& name, const std::string& command);
int find_alias(const std::string& name);
void release_aliases();

// Reads one argument from a word, or by prompting when the word is missing.
// A result ends the command early; otherwise `out` holds the argument.
std::optional<cmd_result> read_argument(const arg_spec& spec, const std::string* word,
                                        command_arg& out);

// A completion source: the candidates offered for a prompt.
using completion_source = std::vector<std::string> (*)(const std::string& prefix);
std::vector<std::string> no_candidates(const std::string& prefix);
std::vector<std::string> command_candidates(const std::string& prefix);
std::vector<std::string> hook_candidates(const std::string& prefix);
std::vector<std::string> window_candidates(const std::string& prefix);
std::vector<std::string> group_candidates(const std::string& prefix);
std::vector<std::string> shell_candidates(const std::string& prefix);

// Asks the user for a missing argument. Gives the typed text, or a result that
// ends the command (success without text when the user gave up).
std::optional<cmd_result> prompt_for_argument(const arg_spec& spec, completion_source source,
                                              std::string& text);

// 1..9 for a gravity word (long, short or keypad digit), 0 for none.
int parse_gravity(const char* word);
const char* gravity_short_name(int gravity);

// Runs every line of an open file as a non-interactive command line.
void run_command_file(std::FILE* file);

// Command handlers.
cmd_result cmd_abort(bool interactive, const command_args& args);
cmd_result cmd_alias(bool interactive, const command_args& args);
cmd_result cmd_source(bool interactive, const command_args& args);
cmd_result cmd_unalias(bool interactive, const command_args& args);
