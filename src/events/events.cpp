// Event dispatch: turning X events into window-management actions.
#include "events/events.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <iterator>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/state.h"
#include "frames/focus.h"
#include "frames/frame.h"
#include "frames/layout.h"
#include "groups/group.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "hints/fullscreen.h"
#include "hints/struts.h"
#include "keys/key_path.h"
#include "keys/keyboard.h"
#include "keys/keymaps.h"
#include "monitors/follow.h"
#include "remote/server.h"
#include "screens/screen.h"
#include "selection/selection.h"
#include "stream/stream.h"
#include "windows/manage.h"
#include "windows/window.h"
#include "windows/winlist.h"

namespace {

// A record in mapped_windows (normal or iconic), or null.
managed_window* lookup_mapped_window(Window xid) {
    managed_window* w = lookup_window_by_xid(xid);
    return w && w->state != WithdrawnState ? w : nullptr;
}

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

// A root or a window of the manager's own, which no event may make a client
// of: a record for a root would select the client mask on it and so take away
// the manager's own selection there (the substructure redirect).
bool names_own_window(Window xid) {
    if (is_root_window(xid))
        return true;
    for (int i = 0; i < wm.screens.size(); ++i)
        if (is_manager_window(xid, wm.screens[i]))
            return true;
    return false;
}

void window_created(XCreateWindowEvent& e) {
    if (e.override_redirect)
        return;
    screen_info* s = screen_of_event_root(e.parent);
    if (!s)
        return;
    if (lookup_window_by_xid(e.window) || names_own_window(e.window))
        return;
    // The client's names, hints and geometry are read when it maps the
    // window (map_managed_window reads them all afresh then, as they may have
    // changed meanwhile); a withdrawn record shows them nowhere, so reading
    // them here too would only double the round trips of every new window.
    create_window_record(*s, e.window);
}

void map_requested(XMapRequestEvent& e) {
    if (names_own_window(e.window))
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w) {
        XMapWindow(wm.display, e.window);
        return;
    }
    switch (w->state) {
    case WithdrawnState:
        if (name_is_unmanaged(w->xid))
            XMapWindow(wm.display, w->xid);
        else
            map_managed_window(*w);
        break;
    case IconicState:
        if (w->focus_stamp == 0) {
            if (may_show_new(*w))
                activate_window(w);
        } else if (may_raise(*w)) {
            activate_window(w);
        } else {
            report_raise_request(*w);
        }
        break;
    default:
        break;
    }
}

constexpr unsigned long geometry_bits = CWX | CWY | CWWidth | CWHeight | CWBorderWidth;

XWindowChanges requested_changes(const XConfigureRequestEvent& e) {
    XWindowChanges c{};
    c.x = e.x;
    c.y = e.y;
    c.width = e.width;
    c.height = e.height;
    c.border_width = e.border_width;
    return c;
}

void configure_requested(XConfigureRequestEvent& e) {
    if (names_own_window(e.window))
        return;
    Display* d = wm.display;
    managed_window* w = lookup_window_by_xid(e.window);
    XWindowChanges changes = requested_changes(e);
    const unsigned int geometry = static_cast<unsigned int>(e.value_mask & geometry_bits);
    if (!w) {
        XConfigureWindow(d, e.window, geometry, &changes);
        return;
    }
    if ((e.value_mask & CWStackMode) && e.detail == Above && w->state != WithdrawnState) {
        if (!may_raise(*w)) {
            if (w != focused_window())
                report_raise_request(*w);
        } else if (w->state == IconicState) {
            activate_window(w);
        } else if (w->state == NormalState && frame_showing_window(*w)) {
            bring_window_forward(*w);
        }
    }
    if (e.value_mask & CWBorderWidth)
        w->border = e.border_width;
    if (e.value_mask & CWWidth)
        w->width = e.width;
    if (e.value_mask & CWHeight)
        w->height = e.height;
    // The request is in root coordinates, the record in its screen's.
    if (e.value_mask & CWX)
        w->x = e.x - w->screen->x;
    if (e.value_mask & CWY)
        w->y = e.y - w->screen->y;
    if (geometry) {
        XConfigureWindow(d, w->xid, geometry, &changes);
        XSync(d, False);
        if (w->state == NormalState)
            fit_window_to_frame(w);
        else if (w->state == WithdrawnState && find_kept_window(w->xid))
            refresh_kept_window(w->xid); // a dock that moves may reserve another head
    }
}

