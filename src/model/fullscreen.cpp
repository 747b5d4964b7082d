// Fullscreen: a shown window covering its whole head, borderless, above the docks, with the focus.
#include "model/fullscreen.h"

#include <algorithm>
#include <vector>

#include "core/state.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/news.h"
#include "model/window.h"

namespace {

// Puts shown windows into fullscreen and takes them out again. The window's fullscreen flag and
// its entry in wm.kept_above change together, and both directions are announced through the note
// calls. leave_fullscreen builds on drop_fullscreen and adds the fitting and raising.
enum : long { state_remove = 0, state_add = 1, state_toggle = 2 };

void forget_kept_above(Window xid) {
    std::erase(wm.kept_above, xid);
}

} // namespace

void enter_fullscreen(managed_window& win) {
    if (win.fullscreen || win.state != NormalState || !frame_showing_window(win))
        return;
    win.fullscreen = true;
    // Erasing first keeps one entry per window and puts this one last.
    forget_kept_above(win.xid);
    wm.kept_above.push_back(win.xid);
    fit_window_to_frame(&win);
    raise_managed_window(win);
    note_window_hint_change(win);
    note_window_fullscreen(win, true);
    if (focused_window() != &win)
        bring_window_forward(win);
}

void leave_fullscreen(managed_window& win) {
    if (!win.fullscreen)
        return;
    // The flag is cleared before the fit, so the window is fitted as an ordinary one.
    drop_fullscreen(win);
    fit_window_to_frame(&win);
    raise_managed_window(win);
}

void drop_fullscreen(managed_window& win) {
    if (!win.fullscreen)
        return;
    win.fullscreen = false;
    forget_kept_above(win.xid);
    note_window_hint_change(win);
    note_window_fullscreen(win, false);
}

void yield_fullscreen(const screen_info& head, const managed_window* keep) {
    if (wm.kept_above.empty())
        return;
    // Leaving changes the list.
    const std::vector<Window> fullscreen = wm.kept_above;
    for (Window xid : fullscreen) {
        // Looked up and tested again by id, since leaving for an earlier entry may have changed
        // this one.
        managed_window* w = lookup_window_by_xid(xid);
        if (w && w != keep && w->fullscreen && w->screen == &head)
            leave_fullscreen(*w);
    }
}

void request_fullscreen(managed_window& win, long action) {
    if (action != state_remove && action != state_add && action != state_toggle)
        return;
    if (win.state != NormalState)
        return;
    // Adding to a window already fullscreen gives true, and enter_fullscreen then returns at once.
    const bool on = action == state_toggle ? !win.fullscreen : action == state_add;
    if (on)
        enter_fullscreen(win);
    else
        leave_fullscreen(win);
}
