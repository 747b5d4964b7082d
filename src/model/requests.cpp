// What clients ask of the manager and do to their windows, as the model takes it.
#include "model/requests.h"

#include <X11/Xutil.h>

#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/reserved.h"
#include "model/window.h"

namespace {

bool may_show_new(const managed_window& w) {
    return w.transient ? wm.rudeness.show_new_transient : wm.rudeness.show_new_normal;
}

// A shown window went away: its frame shows the most recent hidden window (or
// nothing), keeps the focus if it had it, and the window is withdrawn.
void withdraw_shown_window(managed_window& w) {
    if (frame* f = frame_showing_window(w)) {
        const int number = f->number;
        refill_frame(*f);
        screen_info& s = *w.screen;
        if (number == s.current_frame_number && &s == &current_screen())
            if (frame* again = screen_frame_by_number(s, number))
                make_frame_current(*again);
    }
    return_to_withdrawn(w);
}

} // namespace

void window_asks_to_map(managed_window& w) {
    if (w.state != IconicState)
        return;
    if (w.focus_stamp == 0) {
        if (may_show_new(w))
            activate_window(&w);
    } else if (may_raise(w)) {
        activate_window(&w);
    } else {
        report_raise_request(w);
    }
}

void window_asks_to_configure(managed_window& w, const configure_request& r) {
    if (r.raise && w.state != WithdrawnState) {
        if (!may_raise(w)) {
            if (&w != focused_window())
                report_raise_request(w);
        } else if (w.state == IconicState) {
            activate_window(&w);
        } else if (w.state == NormalState && frame_showing_window(w)) {
            bring_window_forward(w);
        }
    }
    if (r.value_mask & CWBorderWidth)
        w.border = r.border_width;
    if (r.value_mask & CWWidth)
        w.width = r.width;
    if (r.value_mask & CWHeight)
        w.height = r.height;
    // The request is in root coordinates, the record in its screen's.
    if (r.value_mask & CWX)
        w.x = r.x - w.screen->x;
    if (r.value_mask & CWY)
        w.y = r.y - w.screen->y;
    if ((r.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth)) &&
        w.state == NormalState) {
        fit_window_to_frame(&w);
        w.configure_answer_due = true;
    }
}

void window_asks_to_iconify(managed_window& w) {
    if (w.state != NormalState)
        return;
    screen_info& s = *w.screen;
    frame* shown_in = frame_showing_window(w);
    if (shown_in && shown_in->number != s.current_frame_number) {
        // Shown in another frame than the current one: that frame changes,
        // and the focus stays where it is.
        refill_frame(*shown_in);
        if (!frame_showing_window(w) && w.state == NormalState)
            conceal_window(w);
        mark_window_list(s);
        return;
    }
    if (managed_window* next = recent_hidden_window(*wm.active_group, s))
        activate_window(next);
    else if (frame* f = screen_frame_by_number(s, s.current_frame_number))
        empty_frame(*f);
}

void window_unmapped_by_client(managed_window& w, bool synthetic) {
    // Still mapped: a client withdraws a shown window by unmapping it, and
    // that real unmap is what counts; a synthetic one anyone may send.
    if (synthetic && w.x_mapped)
        return;
    screen_info& s = *w.screen;
    if (w.state == NormalState)
        withdraw_shown_window(w);
    else if (w.state == IconicState && synthetic)
        return_to_withdrawn(w);
    mark_window_list(s);
}

void window_destroyed(managed_window& w) {
    screen_info& s = *w.screen;
    if (w.state == IconicState)
        return_to_withdrawn(w);
    else if (w.state == NormalState)
        withdraw_shown_window(w);
    // Subscribers heard of the window only if it was ever managed.
    if (w.ever_managed)
        note_window_destroyed(w.xid);
    forget_window(w);
    // The list on the bar must not keep showing a window that is gone.
    mark_window_list(s);
}

void window_colormap_changed(managed_window& w, Colormap colormap) {
    w.colormap = colormap;
    if (&w == focused_window())
        wm.colormap_due = true;
}
