// General commands: version, time, quit, restart, rudeness, msgwait and redisplay.
#pragma once

#include "language/interpreter.h"

// Command handlers.
cmd_result cmd_rudeness(bool interactive, const command_args& args);
cmd_result cmd_quit(bool interactive, const command_args& args);
cmd_result cmd_restart(bool interactive, const command_args& args);
cmd_result cmd_time(bool interactive, const command_args& args);
cmd_result cmd_version(bool interactive, const command_args& args);
cmd_result cmd_msgwait(bool interactive, const command_args& args);
cmd_result cmd_redisplay(bool interactive, const command_args& args);
