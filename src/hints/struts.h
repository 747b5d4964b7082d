// Docks and desktop windows: their struts and places as they say them, and
// their place in the stacking order.
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

// A dock or desktop window came up: it is recorded, stacked, and its
// reservation applied.
void add_kept_window(Window xid, Window root, bool dock);
// Its strut or its geometry changed: read both again and refit.
void refresh_kept_window(Window xid);

// Raises the docks, then the fullscreen windows, in their order, among the
// manager's windows (core/stacking.h).
void restack_kept_windows();
