// Event dispatch: every X event the main loop takes goes through here.
#pragma once

#include <X11/Xlib.h>

void dispatch_event(XEvent& event);
