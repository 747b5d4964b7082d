// The hook table, running hooks, and the commands addhook, remhook and listhook.
#include "language/hooks.h"

#include <algorithm>

#include "core/state.h"
#include "language/interpreter.h"

static_assert(all_names_differ(hook_names, [](const char* name) { return name; }),
              "two hooks share a name");

hook_list* find_hook(const std::string& name) {
    for (hook_list& h : wm.hooks)
        if (name == h.name)
            return &h;
    return nullptr;
}

void add_to_hook(hook_list& hook, const std::string& line) {
    if (std::find(hook.lines.begin(), hook.lines.end(), line) == hook.lines.end())
        hook.lines.push_back(line);
}

void remove_from_hook(hook_list& hook, const std::string& line) {
    std::erase(hook.lines, line);
}

void run_hook(hook_list& hook) {
    // A hook command that causes its own hook's event would otherwise run the
    // hook again from inside itself, without end.
    if (hook.running)
        return;
    hook.running = true;
    // Commands may change the hook while it runs; walk a copy.
    const std::vector<std::string> lines = hook.lines;
    for (const std::string& line : lines)
        run_command_line(true, line.c_str());
    hook.running = false;
}

void run_hook(hook which) {
    const auto i = static_cast<std::size_t>(which);
    if (i < wm.hooks.size())
        run_hook(wm.hooks[i]);
}

std::vector<std::string> hook_candidates(const std::string&) {
    std::vector<std::string> names;
    for (const hook_list& h : wm.hooks)
        names.emplace_back(h.name);
    return names;
}

cmd_result cmd_addhook(bool, const command_args& args) {
    add_to_hook(*args[0].hook, *args[1].text);
    return make_result(true);
}

cmd_result cmd_remhook(bool, const command_args& args) {
    remove_from_hook(*args[0].hook, *args[1].text);
    return make_result(true);
}

cmd_result cmd_listhook(bool, const command_args& args) {
    const hook_list* hook = args[0].hook;
    if (hook->lines.empty())
        return make_result(false, " Nothing defined for %s ", hook->name);
    std::string text;
    for (std::size_t i = 0; i < hook->lines.size(); ++i) {
        if (i)
            text += '\n';
        text += hook->lines[i];
    }
    return make_result(true, "%s", text.c_str());
}
