// Marks for the push step: what X must be brought in line with.
#include "model/marks.h"

#include "model/window.h"

void mark_window(managed_window& win) {
    // While the flag is set, further calls add nothing: three marks in a row leave one entry.
    if (win.marked)
        return;
    win.marked = true;
    wm.marked_windows.push_back(win.xid);
}

void mark_raised(managed_window& win) {
    // Only the last entry is compared: raising A, A, B, A leaves A, B, A, so the latest raise
    // stays last.
    if (wm.raised_windows.empty() || wm.raised_windows.back() != win.xid)
        wm.raised_windows.push_back(win.xid);
}

void want_focus(Window target) {
    wm.wanted_focus = target;
    ++wm.focus_requests;
    wm.focus_returns = 0;
}

void mark_window_list(screen_info& screen) {
    screen.window_list_stale = true;
}

void mark_bar(screen_info& screen) {
    screen.bar_stale = true;
}

void show_indicator(const char* text) {
    wm.indicator_text = text ? text : "";
    // -1 means no indicator is up; clear_indicator tests for it.
    wm.indicator_head = wm.screens.empty() ? -1 : current_screen().head_number;
    ++wm.indicator_requests;
}

void clear_indicator() {
    if (wm.indicator_head < 0)
        return;
    wm.indicator_head = -1;
    ++wm.indicator_requests;
}
