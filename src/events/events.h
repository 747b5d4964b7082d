// Event dispatch: every X event the main loop takes goes through here.
#pragma once

#include <X11/Xlib.h>

// True when the handler may have changed what the desktop hints show.
bool dispatch_event(XEvent& event);
