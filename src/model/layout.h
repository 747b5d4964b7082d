// Placing windows into frames: the first frames, assignment, refilling, blanking and restoring.
#pragma once

#include <string>

#include "core/state.h"

struct frame;
struct managed_window;
struct cmd_result;

// Every screen gets one frame filling its frame area (start-up, before adoption).
void init_all_frames();
void init_screen_frames(screen_info& screen);

// Gives the frame exactly the usable area of `screen` (model/reserved.h).
void frame_fill_area(frame& f, const screen_info& screen);

// The window shown in the current frame, or null.
managed_window* focused_window();
// Shows `window` (null: none) in the frame.
void assign_window_to_frame(frame& f, managed_window* window);
// The first frame of the window's screen that shows it, or null.
frame* frame_showing_window(const managed_window& window);
// Fits every mapped window whose host_frame is this frame.
void fit_windows_in_frame(frame& f);
// True when the window's minimum size (if any) fits inside the frame.
bool window_fits_frame(const managed_window& window, const frame& f);
// The frame's window went away: shows the most recent hidden window there.
void refill_frame(frame& f);
// Hides the frame's window and leaves the frame empty.
void empty_frame(frame& f);
// Installs layout text on the screen; failure "frestore: invalid frame format".
cmd_result restore_layout(const std::string& text, screen_info& screen);
