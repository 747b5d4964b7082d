// What a command handler is given and gives back: the contract between the
// interpreter (language/) and the modules that implement commands.
#pragma once

#include <X11/X.h>

#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"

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
