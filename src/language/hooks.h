// Hooks: lists of command lines run when something happens, and the
// commands that change and show them.
#pragma once

#include <string>
#include <vector>

#include "core/command.h"
#include "core/state.h"

// The hook of this name, or null.
hook_list* find_hook(const std::string& name);
void add_to_hook(hook_list& hook, const std::string& line);
void remove_from_hook(hook_list& hook, const std::string& line);
void run_hook(hook_list& hook);
std::vector<std::string> hook_candidates(const std::string& prefix);

// Command handlers.
cmd_result cmd_addhook(bool interactive, const command_args& args);
cmd_result cmd_listhook(bool interactive, const command_args& args);
cmd_result cmd_remhook(bool interactive, const command_args& args);
