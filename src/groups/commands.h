// The group commands: creating, selecting, cycling, merging and deleting
#pragma once

#include "core/command.h"

// Command handlers.
cmd_result cmd_gdelete(bool interactive, const command_args& args);
cmd_result cmd_gmerge(bool interactive, const command_args& args);
cmd_result cmd_groups(bool interactive, const command_args& args);
cmd_result cmd_gmove(bool interactive, const command_args& args);
cmd_result cmd_gnew(bool interactive, const command_args& args);
cmd_result cmd_gnewbg(bool interactive, const command_args& args);
cmd_result cmd_gnext(bool interactive, const command_args& args);
cmd_result cmd_gprev(bool interactive, const command_args& args);
cmd_result cmd_gselect(bool interactive, const command_args& args);
