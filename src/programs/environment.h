// The process's working directory and environment: chdir, getenv, setenv, unsetenv.
#pragma once

#include "core/command.h"

// Command handlers.
cmd_result cmd_chdir(bool interactive, const command_args& args);
cmd_result cmd_getenv(bool interactive, const command_args& args);
cmd_result cmd_setenv(bool interactive, const command_args& args);
cmd_result cmd_unsetenv(bool interactive, const command_args& args);
