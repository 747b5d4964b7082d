// Event dispatch: every X event the main loop takes goes through here.
#pragma once

#include <X11/Xlib.h>

// Hands the event to its handler, then pushes what it changed.
void handle_event(XEvent& event);
