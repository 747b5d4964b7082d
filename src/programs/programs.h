// External programs: the shell prefix, starting commands, the child list,
// reaping and reporting, switching to another manager and the temporary one.
#pragma once

#include "core/command.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/list.h"

struct screen_info;
struct cmd_result;
struct command_arg;
using command_args = std::vector<command_arg>;

// One program started by exec, verbexec or tmpwm, in wm.child_list (newest
// first). The SIGCHLD handler only writes `status` and then `terminated`;
// the record is unlinked and freed by the main loop alone.
struct child_process {
    std::string command;
    pid_t pid = -1;
    volatile int status = 0;
    volatile bool terminated = false;
    list_link link;
};

// "$SHELLRUN " if set, else "$SHELL -c ", else "/bin/sh -c " (an empty value
// counts as unset), read from the environment now.
std::string shell_prefix();
// The prefix from explicit values (null: unset), for callers without an environment.
std::string shell_prefix_from(const char* shellrun, const char* shell);

// The program and its arguments for running `command` under `prefix`: the
// first word of the prefix is the program, its further words are arguments
// and the command line is the last argument, whole.
std::vector<std::string> shell_argv(const std::string& prefix, const std::string& command);

// The prompt of exec and verbexec: the shell prefix as it was when first
// asked for (start-up asks, as it sets up the commands), cut to 4095 bytes.
const std::string& shell_prompt();

// Starts the command through the shell on the current screen and records it.
// The pid, or -1 when no process could be created. Programs, but not another
// manager, get _JAVA_AWT_WM_NONREPARENTING=1 unless it is set already.
pid_t spawn_command(const std::string& command, bool runs_a_manager = false);

// SIGCHLD: reaps every ended child and marks its record. Async-signal-safe.
void reap_children();

// Run by the main loop after SIGCHLD: shows "<prefix>"<command>" finished
// (<status>)" for each terminated record with a non-zero status and frees
// every terminated record.
void report_exited_children();
// The same without the bar: unlinks and frees the terminated records and
// returns the messages, oldest shown last as in the list order.
std::vector<std::string> collect_exited_children(const std::string& prefix);

// Run by the main loop once newwm has named a manager: replaces the process
// with wm.pending_wm; on failure reports it, forgets the name and returns.
void switch_to_pending_wm();

// The commands exec, verbexec, newwm and tmpwm.

// Command handlers.
cmd_result cmd_exec(bool interactive, const command_args& args);
cmd_result cmd_newwm(bool interactive, const command_args& args);
cmd_result cmd_tmpwm(bool interactive, const command_args& args);
cmd_result cmd_verbexec(bool interactive, const command_args& args);
