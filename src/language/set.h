// The `set` command.
#pragma once

#include "core/command.h"

// Command handlers.
cmd_result cmd_set(bool interactive, const command_args& args);
