// Focus by the pointer: a press of a button, and under `sloppy` the
// pointer's entry, makes the frame beneath it current as the frame commands do.
#pragma once

#include <X11/Xlib.h>

struct managed_window;

// A press of a button on a managed window (`click` and `sloppy`) or the
// pointer's entry into one (`sloppy`): the frame the window is in becomes
// current, with its screen, and its window gets the focus; hooks run and
// the event stream hears of it as for the keyboard's frame commands. A
// window beneath a transient of its frame leaves the focus to the one the
// frame shows.
void window_pressed(managed_window& win);
void window_entered(managed_window& win);
// The same for the bare root at (x, y) of `root` (root coordinates): an
// empty frame, or room a window leaves free in its frame.
void root_pressed(Window root, int x, int y);
void root_entered(Window root, int x, int y);
