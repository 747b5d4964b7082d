// Frame focus: the current frame, moving between frames and the indicator.
#pragma once

#include <optional>
#include <string>

struct screen_info;
struct frame;
struct command_arg;
struct cmd_result;

// Makes `f` the current frame, and its screen the current screen; focuses
// its window, shows the indicator and runs "switchframe" when it changed.
// Without `indicate` (the pointer put the focus where the user looks) an
// indicator up on the frame before goes instead.
void make_frame_current(frame& f, bool indicate = true);

// The frame after (before) `f` in its screen's list, wrapping; `f` itself
// when it is alone; null for null.
frame* next_frame(frame* f);
frame* prev_frame(frame* f);
// The neighbour containing the coordinate of f's top-left corner, or null.
frame* neighbour_above(frame& f);
frame* neighbour_below(frame& f);
frame* neighbour_left(frame& f);
frame* neighbour_right(frame& f);
// The most recently current frame other than the current one, or null.
frame* last_frame();

// The focus went to the root or to nothing (the window that had it, or an
// overlay that took it, went away): the current window (or the key window
// of an empty frame) is to have it again. Never while a modal command of the
// manager's holds the keyboard, and only a few times in a row, so that a
// client that keeps giving the focus away does not keep the manager busy.
void want_focus_back();
// An override-redirect window of another program was mapped: an overlay
// that may take the focus and give it up again, after which the focus comes
// back once more however often it came back before.
void overlay_mapped();

// Shows a text in the current screen's indicator window, centred on the current frame.
void show_in_frame_indicator(const char* text);
// "Current Frame" on the current frame for frame_indicator_timeout_ms.
void show_current_frame_indicator();

// " c " with the framesels character of the frame, else " n ".
std::string frame_label(int number);
// The frame number a typed character selects, or -1.
int frame_for_key(char c);
