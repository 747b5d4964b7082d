// The `set` command: a setting's value text read by the setting's own
// argument kinds, and the list of every setting.
#include "language/set.h"

#include <string>
#include <vector>

#include "core/globals.h"
#include "language/interpreter.h"
#include "settings/settings.h"

namespace {

// Runs a setting's setter on the value text, read by the setting's own
// list of argument kinds.
cmd_result set_from_text(const setting& s, const std::string& value) {
    std::vector<std::string> words;
    command_args args;
    if (auto early = read_words_as_arguments(value, s.specs, s.arg_count, words, args))
        return *early;
    if (!args.empty() && static_cast<int>(args.size()) < s.arg_count)
        return make_result(false, "not enough arguments.");
    if (words.size() > static_cast<std::size_t>(s.arg_count))
        return make_result(false, "too many arguments.");
    return apply_setting(s, args);
}

} // namespace

cmd_result cmd_set(bool, const command_args& args) {
    if (args.empty()) {
        std::string text;
        for (const setting* s = settings_table_end(); s != settings_table_begin();) {
            --s;
            const cmd_result shown = apply_setting(*s, {});
            if (!text.empty())
                text += '\n';
            text += format_alloc("%s: %s", s->name, shown.text ? shown.text->c_str() : "");
        }
        return make_result(true, "%s", text.c_str());
    }
    const setting* s = args[0].setting_value;
    if (!s)
        return make_result(false);
    const std::string value = args.size() > 1 && args[1].text ? *args[1].text : std::string();
    return set_from_text(*s, value);
}
