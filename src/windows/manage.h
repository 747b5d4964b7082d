// Taking clients on: the windows already there at start-up, what a client
// says of itself (names, hints, types, states), read in one round trip when
// it maps, and WM_STATE as another manager left it.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "core/state.h"
#include "core/xprop.h"

struct managed_window;

// The children of `screen`'s root, bottom to top; nothing when the query fails.
std::optional<std::vector<Window>> root_children(const screen_info& screen);

// A child of a root with its attributes.
struct child_window {
    Window xid = None;
    XWindowAttributes attr{};
};
// The children of `screen`'s root, bottom to top, with their attributes
// (those gone meanwhile left out). The manager's own windows are put just
// above the highest viewable one that it stacks itself (that is not
// override-redirect): what it raises from then on stays below the overlays
// other programs have above them (core/stacking.h).
std::vector<child_window> take_stock_of_root(const screen_info& screen);

// Takes over the windows already on the screen at start-up.
void adopt_existing_windows(screen_info& screen);

// A new withdrawn record for the window, whose events the manager now follows.
managed_window* take_window(screen_info& screen, Window xid);
// The client maps the window: its data are read afresh, and it is managed
// (numbered and shown as the rudeness flags say), unless its type keeps it
// out of the frames (a dock, say), when it is mapped as it is and stays
// withdrawn: false.
bool manage_window(managed_window& win);

void refresh_client_info(managed_window& win);
void refresh_client_names(managed_window& win);
void refresh_size_hints(managed_window& win);
// WM_TRANSIENT_FOR into `transient` and `transient_owner`.
void read_transient_hint(managed_window& win);

// Whether the window's WM_NAME is one of the unmanaged names.
bool name_is_unmanaged(Window xid);

// The first value of the client's WM_STATE, WithdrawnState when unreadable.
int read_wm_state(const managed_window& win);
// The same from a WM_STATE property read already (or none).
int wm_state_of(const std::optional<property_data>& p);
