// Following the monitors at run time: RandR notifications, and the screens
// that heads which stay, go and appear leave behind.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "core/state.h"

// Asks every root for RandR's screen, CRTC and output notifications.
void select_screen_changes();
// A RandR notification: Xlib learns the screen's new size and the heads are
// read again before the next event of another kind (a burst is one re-read).
// False for any other event.
bool note_screen_change(XEvent& event);
// Reads the heads again when a notification asked for it, fits the screens
// to them and runs the screenchange hook when anything changed.
void follow_screen_changes();

// The name a head's layout is kept under once the head goes: the monitor's,
// else its place ("@WxH+X+Y").
std::string layout_key(const head_info& head);
// Keeps the layout for when its head comes back, in place of one kept under
// the same name; the oldest goes when too many are kept.
void keep_head_layout(kept_layout layout);
