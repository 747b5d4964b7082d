// Focus by the pointer: a press of a button, and under `sloppy` the
// pointer's entry, makes the frame beneath it current as the frame commands do.
#include "model/mouse_focus.h"

#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/layout.h"
#include "model/window.h"

namespace {

bool within(int low, int v, int high) {
    return low <= v && v < high;
}

// The screen of `root` whose area holds the point (the heads of one X
// screen share their root).
screen_info* screen_at(Window root, int x, int y) {
    for (screen_info& s : wm.screens)
        if (s.root_window == root && within(s.x, x, s.x + s.width) &&
            within(s.y, y, s.y + s.height))
            return &s;
    return nullptr;
}

frame* frame_at(screen_info& s, int x, int y) {
    x -= s.x;
    y -= s.y;
    for (frame& f : each<frame>(s.frame_list))
        if (within(left_edge(f), x, right_edge(f)) && within(top_edge(f), y, bottom_edge(f)))
            return &f;
    return nullptr;
}

void focus_frame(frame& f) {
    if (&f == focused_frame())
        return;
    make_frame_current(f, false);
    // The active window of the desktop hints went with it.
    wm.hints_due = true;
}

void focus_window(managed_window& win) {
    if (win.state != NormalState || &win == focused_window())
        return;
    if (frame* f = window_frame(win))
        focus_frame(*f);
}

void focus_frame_at(Window root, int x, int y) {
    screen_info* s = screen_at(root, x, y);
    if (frame* f = s ? frame_at(*s, x, y) : nullptr)
        focus_frame(*f);
}

bool presses_focus() {
    return wm.set.mousefocus == mousefocus_click || wm.set.mousefocus == mousefocus_sloppy;
}

bool pointer_focus() {
    return wm.set.mousefocus == mousefocus_sloppy;
}

} // namespace

void window_pressed(managed_window& win) {
    if (presses_focus())
        focus_window(win);
}

void window_entered(managed_window& win) {
    if (pointer_focus())
        focus_window(win);
}

void root_pressed(Window root, int x, int y) {
    if (presses_focus())
        focus_frame_at(root, x, y);
}

void root_entered(Window root, int x, int y) {
    if (pointer_focus())
        focus_frame_at(root, x, y);
}
