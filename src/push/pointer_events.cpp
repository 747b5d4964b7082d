// Focus by the pointer in X: the buttons grabbed on every managed window but
// the focused one, the pointer's events on the roots, the frozen press let
// go, and the crossings that the manager's own requests cause.
//
// A press on a window without the focus activates the manager's grab, which
// freezes the pointer: the manager focuses the window, then replays the
// press, and the program gets it (and the release) as if nothing had been
// in between. The focused window has no grab, so its clicks never wait.
#include "push/pointer_events.h"

#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <cstdlib>

#include "core/state.h"
#include "core/xhelpers.h"
#include "model/window.h"

namespace {

bool wants_grab(const managed_window& win, Window focused) {
    return wm.set.mousefocus != mousefocus_none && win.state != WithdrawnState &&
           win.xid != focused;
}

// What the roots report beside the manager's own mask: presses on the bare
// root (an empty frame) for both settings that focus, and under `sloppy`
// the pointer coming back to the root and moving over it (from one empty
// frame into the next), the motion as a hint only.
long wanted_root_events() {
    switch (wm.set.mousefocus) {
    case mousefocus_click:
        return ButtonPressMask;
    case mousefocus_sloppy:
        return ButtonPressMask | EnterWindowMask | PointerMotionMask | PointerMotionHintMask;
    default:
        return 0;
    }
}

void push_root_events() {
    const long want = wanted_root_events();
    Display* d = wm.display;
    bool first = true;
    for (screen_info& s : wm.screens) {
        if (s.root_pointer_events == want)
            continue;
        if (first)
            wm.pointer.root_select_first = NextRequest(d);
        first = false;
        XSelectInput(d, s.root_window, root_event_mask | want);
        s.root_pointer_events = want;
    }
    if (!first)
        wm.pointer.root_select_last = NextRequest(d) - 1;
}

} // namespace

void push_button_grab(managed_window& win, Window focused) {
    const bool want = wants_grab(win, focused);
    if (want == win.buttons_grabbed)
        return;
    win.buttons_grabbed = want;
    if (want)
        // Every button under every modifier, the locks included; the
        // pointer waits (synchronous) until the press is replayed.
        XGrabButton(wm.display, AnyButton, AnyModifier, win.xid, False, ButtonPressMask,
                    GrabModeSync, GrabModeAsync, None, None);
    else
        XUngrabButton(wm.display, AnyButton, AnyModifier, win.xid);
}

void push_pointer_focus() {
    pointer_focus_state& p = wm.pointer;
    const Window focused = wm.wanted_focus;
    if (p.grabs_for != wm.set.mousefocus) {
        p.grabs_for = wm.set.mousefocus;
        for (managed_window& w : each<managed_window>(wm.mapped_windows))
            push_button_grab(w, focused);
    } else if (focused != p.ungrabbed) {
        if (managed_window* before =
                p.ungrabbed == None ? nullptr : lookup_window_by_xid(p.ungrabbed))
            push_button_grab(*before, focused);
        if (managed_window* now = focused == None ? nullptr : lookup_window_by_xid(focused))
            push_button_grab(*now, focused);
    }
    p.ungrabbed = focused;
    push_root_events();
    if (p.replay_press) {
        p.replay_press = false;
        XAllowEvents(wm.display, ReplayPointer, CurrentTime);
    }
}

void note_own_requests() {
    pointer_focus_state& p = wm.pointer;
    if (wm.set.mousefocus != mousefocus_sloppy) {
        p.own_requests.clear();
        p.crossings_open = false;
        return;
    }
    Display* d = wm.display;
    // The events still to come carry no serial below the last one known to
    // be processed, but those read already and queued may: a span is
    // forgotten only once no event it may have caused can be handled any more.
    unsigned long read = LastKnownRequestProcessed(d);
    if (XQLength(d) > 0) {
        XEvent first;
        XPeekEvent(d, &first);
        read = std::min(read, first.xany.serial);
    }
    std::erase_if(p.own_requests, [&](const auto& span) { return span.second < read; });
    if (!p.crossings_open)
        return;
    p.crossings_open = false;
    XNoOp(d);
    p.own_requests.emplace_back(p.crossings_from, NextRequest(d) - 2);
}

bool caused_by_manager(unsigned long serial) {
    const pointer_focus_state& p = wm.pointer;
    if (p.crossings_open && serial >= p.crossings_from)
        return true;
    for (const auto& [first, last] : p.own_requests)
        if (first <= serial && serial <= last)
            return true;
    return false;
}

std::optional<root_place> ask_next_motion(Window root) {
    // The answer is waited for: a move made before the server took the
    // question brings no event of its own, so only the answer tells of it.
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    xcb_generic_error_t* error = nullptr;
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, static_cast<xcb_window_t>(root)), &error);
    std::free(error);
    std::optional<root_place> place;
    if (r && r->same_screen && r->child == XCB_NONE)
        place = root_place{r->root_x, r->root_y};
    std::free(r);
    return place;
}

void release_pointer_focus() {
    for (list_link* head : {&wm.mapped_windows, &wm.unmapped_windows})
        for (managed_window& w : each<managed_window>(*head))
            if (w.buttons_grabbed) {
                XUngrabButton(wm.display, AnyButton, AnyModifier, w.xid);
                w.buttons_grabbed = false;
            }
    for (screen_info& s : wm.screens)
        s.root_pointer_events = 0;
    wm.pointer.grabs_for = -1;
    wm.pointer.ungrabbed = None;
}

bool refused_root_selection(unsigned long serial) {
    return wm.pointer.root_select_first <= serial && serial <= wm.pointer.root_select_last &&
           wm.pointer.root_select_last != 0;
}
