// Focus by the pointer in X: the buttons grabbed on every managed window but
// the focused one, the pointer's events on the roots, the frozen press let
// go, and the crossings that the manager's own requests cause.
#pragma once

#include <X11/Xlib.h>

#include <optional>

struct managed_window;

// Grabs the window's buttons or lets them go, as the mousefocus setting and
// the input focus the model wants (`focused`, an X id) would have them.
void push_button_grab(managed_window& win, Window focused);
// Once the input focus is given: the grabs of the window that lost it and
// of the one that has it (of every window after a change of the setting),
// the roots' pointer events, and the press that waits for the focus.
void push_pointer_focus();
// The last thing a push does under `sloppy`: ends the span of requests
// that may have moved the pointer or what lies under it
// (note_pointer_may_cross, core/state.h).
void note_own_requests();
// Whether a crossing or motion event of this serial came from the manager's
// own requests (its warps, the windows it mapped, moved or raised).
bool caused_by_manager(unsigned long serial);
// The root's motion is selected with the hint (one event, then none until
// asked): asks where the pointer is now, which also asks for the next
// motion. The place, when the pointer is over the bare root; none when it
// is over a window (whose crossing tells) or the root is no longer its.
struct root_place {
    int x = 0;
    int y = 0;
};
std::optional<root_place> ask_next_motion(Window root);
// Before another manager runs (tmpwm): every grab let go and the roots
// known to be back to the manager's own mask; the next push makes all again.
void release_pointer_focus();
// Whether an X error of this serial answers a root selection of the push,
// which another client that takes the presses there refuses.
bool refused_root_selection(unsigned long serial);
