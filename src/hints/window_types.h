// Window types: which windows are tiled, shown as transients, kept as docks or desktops, or left
// alone.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <span>

#include "core/state.h"
#include "core/xprop.h"
#include "model/window.h"

// The kind named by the first type atom the manager knows; normal when none is known.
window_kind kind_of_types(std::span<const Atom> types);

// _NET_WM_WINDOW_TYPE, read with the client's other properties when it maps.
property_request window_type_request();
// Sets the record's kind (a malformed property is no type); a dialog-like
// kind makes it a transient window.
void take_window_type(managed_window& win, const std::optional<property_data>& p);

// A window that stays out of the frames (dock, desktop, or an unmanaged
// kind) is mapped as it is and recorded where needed: true. False for the
// kinds that are managed.
bool keep_out_of_frames(managed_window& win);

// Maps a window the manager does not manage, as the client asks, above the
// manager's windows but below the overlays of other programs.
void show_unmanaged(Window xid, Window root);

// Where a window of this inner size and border goes centred on `head` (root
// coordinates); one larger than the head starts at its top left corner.
struct window_origin {
    int x = 0;
    int y = 0;
    friend bool operator==(const window_origin&, const window_origin&) = default;
};
window_origin centred_origin(const area& head, int width, int height, int border);
