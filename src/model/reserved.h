// Reserved space: the room docks keep at a head's edges, the usable area
// every frame is fitted into, and the frames re-laid when either changes.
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

// The record of a dock or desktop window, or null.
kept_window* find_kept_window(Window xid);
// It went away (unmapped or destroyed): its space is given back. Nothing
// when it was no dock or desktop window.
void drop_kept_window(Window xid);
// Recomputes every screen's reservation from the docks; the frames of a
// screen whose margins change are re-laid (edges on the old margin move to
// the new one) and their windows fitted again.
void update_reserved_space();

// ---------------------------------------------------------------------------
// Re-laying frames for new paddings, without a server.

struct paddings {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a frame (screen-relative `box`) goes when the paddings of a screen of
// this size change from `old_pad` to `new_pad`: an edge that lay on the old
// padding edge moves to the new one, every other edge stays. Computed wide so
// that no sum of outside numbers can overflow.
struct wide_box {
    long long x, y, width, height;
    friend bool operator==(const wide_box&, const wide_box&) = default;
};
wide_box repadded_frame(const area& box, int screen_width, int screen_height,
                        const paddings& old_pad, const paddings& new_pad);
