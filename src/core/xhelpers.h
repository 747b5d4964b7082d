// The few X helpers every subsystem needs: waiting for the server, and the input focus.
#pragma once

#include <X11/Xlib.h>

// XSync, unless every request sent so far has been answered already (a
// round trip then only costs time).
void sync_with_server();

void set_window_focus(Window window);
