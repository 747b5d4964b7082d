// Border colours that show which window has the focus (the focuscolor and unfocuscolor settings).
#pragma once

struct managed_window;

// The focus moved to `focused` (null: to no managed window).
void show_focus_border(const managed_window* focused);
// A newly managed window takes the colour of the windows without the focus.
void paint_new_window_border(const managed_window& win);
// After a colour setting changed: every managed window at once.
void paint_every_border();
