// Argument readers: a word, or a prompted line, becomes a typed command argument.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/state.h"
#include "frames/select.h"
#include "keys/keymaps.h"
#include "language/hooks.h"
#include "language/interpreter.h"
#include "model/focus.h"
#include "model/group.h"
#include "model/window.h"
#include "programs/programs.h"
#include "prompt/input.h"
#include "prompt/shell_completion.h"
#include "settings/settings.h"

namespace {

// Kinds without a list of their own, such as number or gravity_name, get the empty one. frame_ref
// does not reach this switch, as read_argument hands it to read_frame_arg first.
completion_source source_of(arg_kind kind) {
    switch (kind) {
    case arg_kind::command_name:
        return command_candidates;
    case arg_kind::hook_ref:
        return hook_candidates;
    case arg_kind::window_ref:
        return window_candidates;
    case arg_kind::group_ref:
        return group_candidates;
    case arg_kind::keymap_ref:
        return keymap_candidates;
    case arg_kind::setting_ref:
        return setting_candidates;
    case arg_kind::shell_command:
        return shell_candidates;
    default:
        return no_candidates;
    }
}

} // namespace

// The window of the current group's member with the number `text` spells
// (an empty text is 0; one too large to hold reads as the largest number,
// which no member has).
static managed_window* current_group_member_window(const std::string& text) {
    // Without an active group there are no numbers to search, and the null result ends the command
    // quietly in read_argument.
    if (!wm.active_group)
        return nullptr;
    struct group_member* m = lookup_member_by_number(*wm.active_group, leading_int(text));
    return m ? m->window : nullptr;
}

// A group without a name is offered by its number, written as text.
std::vector<std::string> group_candidates(const std::string&) {
    std::vector<std::string> names;
    for (window_group& g : each<window_group>(wm.all_groups))
        names.push_back(g.name ? *g.name : format_alloc("%d", g.number));
    return names;
}

// Aliases come first, matching run_command_line, where an alias hides a command of the same name.
// The space at the end lets arguments follow directly and does no harm alone, since "time " still
// runs without argument text.
std::vector<std::string> command_candidates(const std::string&) {
    std::vector<std::string> names;
    for (const alias_entry& a : wm.aliases)
        names.push_back(a.name + " ");
    for (const command_entry* e = command_table_end(); e != command_table_begin();) {
        --e;
        names.push_back(std::string(e->name) + " ");
    }
    return names;
}

const char* argument_prompt(const arg_spec& spec) {
    // The shell prefix is the prompt of a shell command.
    if (spec.kind == arg_kind::shell_command && (!spec.prompt || !*spec.prompt))
        return shell_prompt().c_str();
    return spec.prompt ? spec.prompt : "";
}

std::optional<cmd_result> read_argument(const arg_spec& spec, const std::string* word,
                                        command_arg& out) {
    // A missing frame is chosen by labels and a key, never by a prompt.
    if (spec.kind == arg_kind::frame_ref)
        return read_frame_arg(word, out);
    std::string text;
    if (word) {
        text = *word;
    } else {
        arg_spec asked = spec;
        asked.prompt = argument_prompt(spec);
        if (auto early = prompt_for_argument(asked, source_of(spec.kind), text))
            return early;
    }

    out.kind = spec.kind;
    out.text = text;
    switch (spec.kind) {
    case arg_kind::rest_of_line:
    case arg_kind::word:
    case arg_kind::command_name:
    case arg_kind::shell_command:
    case arg_kind::raw_text:
        return std::nullopt;
    case arg_kind::number:
        out.number = leading_int(text);
        return std::nullopt;
    case arg_kind::gravity_name:
        out.gravity = parse_gravity(text.c_str());
        if (!out.gravity)
            return make_result(false, "bad gravity '%s'", text.c_str());
        return std::nullopt;
    case arg_kind::keymap_ref:
        out.keymap_value = keymap_by_name(text);
        if (!out.keymap_value)
            return make_result(false, "unknown keymap '%s'", text.c_str());
        return std::nullopt;
    case arg_kind::key_desc:
        if (auto failure = parse_keydesc(text.c_str(), out.key))
            return failure;
        return std::nullopt;
    case arg_kind::window_ref:
        // A number names a member of the current group, anything else a
        // window by the start of its name; no such window ends the command quietly.
        out.window = is_decimal_digits(text) ? current_group_member_window(text)
                                             : lookup_window_by_name_prefix(text.c_str());
        if (!out.window)
            return make_result(true);
        return std::nullopt;
    case arg_kind::group_ref:
        out.group = lookup_group(text.c_str());
        if (!out.group)
            return make_result(false, "unknown group '%s'", text.c_str());
        return std::nullopt;
    case arg_kind::hook_ref:
        out.hook = find_hook(text);
        if (!out.hook)
            return make_result(false, "unknown hook '%s'", text.c_str());
        return std::nullopt;
    case arg_kind::setting_ref:
        out.setting_value = find_setting(text);
        if (!out.setting_value)
            return make_result(false, "unknown variable '%s'", text.c_str());
        return std::nullopt;
    default:
        break;
    }
    report_error("Missed an arg type.\n");
    return make_result(false);
}