void window_unmapped(XUnmapEvent& e) {
    // The copy reported to the root's substructure selection is ignored;
    // the manager's own unmaps of hidden windows come only that way.
    if (e.event != e.window && !e.send_event)
        return;
    if (drop_kept_window(e.window))
        return;
    managed_window* w = lookup_mapped_window(e.window);
    if (!w)
        return;
    screen_info& s = *w->screen;
    if (w->state == NormalState)
        withdraw_shown_window(*w);
    else if (w->state == IconicState && e.send_event)
        return_to_withdrawn(*w);
    redraw_window_list(s);
}

void window_destroyed(XDestroyWindowEvent& e) {
    drop_kept_window(e.window);
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w) {
        stream_window_gone(e.window);
        return;
    }
    screen_info& s = *w->screen;
    if (w->state == IconicState)
        return_to_withdrawn(*w);
    else if (w->state == NormalState)
        withdraw_shown_window(*w);
    // Subscribers heard of the window only if it was ever managed.
    if (w->ever_managed)
        stream_window_destroyed(e.window);
    forget_window(*w);
    // The list on the bar must not keep showing a window that is gone.
    redraw_window_list(s);
}

// A client asks to be iconified. Its frame shows the most recent hidden
// window instead, or nothing.
void iconify_requested(managed_window& w) {
    screen_info& s = *w.screen;
    frame* shown_in = frame_showing_window(w);
    if (shown_in && shown_in->number != s.current_frame_number) {
        // Shown in another frame than the current one: that frame changes,
        // and the focus stays where it is.
        refill_frame(*shown_in);
        if (!frame_showing_window(w) && w.state == NormalState)
            conceal_window(w);
        redraw_window_list(s);
        return;
    }
    if (managed_window* next = recent_hidden_window(*wm.active_group, s))
        activate_window(next);
    else if (frame* f = screen_frame_by_number(s, s.current_frame_number))
        empty_frame(*f);
}

void client_message(XClientMessageEvent& e) {
    if (desktop_hint_message(e))
        return;
    if (e.message_type != wm.wm_change_state)
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        return;
    if (e.format == 32 && e.data.l[0] == IconicState) {
        if (w->state == NormalState)
            iconify_requested(*w);
        return;
    }
    report_error("Non-standard WM_CHANGE_STATE format\n");
}

// A name of the client changed; the title it is shown by may have too (the
// names are compared only when the event stream has subscribers).
void client_names_changed(managed_window& w) {
    const bool followed = stream_has_subscribers();
    const std::string before = followed ? window_display_name(&w) : std::string();
    refresh_client_names(w);
    if (followed && before != window_display_name(&w))
        stream_window_retitled(w);
    redraw_window_list(*w.screen);
}

// A property of a managed window that the manager reads has changed.
void client_property_changed(const XPropertyEvent& e, managed_window* w) {
    if (e.atom == XA_WM_HINTS) {
        read_wm_hints(*w);
        return;
    }
    if (e.atom == wm.wm_protocols) {
        read_wm_protocols(*w);
        return;
    }
    switch (e.atom) {
    case XA_WM_NORMAL_HINTS:
        refresh_size_hints(*w);
        if (w->state == NormalState)
            fit_window_to_frame(w);
        break;
    case XA_WM_NAME:
        client_names_changed(*w);
        break;
    case XA_WM_TRANSIENT_FOR:
        read_transient_hint(*w);
        break;
    default:
        // _NET_WM_NAME, which is no predefined atom and so no case label.
        client_names_changed(*w);
        break;
    }
}

void property_changed(XPropertyEvent& e) {
    // Remote requests come first: they arrive on a root, never on a client.
    // They bring the desktop hints up to date before each answer.
    if (e.atom == wm.pw_command_request && e.state == PropertyNewValue && is_root_window(e.window))
        run_remote_requests(e.window);
    if (e.atom == wm.stream.request && e.state == PropertyNewValue && is_root_window(e.window))
        stream_read_requests(e.window);
    if (stream_property_changed(e))
        return;
    if (e.atom == hint_atom(hint::net_wm_strut_partial) ||
        e.atom == hint_atom(hint::net_wm_strut)) {
        refresh_kept_window(e.window);
        // The space docks reserve is part of the work area.
        refresh_desktop_hints();
        return;
    }
    // The manager's own writes come back here too, and stop at this test.
    if (e.atom != XA_WM_NORMAL_HINTS && e.atom != XA_WM_NAME && e.atom != XA_WM_TRANSIENT_FOR &&
        e.atom != hint_atom(hint::net_wm_name) && e.atom != XA_WM_HINTS &&
        e.atom != wm.wm_protocols)
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        return;
    client_property_changed(e, w);
    // What the client changed may change the hints (urgency runs a hook,
    // which may do anything).
    refresh_desktop_hints();
}

