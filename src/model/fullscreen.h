// Fullscreen: a shown window covering its whole head, borderless, above the docks, with the focus.
#pragma once

struct managed_window;
struct screen_info;

// Only a window shown in a frame goes fullscreen; it gets the focus.
void enter_fullscreen(managed_window& win);
// Back into its frame with its border.
void leave_fullscreen(managed_window& win);
// The window stops being shown: it leaves fullscreen without being fitted.
void drop_fullscreen(managed_window& win);

// The focus goes to `keep` on `head` (null: to an empty frame there): a
// window fullscreen on that head would cover it, and goes back into its
// frame first, as when it asks to leave. Other heads keep theirs.
void yield_fullscreen(const screen_info& head, const managed_window* keep);

// The fullscreen part of a _NET_WM_STATE request: remove (0), add (1) or
// toggle (2); any other action, or a window not shown, changes nothing.
void request_fullscreen(managed_window& win, long action);
