// Following the monitors at run time: RandR notifications, and the screens
// that heads which stay, go and appear leave behind.
#pragma once

#include <X11/Xlib.h>

// Asks every root for RandR's screen, CRTC and output notifications.
void select_screen_changes();
// A RandR notification: Xlib learns the screen's new size and the heads are
// read again before the next event of another kind (a burst is one re-read).
// False for any other event.
bool note_screen_change(XEvent& event);
// Reads the heads again when a notification asked for it, fits the screens
// to them and runs the screenchange hook when anything changed.
void follow_screen_changes();
