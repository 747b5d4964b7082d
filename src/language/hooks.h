// Hooks: named lists of command lines run when something happens.
#pragma once

#include "language/interpreter.h"

#include <string>
#include <vector>

hook_list* find_hook(const std::string& name);
void add_to_hook(hook_list& hook, const std::string& line);
void remove_from_hook(hook_list& hook, const std::string& line);
void run_hook(hook_list& hook);
void run_hook(const char* name);

// Command handlers.
cmd_result cmd_addhook(bool interactive, const command_args& args);
cmd_result cmd_listhook(bool interactive, const command_args& args);
cmd_result cmd_remhook(bool interactive, const command_args& args);
