// Managing windows in the model: mapping and numbering, showing and hiding,
// fitting into frames, withdrawal and forgetting, and the unmanaged names.
// These change the records and mark what changed; the push step (push/)
// makes X agree.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>

#include "core/state.h"
#include "model/window.h"

// The record's state (NormalState, IconicState, WithdrawnState); WM_STATE
// follows at the push, written once with the state the record ends in. A
// window that is no longer shown is no longer fullscreen.
void set_window_state(managed_window& win, int state);

// A withdrawn record whose client data have been read becomes a numbered,
// iconic one, and is shown when the rudeness flags let new windows take the
// focus.
void map_managed_window(managed_window& win);
// The same for a window an earlier run managed (the kept session): it gets
// the number it had, or the lowest free one when that is taken, and stays
// iconic and unfocused until a frame shows it.
void map_kept_window(managed_window& win, int number);

void choose_window_gravity(managed_window& win);

// Sizes and places the window (none: the current window) in its frame; the
// geometry is sent at the push.
void fit_window_to_frame(managed_window* win);
// The same, sized as a normal window, with a nudge that makes the client redraw.
void force_refit_window(managed_window* win);
// What the push sends: the geometry clamped to what X takes, and the size
// of the nudge before it.
window_geometry sent_geometry(const managed_window& win);
window_geometry nudged_geometry(const managed_window& win);

void conceal_window(managed_window& win);
// Raises the window, keeping the record of the stacking order.
void raise_managed_window(managed_window& win);
void reveal_window(managed_window& win);
// Hides the windows still shown beneath `win` in its frame.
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

// Rule A (transient: keep the size, shrink to the frame) or rule B (normal:
// the maximum size or the frame), both rounded to whole resize increments
// from the current size. The border becomes `border`. A transient window is
// never cut below its minimum size (PMinSize), only to `room`, the usable
// area of its head: a dialog larger than its frame keeps its buttons.
window_geometry size_for_frame(bool transient, const XSizeHints& hints, window_geometry current,
                               const area& frame_box, int border, const area& room);
// Rule C: the position inside the frame by gravity (1..9, X numbering).
window_geometry place_in_frame(window_geometry g, const area& frame_box, int gravity);
// A window larger than its frame (a transient at its minimum size), placed
// by gravity on it, moved along each such axis only as far as it takes to
// lie inside `room`; at its start when it is larger than `room` too.
window_geometry keep_inside_room(window_geometry g, const area& frame_box, const area& room);