void colormap_changed(XColormapEvent& e) {
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        return;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(wm.display, w->xid, &attr))
        return;
    w->colormap = attr.colormap;
    if (w == focused_window())
        XInstallColormap(wm.display, w->colormap);
}

void focus_changed(XFocusChangeEvent& e) {
    // A grab (ours or a client's) took the keys: put the grabs of `top` back.
    if (e.mode != NotifyGrab)
        return;
    if (managed_window* w = lookup_window_by_xid(e.window))
        grab_top_keymap_keys(w->xid);
}

void mapping_changed(XMappingEvent& e) {
    release_top_keymap_keys_everywhere();
    if (e.request == MappingModifier) {
        refresh_modifier_masks();
        XRefreshKeyboardMapping(&e);
    } else if (e.request == MappingKeyboard) {
        XRefreshKeyboardMapping(&e);
    }
    grab_top_keymap_keys_everywhere();
}

using event_handler = void (*)(XEvent&);

struct event_entry {
    int type = 0;
    event_handler handler = nullptr;
    // Whether what the handler does can change the desktop hints. The
    // manager's own property writes come back as PropertyNotify, several for
    // each new window: those never do (the remote requests, which arrive the
    // same way, bring the hints up to date themselves).
    bool hints = true;
};

constexpr event_entry event_table[] = {
    {.type = KeyPress, .handler = [](XEvent& e) { key_press(e.xkey); }},
    {.type = FocusIn, .handler = [](XEvent& e) { focus_changed(e.xfocus); }, .hints = false},
    {.type = FocusOut, .handler = [](XEvent& e) { focus_changed(e.xfocus); }, .hints = false},
    {.type = CreateNotify,
     .handler = [](XEvent& e) { window_created(e.xcreatewindow); },
     .hints = false},
    {.type = DestroyNotify, .handler = [](XEvent& e) { window_destroyed(e.xdestroywindow); }},
    {.type = UnmapNotify, .handler = [](XEvent& e) { window_unmapped(e.xunmap); }},
    {.type = MapRequest, .handler = [](XEvent& e) { map_requested(e.xmaprequest); }},
    {.type = ConfigureRequest,
     .handler = [](XEvent& e) { configure_requested(e.xconfigurerequest); }},
    {.type = PropertyNotify,
     .handler = [](XEvent& e) { property_changed(e.xproperty); },
     .hints = false},
    {.type = ColormapNotify,
     .handler = [](XEvent& e) { colormap_changed(e.xcolormap); },
     .hints = false},
    {.type = ClientMessage, .handler = [](XEvent& e) { client_message(e.xclient); }},
    {.type = MappingNotify,
     .handler = [](XEvent& e) { mapping_changed(e.xmapping); },
     .hints = false},
    {.type = SelectionRequest,
     .handler = [](XEvent& e) { selection_requested(e.xselectionrequest); },
     .hints = false},
    {.type = SelectionClear,
     .handler = [](XEvent& e) { selection_cleared(e.xselectionclear); },
     .hints = false},
};

// Dispatch takes the first row of a type: a second one would never run.
constexpr bool event_types_differ() {
    for (std::size_t i = 0; i < std::size(event_table); ++i)
        for (std::size_t j = i + 1; j < std::size(event_table); ++j)
            if (event_table[i].type == event_table[j].type)
                return false;
    return true;
}
static_assert(event_types_differ(), "two rows for one event type");

} // namespace

// Events that only the server reports truthfully: any client may send a copy
// (XSendEvent) naming any window, and acting on one would make records for
// windows that never came, or forget live ones. A synthetic UnmapNotify is
// different: it is how a client withdraws a window that was never mapped.
static bool only_from_server(int type) {
    return type == CreateNotify || type == DestroyNotify || type == MapNotify ||
           type == ConfigureNotify;
}

bool dispatch_event(XEvent& event) {
    if (event.xany.send_event && only_from_server(event.type))
        return false;
    // A client given the focus in answer is told the time of what caused it.
    wm.event_time = time_of_event(event);
    // RandR's notifications are counted, and acted on before the next
    // event of another kind (a command must see the screens as they are).
    if (note_screen_change(event))
        return false;
    // New heads change the work areas and the geometry of the desktops.
    const bool screens_changed = wm.screen_change_pending;
    follow_screen_changes();
    for (const event_entry& entry : event_table)
        if (entry.type == event.type) {
            entry.handler(event);
            return entry.hints || screens_changed;
        }
    // Everything else (MapNotify, ConfigureNotify, Expose, pointer events,
    // KeyRelease, ...) is of no interest.
    return screens_changed;
}
