// The command table: every command's name, handler and arguments, in registration order.
#include "commands/actions.h"

#include <iterator>

cmd_result cmd_abort(bool, const command_args&);
cmd_result cmd_addhook(bool, const command_args&);
cmd_result cmd_alias(bool, const command_args&);
cmd_result cmd_listhook(bool, const command_args&);
cmd_result cmd_nextscreen(bool, const command_args&);
cmd_result cmd_prevscreen(bool, const command_args&);
cmd_result cmd_quit(bool, const command_args&);
cmd_result cmd_remhook(bool, const command_args&);
cmd_result cmd_restart(bool, const command_args&);
cmd_result cmd_source(bool, const command_args&);
cmd_result cmd_sselect(bool, const command_args&);
cmd_result cmd_time(bool, const command_args&);
cmd_result cmd_unalias(bool, const command_args&);
cmd_result cmd_version(bool, const command_args&);
cmd_result cmd_sdump(bool, const command_args&);

namespace {

using k = arg_kind;

constexpr command_entry command_table[] = {
    {"abort", cmd_abort, 0, 0, 0, {}},
    {"addhook", cmd_addhook, 2, 2, 2, {{k::hook_ref, "Hook: "}, {k::rest_of_line, "Command: "}}},
    {"alias", cmd_alias, 2, 2, 2, {{k::word, "Alias: "}, {k::rest_of_line, "Command: "}}},
    {"listhook", cmd_listhook, 1, 1, 1, {{k::hook_ref, "Hook: "}}},
    {"nextscreen", cmd_nextscreen, 0, 0, 0, {}},
    {"prevscreen", cmd_prevscreen, 0, 0, 0, {}},
    {"quit", cmd_quit, 0, 0, 0, {}},
    {"remhook", cmd_remhook, 2, 2, 2, {{k::hook_ref, "Hook: "}, {k::rest_of_line, "Command: "}}},
    {"restart", cmd_restart, 0, 0, 0, {}},
    {"source", cmd_source, 1, 1, 1, {{k::rest_of_line, "File: "}}},
    {"sselect", cmd_sselect, 1, 1, 1, {{k::number, "Screen: "}}},
    {"time", cmd_time, 0, 0, 0, {}},
    {"unalias", cmd_unalias, 1, 1, 1, {{k::word, "Alias: "}}},
    {"version", cmd_version, 0, 0, 0, {}},
    {"sdump", cmd_sdump, 0, 0, 0, {}},
};

} // namespace

const command_entry* command_table_begin() { return std::begin(command_table); }
const command_entry* command_table_end() { return std::end(command_table); }
