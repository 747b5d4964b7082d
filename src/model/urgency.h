// Urgency: windows that want attention, their message, the `urgent` hook
// and the list of urgent windows.
#pragma once

struct managed_window;

// The window becomes urgent: "Window %d (%s) wants attention" when no frame
// shows it (none when `quiet`), the `urgent` hook, and first place among
// the urgent windows. The focused window acknowledges it at once instead.
void mark_urgent(managed_window& win, bool quiet = false);
// Focused: the mark, the urgency bit of the client's WM_HINTS and the
// attention state all go.
void acknowledge_urgency(managed_window& win);
// The mark goes without a word to the client (its window was withdrawn,
// or the client took back what made it urgent).
void drop_urgency(managed_window& win);

// The urgency bit as just read from WM_HINTS.
void urgency_hint_read(managed_window& win, bool bit);
// _NET_WM_STATE_DEMANDS_ATTENTION added (true) or removed by the client.
void attention_requested(managed_window& win, bool wanted);
// After mapping: urgency the window came with.
void apply_initial_urgency(managed_window& win);

// The most recently urgent window, or null.
managed_window* latest_urgent_window();
