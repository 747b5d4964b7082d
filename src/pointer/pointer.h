// Pointer commands: banish, ratwarp, ratrelwarp, ratclick, rathold, and the warp flag.
#pragma once

#include "core/command.h"

// Command handlers.
cmd_result cmd_banish(bool interactive, const command_args& args);
cmd_result cmd_ratwarp(bool interactive, const command_args& args);
cmd_result cmd_ratrelwarp(bool interactive, const command_args& args);
cmd_result cmd_ratclick(bool interactive, const command_args& args);
cmd_result cmd_rathold(bool interactive, const command_args& args);
cmd_result cmd_startup_message(bool interactive, const command_args& args);
cmd_result cmd_warp(bool interactive, const command_args& args);
