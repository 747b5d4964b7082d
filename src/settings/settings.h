// The settings: their table, the `set` command and every setter with its effect on screen.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/state.h"

// A special setter takes the arguments `set` read for it. With none it reports
// the current value as text; otherwise it checks, stores and applies the value.
using setting_setter = cmd_result (*)(const command_args& args);

constexpr int max_setting_args = 4;

// One row of the settings table. A number, a gravity or a text names its
// field in `settings` and is shown, checked and stored by one setter: a
// number must lie within [min, max] ("def<name>: invalid argument" if not),
// and `after_change` redoes what the new value changes on screen. A setting
// whose behaviour differs has a `setter` of its own instead.
struct setting {
    const char* name = nullptr;
    int settings::*number = nullptr; // a number, or a gravity by the kind of specs[0]
    std::string settings::*text = nullptr;
    int min = INT_MIN;
    int max = INT_MAX;
    void (*after_change)() = nullptr;
    setting_setter setter = nullptr;
    int arg_count = 1;
    arg_spec specs[max_setting_args] = {{arg_kind::number, ""}};
    // Its place among the `def<name>` aliases that stand for "set <name>"
    // (1 first); 0: the setting has none.
    int alias_place = 0;
};

// The table in registration order. The settings list runs the other way,
// from its last row to its first (`framesels` first, `resizeunit` last), as
// each registration puts the new setting in front.
const setting* settings_table_begin();
const setting* settings_table_end();

// The setting of exactly this name, or null.
const setting* find_setting(const std::string& name);

// Shows the setting with no arguments (the text of the result); otherwise
// checks, stores and applies the arguments read for it.
cmd_result apply_setting(const setting& s, const command_args& args);
// Every setting name in settings-list order.
std::vector<std::string> setting_candidates(const std::string& prefix);

// "nw", "n", ... "se" for gravities 1..9, "Unknown" for anything else.
const char* setting_gravity_name(int gravity);
