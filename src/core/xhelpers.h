// The few X helpers every subsystem needs: waiting for the server, and the input focus.
#pragma once

#include <X11/Xlib.h>

// XSync, unless every request sent so far has been answered already (a
// round trip then only costs time).
void sync_with_server();

void set_window_focus(Window window);

// Where an X gravity (NorthWestGravity 1 ... SouthEastGravity 9) puts a thing
// along one axis: at the start (0), the middle (1) or the end (2); -1 for
// any other value (ForgetGravity, StaticGravity, nonsense).
inline int gravity_column(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) % 3 : -1;
}
inline int gravity_row(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) / 3 : -1;
}
