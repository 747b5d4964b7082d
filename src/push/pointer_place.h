// The pointer's place a window keeps for `warp`: asked when the window
// loses the focus, taken when it gets it back.
#pragma once

#include <X11/Xlib.h>

struct managed_window;

// Asks where the pointer is, relative to `window`, for `win` to keep; nothing
// waits for the answer. Without `any_screen` the old place stays when the
// pointer is on another screen.
void ask_pointer_position(managed_window& win, Window window, bool any_screen);
// The same relative to the window itself.
void save_pointer_position(managed_window& win);
// Takes the answer of the last pointer query into the record, waiting for it
// if it has not come yet.
void settle_pointer_position(managed_window& win);
// Takes every answer that has come (the push step), without waiting.
void take_pointer_answers();
