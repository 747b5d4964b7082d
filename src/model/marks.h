// Marks for the push step: the model changes its records and marks here
// what X, the bar and the indicator must be brought in line with; push/
// does it once the event or the command is handled.
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

struct managed_window;

// The window's mapping, geometry or WM_STATE may differ from what X was told.
void mark_window(managed_window& win);
// The window goes on top of the tiled windows (below the docks), as it does
// in wm.stacking_order.
void mark_raised(managed_window& win);
// The input focus goes to `target`: a managed window or a key window.
void want_focus(Window target);
// The window list on the screen's bar, if it shows one, is drawn again.
void mark_window_list(screen_info& screen);
// What the screen's bar shows (the last message or the window list) is
// drawn again.
void mark_bar(screen_info& screen);
// The frame indicator shows `text` on the current frame of the current
// screen; clear_indicator takes it away.
void show_indicator(const char* text);
void clear_indicator();
