// The push step: X, the bar, the desktop hints and the event stream brought
// in line with the records, in one place, from what the model marked.
//
// The order is that in which the server draws least and clients see their
// windows change sensibly: every window's new geometry first, then the
// raises, the maps, the input focus, and only then the unmaps, so that what
// a hidden window uncovers is already covered by what replaces it.
#include "push/push.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/publish.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "keys/keymaps.h"
#include "model/manage.h"
#include "model/window.h"
#include "push/focus_border.h"
#include "push/pointer_events.h"
#include "push/pointer_place.h"
#include "push/session.h"
#include "push/views.h"
#include "stream/stream.h"

namespace {

managed_window* record_of(Window xid) {
    return xid == None ? nullptr : lookup_window_by_xid(xid);
}

// A window the model still shows or hides (not withdrawn), by its X id.
managed_window* managed_record(Window xid) {
    managed_window* w = record_of(xid);
    return w && w->state != WithdrawnState ? w : nullptr;
}

void write_wm_state(managed_window& win) {
    // The property is the manager's: written again with the value it holds,
    // it would only wake every client that watches it.
    if (win.written_wm_state == win.state)
        return;
    win.written_wm_state = win.state;
    long data[2] = {win.state, None};
    XChangeProperty(wm.display, win.xid, wm.wm_state_atom, wm.wm_state_atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

void send_geometry(const managed_window& win) {
    const window_geometry g = sent_geometry(win);
    XWindowChanges c{};
    c.x = g.x + win.screen->x;
    c.y = g.y + win.screen->y;
    c.width = g.width;
    c.height = g.height;
    c.border_width = g.border;
    XConfigureWindow(wm.display, win.xid, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
}

// The geometry a window keeps, told to a client whose configure request the
// frame refused, as the ICCCM has it: in a synthetic ConfigureNotify in root
// coordinates. Sent after the geometry itself, so that it is the last word
// even when that changed the window too.
void answer_configure_request(const managed_window& win) {
    const window_geometry g = sent_geometry(win);
    XEvent e{};
    XConfigureEvent& c = e.xconfigure;
    c.type = ConfigureNotify;
    c.display = wm.display;
    c.event = win.xid;
    c.window = win.xid;
    c.x = g.x + win.screen->x;
    c.y = g.y + win.screen->y;
    c.width = g.width;
    c.height = g.height;
    c.border_width = g.border;
    c.above = None;
    c.override_redirect = False;
    XSendEvent(wm.display, win.xid, False, StructureNotifyMask, &e);
}

// A size the client has not seen, so that it redraws once the real one comes.
void send_nudge(const managed_window& win) {
    const window_geometry g = nudged_geometry(win);
    const unsigned w = static_cast<unsigned>(g.width);
    const unsigned h = static_cast<unsigned>(g.height);
    if (!(win.hints->flags & PResizeInc))
        XResizeWindow(wm.display, win.xid, w, h);
    else
        XMoveResizeWindow(wm.display, win.xid, win.x + win.screen->x, win.y + win.screen->y, w, h);
}

// What a newly managed window gets once: the keys of `top`, the border
// colour of the windows without the focus, and no visible name left by an
// earlier run (before a restart) or another manager: the one it is to have
// is published with its other desktop hints.
void set_up_new_window(managed_window& win) {
    win.newly_managed = false;
    if (!win.has_user_title && hint_atom(hint::net_wm_visible_name) != None) {
        forget_published_property(win.xid, hint_atom(hint::net_wm_visible_name));
        XDeleteProperty(wm.display, win.xid, hint_atom(hint::net_wm_visible_name));
    }
    grab_top_keymap_keys(win.xid);
    paint_new_window_border(win);
}

// Clears the urgency bit of the client's WM_HINTS, leaving the rest as it is.
void clear_urgency_bit(managed_window& win) {
    win.clear_urgency_bit = false;
    auto p = read_property(win.xid, XA_WM_HINTS, 0, 9, false, XA_WM_HINTS);
    if (!p || p->type != XA_WM_HINTS || p->format != 32 || p->items < 1 ||
        p->bytes.size() < p->items * 4)
        return;
    std::vector<long> items(p->items);
    for (unsigned long i = 0; i < p->items; ++i) {
        std::uint32_t u = 0;
        std::memcpy(&u, p->bytes.data() + i * 4, 4);
        items[i] = static_cast<long>(u);
    }
    if (!(items[0] & XUrgencyHint))
        return;
    items[0] &= ~static_cast<long>(XUrgencyHint);
    XChangeProperty(wm.display, win.xid, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
}

// ---------------------------------------------------------------------------
// Stacking

// The root of a window kept above the tiled ones (a fullscreen client).
Window root_of_window(Window xid) {
    if (const managed_window* w = lookup_window_by_xid(xid))
        return w->screen ? w->screen->root_window : None;
    return None;
}

// A tiled window goes above the other tiled windows but below the docks and
// fullscreen windows of its root; a fullscreen window above all of them.
// None goes above a window of another program that is over them all.
void raise_tiled_window(const managed_window& win) {
    const Window root = win.screen ? win.screen->root_window : None;
    if (win.fullscreen) {
        raise_among_own(root, win.xid);
        return;
    }
    Window lowest = None;
    for (const kept_window& k : wm.kept_windows)
        if (k.dock && k.root == root) {
            lowest = k.xid;
            break;
        }
    if (lowest == None)
        for (Window f : wm.kept_above)
            if (f != win.xid && root_of_window(f) == root) {
                lowest = f;
                break;
            }
    if (lowest == None)
        raise_among_own(root, win.xid);
    else
        stack_below_own(root, win.xid, lowest);
}

void push_raises() {
    if (wm.raised_windows.empty())
        return;
    for (Window xid : wm.raised_windows)
        if (managed_window* w = record_of(xid))
            raise_tiled_window(*w);
    wm.raised_windows.clear();
    // A bar drawn meanwhile was on top when it was drawn, and stays there.
    for (screen_info& s : wm.screens)
        if (s.bar_drawn && s.bar_shown)
            raise_among_own(s.root_window, s.bar_win);
}

// ---------------------------------------------------------------------------
// The input focus

void push_focus() {
    if (wm.focus_requests != wm.pushed_focus_requests) {
        wm.pushed_focus_requests = wm.focus_requests;
        Display* d = wm.display;
        managed_window* now = managed_record(wm.wanted_focus);
        managed_window* before = managed_record(wm.pushed_focus_window);
        // The window that loses the focus keeps the pointer's place for `warp`.
        if (before && before != now)
            save_pointer_position(*before);
        // The requests from here on give the focus: a report of the focus
        // going back to the root from before them is out of date.
        wm.focus_given_serial = NextRequest(d);
        if (now) {
            // The focus given back after an overlay leaves the pointer be.
            if (wm.set.warp && wm.focus_returns == 0) {
                note_pointer_may_cross();
                settle_pointer_position(*now);
                XWarpPointer(d, None, now->screen->root_window, 0, 0, 0, 0, now->pointer_x,
                             now->pointer_y);
            }
            if (before)
                XUninstallColormap(d, before->colormap);
            XInstallColormap(d, now->colormap);
            give_input_focus(*now);
            wm.pushed_focus_window = now->xid;
        } else {
            for (const screen_info& s : wm.screens)
                if (s.key_win == wm.wanted_focus) {
                    set_window_focus(s.key_win);
                    break;
                }
            wm.pushed_focus_window = None;
        }
        show_focus_border(now);
    }
    if (wm.colormap_due) {
        wm.colormap_due = false;
        if (managed_window* w = managed_record(wm.pushed_focus_window))
            XInstallColormap(wm.display, w->colormap);
    }
    if (wm.borders_stale) {
        wm.borders_stale = false;
        paint_every_border();
    }
}

// ---------------------------------------------------------------------------
// The windows

void push_windows() {
    // Detached first: nothing below marks a window again, but a window that
    // went away has left its id behind.
    std::vector<Window> marked;
    marked.swap(wm.marked_windows);
    std::vector<managed_window*> windows;
    windows.reserve(marked.size());
    for (Window xid : marked)
        if (managed_window* w = record_of(xid); w && w->marked) {
            w->marked = false;
            windows.push_back(w);
        }

    if (!windows.empty() || !wm.raised_windows.empty())
        note_pointer_may_cross();
    for (managed_window* w : windows) {
        if (w->newly_managed)
            set_up_new_window(*w);
        if (w->geometry_due && w->screen) {
            if (w->nudge)
                send_nudge(*w);
            send_geometry(*w);
        }
        if (w->configure_answer_due && w->state == NormalState && w->screen)
            answer_configure_request(*w);
        w->geometry_due = false;
        w->nudge = false;
        w->configure_answer_due = false;
    }
    push_raises();
    for (managed_window* w : windows)
        if (w->state == NormalState) {
            w->unmap_due = false;
            if (!w->x_mapped) {
                XMapWindow(wm.display, w->xid);
                w->x_mapped = true;
            }
            write_wm_state(*w);
        }
    push_focus();
    push_pointer_focus();
    for (managed_window* w : windows) {
        push_button_grab(*w, wm.wanted_focus);
        if (w->state == IconicState && (w->x_mapped || w->unmap_due)) {
            // The manager's own unmap reports nothing back.
            XSelectInput(wm.display, w->xid, client_event_mask & ~StructureNotifyMask);
            XUnmapWindow(wm.display, w->xid);
            XSelectInput(wm.display, w->xid, client_event_mask);
        }
        if (w->state != NormalState) {
            w->x_mapped = false;
            w->unmap_due = false;
        }
        if (w->state == WithdrawnState && w->written_wm_state != WithdrawnState)
            XRemoveFromSaveSet(wm.display, w->xid);
        if (w->state != NormalState)
            write_wm_state(*w);
        if (w->clear_urgency_bit)
            clear_urgency_bit(*w);
    }
}

// When the kept session's text is made again: at once, after the events
// already read are handled too, or at the next push that ends an event.
enum class session_text { now, after_queued_events, later };

void push(bool compare_hints, session_text session) {
    if (!wm.display || wm.screens.empty()) {
        // Without a server (the unit tests) the marks only go.
        for (Window xid : wm.marked_windows)
            if (managed_window* w = record_of(xid))
                w->marked = false;
        wm.marked_windows.clear();
        wm.raised_windows.clear();
        wm.stream.news.clear();
        wm.pointer_queries.clear();
        return;
    }
    take_pointer_answers();
    bool session_changes = session != session_text::later && session_may_change();
    if (session_changes && session == session_text::after_queued_events &&
        XQLength(wm.display) > 0) {
        // A burst (a flood, say) makes the text once, after its last event.
        wm.session_due = true;
        session_changes = false;
    }
    push_windows();
    if (compare_hints || wm.hints_due || wm.hint_changes != 0 || !wm.hint_stale_windows.empty())
        refresh_desktop_hints();
    wm.hints_due = false;
    push_views();
    for (screen_info& s : wm.screens)
        s.bar_drawn = false;
    push_session(session_changes);
    stream_write_news();
    stream_flush();
    note_own_requests();
}

} // namespace

void push_changes(bool compare_hints) {
    push(compare_hints, session_text::now);
}

void push_after_event(bool compare_hints) {
    push(compare_hints, session_text::after_queued_events);
}

void push_before_command() {
    push(false, session_text::later);
}
