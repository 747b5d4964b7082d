// What the manager's own windows show of the model: the window list on the
// bar and the frame indicator.
#pragma once

#include "core/state.h"

// Shows the window list on `screen`'s bar. False when the bar was already up
// (the list is only redrawn then).
bool show_list_bar(screen_info& screen);
// Redraws the window list while `screen`'s bar shows it.
void redraw_window_list(screen_info& screen);
// Redraws what `screen`'s bar shows: the last message again, or the window list.
void refresh_bar(screen_info& screen);

// The push step's part: the bars and the window lists marked stale, and the
// indicator when it was asked for since the last push.
void push_views();
