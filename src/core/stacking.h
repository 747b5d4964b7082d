// The stacking order of the windows the manager manages or owns, and the one
// way they are raised: just above the highest of them on their root, so that
// a window of another program already above them all (a screen saver, a
// locker, a menu, a notification) stays on top until it goes.
//
// The manager never asks the server for the order: every window whose
// stacking it decides (its clients, whose requests it answers, and its own)
// moves only when the manager moves it, so the order among them is known
// from the manager's own requests (wm_state::own_stacking). A window that is
// new, or that the manager has not placed since it took it on, is not among
// them: it may lie anywhere, above an overlay too, and is never the window
// another goes above.
#pragma once

#include <X11/Xlib.h>

// `xid` goes just above the highest window of `root` the manager manages or
// owns other than itself. With `counts` it is one of them from then on;
// without, later raises stay below it, as they stay below an overlay (a
// window shown unmanaged: a notification, a splash screen). Nothing is sent
// when it is the highest already.
void raise_among_own(Window root, Window xid, bool counts = true);
// `xid` goes just below `sibling`, a window that counts (a dock below which
// the tiled windows stay); above the others when `sibling` does not count.
void stack_below_own(Window root, Window xid, Window sibling);
// `xid` goes below every window of its root (a desktop window).
void lower_below_all(Window root, Window xid);
// `xid` no longer counts: it was withdrawn, went away, or was destroyed. No request.
void stack_forget(Window xid);
// Start-up, and after another manager had the display: the manager's own
// windows of `root` go just above `level` (the highest viewable window
// there that another program does not stack itself; None: they stay where
// they are), and only they count until the manager places others.
void settle_own_windows(Window root, Window level);
