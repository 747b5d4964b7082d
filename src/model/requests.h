// What clients ask of the manager and do to their windows, as the model
// takes it: a window asks to be mapped, moved, sized, raised or iconified;
// it withdraws itself or is destroyed.
#pragma once

#include <X11/Xlib.h>

struct managed_window;

// An iconic window (hidden in no frame) asks to be mapped: shown when the
// rudeness flags let it, else the user is told.
void window_asks_to_map(managed_window& win);

// What a configure request asks: the bits of `value_mask`, the geometry in
// root coordinates, and whether it asks to be raised (Above).
struct configure_request {
    unsigned long value_mask = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border_width = 0;
    bool raise = false;
};
// A managed window asks to be raised, moved or sized: raised or shown as
// the rudeness flags allow, its record takes the asked geometry and, when
// shown, it is fitted to its frame again and the client told so.
void window_asks_to_configure(managed_window& win, const configure_request& r);

// The client asks to iconify the window: its frame shows the most recent
// hidden window instead, or nothing.
void window_asks_to_iconify(managed_window& win);

// The client unmapped the window (a withdrawal: `synthetic` for the
// ICCCM's synthetic UnmapNotify, which counts only for a window the manager
// does not hold mapped, a hidden one).
void window_unmapped_by_client(managed_window& win, bool synthetic);
// The window was destroyed: it leaves its frame and the record goes.
void window_destroyed(managed_window& win);

// The window's colormap changed; the focused window's is installed again.
void window_colormap_changed(managed_window& win, Colormap colormap);
