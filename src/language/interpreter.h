// The command language: the command table and the interpreter.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/globals.h"
#include "core/run.h"
#include "core/state.h"

constexpr int max_command_args = 3;

// One row of the command table. `min_interactive` and `min_otherwise` are the
// arguments that must be there (typed or prompted for) before the handler runs.
struct command_entry {
    const char* name = nullptr;
    command_handler handler = nullptr;
    int arg_count = 0;
    int min_interactive = 0;
    int min_otherwise = 0;
    arg_spec specs[max_command_args] = {};
};

// The table in registration order; lookups and listings run from its last row
// to its first, as each registration puts the new command in front.
const command_entry* command_table_begin();
const command_entry* command_table_end();
const command_entry* find_command(const std::string& name);

// Cuts argument text into words. `free_text_index` < 0 when there is no free text.
std::optional<cmd_result> split_arguments(const std::string& text, std::vector<std::string>& words,
                                          int free_text_index);

// Aliases, held in wm.aliases in table order.
void define_alias(const std::string& name, const std::string& command);
int find_alias(const std::string& name);
void release_aliases();
// The aliases every run starts with: unbind, bind, split and one def<name>
// for each setting that has one (the table says where it goes).
void define_default_aliases();

// Cuts `text` into words by the argument kinds specs[0 .. count) (from the
// first free-text kind on, the rest of the text is one word) and reads the
// first `count` words, as far as there are any, into `args`. A result ends
// the command early: a parse error, or an argument that was refused.
std::optional<cmd_result> read_words_as_arguments(const std::string& text, const arg_spec* specs,
                                                  int count, std::vector<std::string>& words,
                                                  command_args& args);

// The prompt that asks for the argument: its own, or for a shell command
// without one the shell prefix.
const char* argument_prompt(const arg_spec& spec);
// Reads one argument from a word, or by prompting when the word is missing.
// A result ends the command early; otherwise `out` holds the argument.
std::optional<cmd_result> read_argument(const arg_spec& spec, const std::string* word,
                                        command_arg& out);

// Candidates of the prompts for a command name and a group.
std::vector<std::string> command_candidates(const std::string& prefix);
std::vector<std::string> group_candidates(const std::string& prefix);

// Opens a file of command lines for reading: only a regular file, and
// without waiting in open() for a writer (a FIFO) or a device. Null with
// the reason in `error` (and errno) otherwise.
std::FILE* open_command_file(const std::string& name, std::string& error);

// A line of a command file longer than this is not run (the rest of it up to
// the next newline is skipped): no command needs one, and a file without
// newlines must not grow one line without end.
constexpr std::size_t most_command_file_line = 1 << 20;

// Runs every line of an open file as a non-interactive command line.
void run_command_file(std::FILE* file);

// Command handlers.
cmd_result cmd_abort(bool interactive, const command_args& args);
cmd_result cmd_alias(bool interactive, const command_args& args);
cmd_result cmd_source(bool interactive, const command_args& args);
cmd_result cmd_unalias(bool interactive, const command_args& args);
