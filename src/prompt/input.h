// The one-line editor of every prompt: its key table, editing actions,
// candidate completion, and the input window that shows it.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bar/bar.h"
#include "core/command.h"

struct screen_info;

// A completion source: the candidates offered for a prompt.
using completion_source = std::vector<std::string> (*)(const std::string& prefix);
std::vector<std::string> no_candidates(const std::string& prefix);

// What one editing action did, in this order.
enum class edit_result { inserted, deleted, moved, completed, aborted, done, nothing };

// The candidates of one prompt. `fresh` is set when the record is made and
// after every edit that is not a completion: the next completion then asks
// the source again for the text before the cursor.
struct completion_set {
    std::optional<std::string> partial;
    std::vector<std::string> candidates;
    int current = -1; // index into candidates, -1 for none
    completion_source source = no_candidates;
    bool fresh = true;
};

// Where the editor keeps killed text and finds the text to yank. The prompt
// uses the primary selection; tests give their own.
struct selection_access {
    void (*store)(const char* chars, std::size_t n);
    std::optional<std::string> (*fetch)();
};
// The primary selection (core/selection.h).
extern const selection_access primary_selection_access;

// The state of one prompt.
struct prompt_line {
    std::string text;
    std::string prompt;
    std::size_t cursor = 0;
    std::size_t capacity = 0; // grows by the inserted length plus 100 at a time
    completion_set completions;
    const selection_access* selection = &primary_selection_access;
};

// A prompt showing `prompt`, holding `initial` with the cursor after it.
prompt_line make_prompt_line(const std::string& prompt, const std::string& initial,
                             completion_source source,
                             const selection_access* selection = &primary_selection_access);

// The editing actions.
edit_result abort_input(prompt_line& line);
edit_result forward_character(prompt_line& line);
edit_result backward_character(prompt_line& line);
edit_result forward_word(prompt_line& line);
edit_result backward_word(prompt_line& line);
edit_result beginning_of_line(prompt_line& line);
edit_result end_of_line(prompt_line& line);
edit_result delete_character(prompt_line& line);
edit_result backward_delete_character(prompt_line& line);
edit_result kill_word(prompt_line& line);
edit_result backward_kill_word(prompt_line& line);
edit_result kill_line(prompt_line& line);
edit_result backward_kill_line(prompt_line& line);
edit_result yank(prompt_line& line);
edit_result history_back(prompt_line& line);
edit_result history_forward(prompt_line& line);
edit_result submit_input(prompt_line& line);
edit_result complete_forward(prompt_line& line);
edit_result complete_backward(prompt_line& line);
// Inserts the characters at the cursor and moves the cursor after them.
edit_result insert_text(prompt_line& line, const std::string& text);

// One key for the editor: the action of its key table entry, else (without
// modifiers) the key's text is inserted, else nothing. Modifiers in the
// program's encoding. Needs no server.
edit_result edit_line(prompt_line& line, KeySym keysym, unsigned int modifiers,
                      const std::string& text);

enum class completion_direction { forward, backward };

// The next candidate for `prefix` in the direction, or none. A fresh set asks
// its source first; matching is a case-insensitive prefix test against the
// partial text.
std::optional<std::string> complete_candidate(completion_set& completions,
                                              const std::string& prefix,
                                              completion_direction direction);

// Geometry of the input window, without a server.
struct input_layout {
    int width = 1;
    int height = 1;
    int prompt_x = 0; // the prompt's left edge; the text follows at text_x
    int text_x = 0;
    int baseline = 0;
    bar_box cursor; // the block cursor, inside the window
};
// `max_char_width`/`ascent`/`descent`: the font's maximum bounds; `m`
// measures texts and carries the bar paddings.
input_layout layout_input_window(const prompt_line& line, const bar_metrics& m, int max_char_width,
                                 int ascent, int descent, int inputwidth);

// Drawing on the screen's input window.
void draw_input_window(screen_info& screen, const prompt_line& line);
void flash_input_window(screen_info& screen);

// Shows the prompt in the current screen's input window and lets the user edit
// a line that starts as `initial`. The finished text, or none when the user
// aborts.
std::optional<std::string> read_input_line(const std::string& prompt, const std::string& initial,
                                           completion_source source);

// Asks the user for a missing argument, with the prompt its description
// gives. Gives the typed text, or a result that ends the command (success
// without text when the user gave up).
std::optional<cmd_result> prompt_for_argument(const arg_spec& spec, completion_source source,
                                              std::string& text);

// `prompt` with its optional argument split into prompt and initial text:
// up to and including the first ':' is the prompt, the rest the initial text.
struct prompt_parts {
    std::string prompt;
    std::string initial;
};
prompt_parts split_prompt_argument(const std::optional<std::string>& argument);

// The commands `colon` and `prompt`.

// Command handlers.
cmd_result cmd_colon(bool interactive, const command_args& args);
cmd_result cmd_prompt(bool interactive, const command_args& args);
