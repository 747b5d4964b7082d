// Reserved space: docks and desktop windows, the room docks keep at a head's
// edges, and the usable area every frame is fitted into.
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

// The screen less, on each side, the larger of the `padding` margin and what
// the docks reserve there; screen-relative, like the frames. Every frame is
// fitted into this.
area usable_area(const screen_info& screen);
// The four margins behind usable_area for a given padding: per side the
// larger of the padding and the reservation where a dock reserves room,
// else the padding; an axis the reservations would fill completely keeps
// the padding alone.
edge_sizes effective_margins(const screen_info& screen, const edge_sizes& padding);
edge_sizes padding_setting();

// What one dock reserves on one head (both in root coordinates, `root_size`
// the size of the whole root): only on a head the dock window touches, and
// per side only where the strut's rectangle reaches into the head. `strut`
// holds the twelve values of _NET_WM_STRUT_PARTIAL (the start/end pairs
// spanning the root for a plain _NET_WM_STRUT).
edge_sizes dock_reservation(const area& head, const area& root_size, const area& dock_box,
                            const long (&strut)[12]);

// A dock or desktop window came up: it is recorded, stacked, and its
// reservation applied.
void add_kept_window(Window xid, Window root, bool dock);
// The record of a dock or desktop window, or null.
kept_window* find_kept_window(Window xid);
// It went away (unmapped or destroyed): its space is given back. False when
// it was no dock or desktop window.
bool drop_kept_window(Window xid);
// Its strut or its geometry changed: read both again and refit.
void refresh_kept_window(Window xid);

// Recomputes every screen's reservation from the docks; the frames of a
// screen whose margins change are re-laid (edges on the old margin move to
// the new one) and their windows fitted again.
void update_reserved_space();

// Stacking: a tiled window goes above the other tiled windows but below the
// docks and fullscreen windows of its root; a fullscreen window above all.
void raise_tiled_window(const managed_window& win);
// Raises the docks, then the fullscreen windows, in their order.
void restack_kept_windows();
