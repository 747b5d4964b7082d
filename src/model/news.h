// The happenings the event stream tells, recorded by the model with the
// facts of the moment (core/state.h's news_item); the push step writes them
// as lines (stream/).
#pragma once

#include <X11/Xlib.h>

#include "core/state.h"

struct managed_window;
struct window_group;

// A window became managed (mapped and numbered).
void note_window_managed(const managed_window& win);
// A managed window went back to the withdrawn state.
void note_window_withdrawn(const managed_window& win);
// A known client window was destroyed.
void note_window_destroyed(Window xid);
// A window received the input focus (the stream drops repeats).
void note_window_focused(const managed_window& win);
// The name the window is shown by may have changed.
void note_window_retitled(const managed_window& win);
// The window is numbered in another group now.
void note_window_group_changed(const managed_window& win);
void note_window_urgent(const managed_window& win, bool urgent);
void note_window_fullscreen(const managed_window& win, bool fullscreen);
// The screen's current frame may have changed (the stream drops repeats).
void note_frame_current(const screen_info& screen);
// The frames of `screen` changed: a layout command, a dock that reserves
// other room, a monitor change.
void note_layout_changed(const screen_info& screen);
void note_group_created(const window_group& group);
void note_group_deleted(int number);
// The members of group `from` joined group `into`.
void note_group_merged(int from, int into);
void note_group_selected(const window_group& group);
// The current screen may have changed (the stream drops repeats).
void note_screen_current(const screen_info& screen);
// The heads or their sizes changed.
void note_heads_changed();
