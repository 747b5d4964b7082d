// What the manager's own windows show of the model: the window list on the
// bar and the frame indicator.
#include "push/views.h"

#include <X11/Xlib.h>

#include <string>

#include "bar/bar.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "model/frame.h"
#include "model/winlist.h"
#include "text/text.h"

namespace {

screen_info* screen_of_head(int head) {
    for (screen_info& s : wm.screens)
        if (s.head_number == head)
            return &s;
    return nullptr;
}

void hide_indicators(const screen_info* except) {
    for (screen_info& s : wm.screens)
        if (&s != except)
            XUnmapWindow(wm.display, s.frame_indicator_win);
}

// The indicator text centred on the current frame of its screen, inside
// the room the docks leave.
void draw_indicator() {
    screen_info* s = screen_of_head(wm.indicator_head);
    frame* f = s ? screen_frame_by_number(*s, s->current_frame_number) : nullptr;
    if (!f) {
        hide_indicators(nullptr);
        return;
    }
    const std::string& t = wm.indicator_text;
    const int px = wm.set.barpadding[0];
    const int py = wm.set.barpadding[1];
    const int width = measure_text(t) + 2 * px;
    const int height = line_height() + 2 * py;

    // The indicator of this screen is moved rather than taken down and put
    // up again: every command that changes the frames shows it, and the
    // unmap would make the server repaint what lies beneath it for nothing.
    Display* dpy = wm.display;
    hide_indicators(s);
    const bar_origin at =
        indicator_position(dock_free_area(*s), area{s->x + f->x, s->y + f->y, f->width, f->height},
                           width, height, wm.set.barborder);
    XMoveResizeWindow(dpy, s->frame_indicator_win, at.x, at.y, at_least_one(width),
                      at_least_one(height));
    raise_among_own(s->root_window, s->frame_indicator_win);
    XMapWindow(dpy, s->frame_indicator_win);
    XClearWindow(dpy, s->frame_indicator_win);
    draw_text(*s, s->frame_indicator_win, px, font_ascent() + py, t);
}

} // namespace

void redraw_window_list(screen_info& screen) {
    screen.window_list_stale = false;
    if (screen.bar_shown != 1)
        return;
    std::string list;
    int mark_start = 0;
    int mark_end = 0;
    build_window_list(wm.set.winfmt.c_str(),
                      wm.set.winliststyle == winliststyle_row ? nullptr : "\n", list, mark_start,
                      mark_end);
    redraw_marked_text(list.c_str(), mark_start, mark_end);
}

bool show_list_bar(screen_info& screen) {
    if (screen.bar_shown != 0) {
        redraw_window_list(screen);
        return false;
    }
    screen.bar_shown = 1;
    note_pointer_may_cross();
    raise_among_own(screen.root_window, screen.bar_win);
    XMapWindow(wm.display, screen.bar_win);
    redraw_window_list(screen);
    rearm_alarm();
    return true;
}

void refresh_bar(screen_info& screen) {
    screen.bar_stale = false;
    if (screen.bar_shown == 2)
        repeat_last_message();
    else if (screen.bar_shown == 1)
        redraw_window_list(screen);
}

void push_views() {
    for (screen_info& s : wm.screens) {
        if (s.bar_stale)
            refresh_bar(s);
        else if (s.window_list_stale)
            redraw_window_list(s);
    }
    if (wm.indicator_requests != wm.pushed_indicator_requests) {
        wm.pushed_indicator_requests = wm.indicator_requests;
        note_pointer_may_cross();
        if (wm.indicator_head >= 0)
            draw_indicator();
        else
            hide_indicators(nullptr);
    }
}
