// The message bar: one text at a time per screen, placed by gravity, with a highlighted run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/globals.h"
#include "core/state.h"
#include "core/xhelpers.h"

// ---------------------------------------------------------------------------
// Showing and hiding. Every text goes to the bar of the current screen.

// A text without highlight.
void show_message(const char* text);
// A text whose characters mark_start up to mark_end are drawn in inverse video.
void show_marked_text(const char* text, int mark_start, int mark_end);
// Draws a text that is shown already once more (the window list after a
// change, the last message): the same as show_marked_text, but it is no news
// for the event stream.
void redraw_marked_text(const char* text, int mark_start, int mark_end);
// printf-style; outside text must travel as an argument of "%s", never as the format.
void show_marked_format(int mark_start, int mark_end, const char* format, ...) PW_PRINTF(3, 4);

// Hides the bar; false when it was not shown.
bool close_bar(screen_info& screen);
// Shows the last text again with its highlight; nothing before the first text.
void repeat_last_message();
// An alarm in `msgwait` seconds (none when it is 0 or less; msgwait_override_ms
// instead, when a test set it); clears alarm_pending.
void rearm_alarm();
// Frees the stored last message (at exit).
void drop_last_message();

// A page of text on the help window, which covers the current screen and holds
// the keyboard while it is up: open_help_page maps it and grabs the keyboard;
// once the caller has drawn the page, close_help_page_on_key waits for a key,
// hides the page and brings back what the bar showed. Without the keyboard no
// key could take the page down: open_help_page then shows nothing and gives
// nothing.
struct help_page {
    screen_info& screen;
    input_grab keyboard;
};
std::optional<help_page> open_help_page();
void close_help_page_on_key(help_page& page);

// Pixel height of one text line of the manager's font: the maximum ascent plus
// the maximum descent of its per-character bounds.
int line_height();

// The commands `echo` and `lastmsg`.

// ---------------------------------------------------------------------------
// Geometry of the bar, without a server: placement and the highlight box.

struct bar_origin {
    int x = 0;
    int y = 0;
};

// Where the outer corner of a bar of inner size width × height with a border
// of `border` goes on `screen` (root coordinates) for an X gravity 1..9.
// Other gravities are placed as northwest.
bar_origin bar_position(int gravity, const area& screen, int width, int height, int border);
// What the docks leave free of a head (root coordinates) by what they
// reserve at its edges (relative to the head); an axis they would fill
// keeps all of its room. The bar, the prompt and the frame indicator stay
// inside it; the `padding` is the frames' alone.
area dock_free_area(const area& head, const edge_sizes& reserved);
area dock_free_area(const screen_info& screen);
// Where the frame indicator of inner size width × height goes: centred on
// the frame (root coordinates), moved as little as it takes to lie inside
// `free` with its border, and against free's top left corner when larger.
bar_origin indicator_position(const area& free, const area& frame_box, int width, int height,
                              int border);
// bar_position on the screen's dock-free area, by `bargravity` and `barborder`.
int bar_left_position(const screen_info& screen, int width);
int bar_top_position(const screen_info& screen, int height);

// The pixel width of `count` characters of the font.
using text_measure = std::function<int(const char* chars, int count)>;

// What is needed to lay a text out: the font's widths and line height and
// the two paddings.
struct bar_metrics {
    text_measure measure;
    int line_height = 1;
    int pad_x = 0;
    int pad_y = 0;
};

struct bar_box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const bar_box&, const bar_box&) = default;
};

// What of a bar text a screen can show: at most `lines` lines, each cut to
// its first `characters` characters, with the marks (byte offsets, clamped)
// moved to the same places in it.
struct shown_text {
    std::string text;
    int mark_start = 0;
    int mark_end = 0;
};
shown_text visible_bar_text(std::string_view text, int mark_start, int mark_end, long lines,
                            long characters);
// 1 plus the newlines among the first k characters (1 when k is below 1).
int line_count_up_to(const char* text, int k);
// The widest line's pixel width.
int max_line_width(const char* text, const bar_metrics& m);
// The inner size of the bar for `text`, at least 1 by 1 pixel.
bar_box bar_inner_size(const char* text, const bar_metrics& m);
// Negative marks become 0, marks past the end the length; a reversed pair is swapped.
void clamp_marks(int length, int& mark_start, int& mark_end);
// Whether clamped marks ask for a highlight at all.
bool marks_highlight(int mark_start, int mark_end);
// The box drawn in inverse video for the clamped marks s and e.
bar_box mark_box(const char* text, int s, int e, const bar_metrics& m);

// Command handlers.
cmd_result cmd_echo(bool interactive, const command_args& args);
cmd_result cmd_lastmsg(bool interactive, const command_args& args);
