// Managing windows: adoption, client properties, WM_STATE, fitting into frames,
// hiding and showing, withdrawal and forgetting, and the unmanaged names.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

#include "core/state.h"

struct managed_window;

// Selected on every client with a record. The manager's own unmaps drop
// StructureNotifyMask for a moment so that they report nothing back.
constexpr long client_event_mask =
    StructureNotifyMask | FocusChangeMask | PropertyChangeMask | ColormapChangeMask;

// The children of `screen`'s root, bottom to top; nothing when the query fails.
std::optional<std::vector<Window>> root_children(const screen_info& screen);

// Takes over the windows already on the screen at start-up.
void adopt_existing_windows(screen_info& screen);

void refresh_client_info(managed_window& win);
void refresh_client_names(managed_window& win);
void refresh_size_hints(managed_window& win);
void choose_window_gravity(managed_window& win);
// WM_TRANSIENT_FOR into `transient` and `transient_owner`.
void read_transient_hint(managed_window& win);

// Whether the window's WM_NAME is one of the unmanaged names.
bool name_is_unmanaged(Window xid);

// The first value of the client's WM_STATE, WithdrawnState when unreadable.
int read_wm_state(const managed_window& win);
// Sets the record's state and writes WM_STATE (state, no icon window).
void write_wm_state(managed_window& win, int state);

// A withdrawn record becomes a numbered, iconic one, and is shown when the
// rudeness flags let new windows take the focus. A window whose type keeps
// it out of the frames (a dock, say) is mapped as it is and stays withdrawn:
// false.
bool map_managed_window(managed_window& win);

// Sizes and places the window (none: the current window) in its frame.
// Neither form waits for the server: the main loop synchronises once after
// each event, and X errors on a window that has gone are ignored anyway.
void fit_window_to_frame(managed_window* win);
void fit_window_to_frame_unsynced(managed_window& win);
// The same, sized as a normal window, with a nudge that makes the client redraw.
void force_refit_window(managed_window* win);

void conceal_window(managed_window& win);
// Raises the window, keeping the manager's record of the stacking order.
void raise_managed_window(managed_window& win);
void reveal_window(managed_window& win);
// Hides the windows still mapped beneath `win` in its frame.
void conceal_covered_windows(managed_window& win);

// The client unmapped the window: its number goes back, its record to unmapped_windows.
void return_to_withdrawn(managed_window& win);
// The client destroyed the window: the record goes away.
void forget_window(managed_window& win);

void add_unmanaged_name(const std::string& name);
void clear_unmanaged_names();
// The names, one a line, without a final newline; none when there are none.
std::optional<std::string> list_unmanaged_names();

// ---------------------------------------------------------------------------
// The fitting rules, as pure functions of the hints, the frame and the settings.

struct window_geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
};

// Rule A (transient: keep the size, shrink to the frame) or rule B (normal:
// the maximum size or the frame), both rounded to whole resize increments
// from the current size. The border becomes `border`.
window_geometry size_for_frame(bool transient, const XSizeHints& hints, window_geometry current,
                               const area& frame_box, int border);
// Rule C: the position inside the frame by gravity (1..9, X numbering).
window_geometry place_in_frame(window_geometry g, const area& frame_box, int gravity);
