// Event dispatch: one handler per event type, each a few lines that check
// what the event claims and hand it to the model; the push step follows.
#include "events/events.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <array>
#include <iterator>

#include "core/state.h"
#include "events/coalesce.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "hints/struts.h"
#include "hints/window_types.h"
#include "keys/key_path.h"
#include "keys/keyboard.h"
#include "keys/keymaps.h"
#include "model/focus.h"
#include "model/mouse_focus.h"
#include "model/requests.h"
#include "model/reserved.h"
#include "model/window.h"
#include "monitors/follow.h"
#include "push/pointer_events.h"
#include "push/push.h"
#include "remote/server.h"
#include "selection/selection.h"
#include "stream/stream.h"
#include "windows/manage.h"
#include "windows/properties.h"

namespace {

// A record in mapped_windows (normal or iconic), or null.
managed_window* lookup_mapped_window(Window xid) {
    managed_window* w = lookup_window_by_xid(xid);
    return w && w->state != WithdrawnState ? w : nullptr;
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

void window_created(XEvent& ev) {
    const XCreateWindowEvent& e = ev.xcreatewindow;
    if (e.override_redirect)
        return;
    screen_info* s = screen_of_event_root(e.parent);
    if (!s || lookup_window_by_xid(e.window) || names_own_window(e.window))
        return;
    // The client's names, hints and geometry are read when it maps the
    // window (manage_window reads them all afresh then, as they may have
    // changed meanwhile); a withdrawn record shows them nowhere, so reading
    // them here too would only double the round trips of every new window.
    take_window(*s, e.window);
}

void map_requested(XEvent& ev) {
    const XMapRequestEvent& e = ev.xmaprequest;
    if (names_own_window(e.window))
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        show_unmanaged(e.window, e.parent);
    else if (w->state != WithdrawnState)
        window_asks_to_map(*w);
    else if (name_is_unmanaged(w->xid))
        show_unmanaged(w->xid, e.parent);
    else
        manage_window(*w);
}

constexpr unsigned long geometry_bits = CWX | CWY | CWWidth | CWHeight | CWBorderWidth;

void configure_requested(XEvent& ev) {
    XConfigureRequestEvent& e = ev.xconfigurerequest;
    if (names_own_window(e.window))
        return;
    absorb_queued_configure_requests(e);
    const unsigned int geometry = static_cast<unsigned int>(e.value_mask & geometry_bits);
    managed_window* w = lookup_window_by_xid(e.window);
    if (w)
        window_asks_to_configure(*w, {.value_mask = e.value_mask,
                                      .x = e.x,
                                      .y = e.y,
                                      .width = e.width,
                                      .height = e.height,
                                      .border_width = e.border_width,
                                      .raise = (e.value_mask & CWStackMode) && e.detail == Above});
    // A shown window keeps its frame's geometry, and the push tells the
    // client so; any other gets what it asked for.
    if (!geometry || (w && w->state == NormalState))
        return;
    XWindowChanges changes{};
    changes.x = e.x;
    changes.y = e.y;
    changes.width = e.width;
    changes.height = e.height;
    changes.border_width = e.border_width;
    note_pointer_may_cross();
    XConfigureWindow(wm.display, e.window, geometry, &changes);
    // A dock that moves may reserve another head. Its place is read after
    // the request, which the server carries out first: no sync is needed.
    if (w)
        refresh_kept_window(w->xid);
}

void window_unmapped(XEvent& ev) {
    const XUnmapEvent& e = ev.xunmap;
    // The copy reported to the root's substructure selection is ignored;
    // the manager's own unmaps of hidden windows come only that way.
    if (e.event != e.window && !e.send_event)
        return;
    // A dock or desktop window is mapped while it is kept: its client
    // unmaps it first, and that real unmap is what counts, not a synthetic
    // copy that anyone may send.
    if (find_kept_window(e.window)) {
        if (!e.send_event)
            drop_kept_window(e.window);
        return;
    }
    if (managed_window* w = lookup_mapped_window(e.window))
        window_unmapped_by_client(*w, e.send_event);
}

void window_destroyed(XEvent& ev) {
    const XDestroyWindowEvent& e = ev.xdestroywindow;
    drop_kept_window(e.window);
    if (managed_window* w = lookup_window_by_xid(e.window))
        window_destroyed(*w);
    else
        stream_window_gone(e.window);
}

void client_message(XEvent& ev) {
    const XClientMessageEvent& e = ev.xclient;
    if (desktop_hint_message(e) || e.message_type != wm.wm_change_state)
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        return;
    if (e.format == 32 && e.data.l[0] == IconicState)
        window_asks_to_iconify(*w);
    else
        report_error("Non-standard WM_CHANGE_STATE format\n");
}

void property_changed(XEvent& ev) {
    const XPropertyEvent& e = ev.xproperty;
    // Remote requests come first: they arrive on a root, never on a client.
    // They bring everything up to date before each answer.
    if (e.atom == wm.pw_command_request && e.state == PropertyNewValue && is_root_window(e.window))
        run_remote_requests(e.window);
    if (e.atom == wm.stream.request && e.state == PropertyNewValue && is_root_window(e.window))
        stream_read_requests(e.window);
    if (stream_property_changed(e))
        return;
    // One read answers every change of the same kind already queued.
    if (client_property_followed(e.atom))
        wm.event_time = absorb_queued_property_changes(e);
    client_property_changed(e);
}

void colormap_changed(XEvent& ev) {
    // The event carries the window's colormap when it changed; an install or
    // an uninstall by someone else leaves it, and the focused window's is put
    // back.
    const XColormapEvent& e = ev.xcolormap;
    if (managed_window* w = lookup_window_by_xid(e.window))
        window_colormap_changed(*w, e.c_new ? e.colormap : w->colormap);
}

// The focus came to the root itself, to PointerRoot or to nothing: the window
// that had it went away (an overlay that took it, or a client), or a client
// gave it away. Keys would go to whatever lies under the pointer, or nowhere.
void focus_came_to_root(const XFocusChangeEvent& e) {
    // A grab's own focus changes, and the focus passing through the root
    // on its way to a window below it (Virtual, NonlinearVirtual) or to the
    // window under the pointer (Pointer), say nothing of where it is.
    if (e.send_event || (e.mode != NotifyNormal && e.mode != NotifyWhileGrabbed) ||
        e.detail == NotifyVirtual || e.detail == NotifyNonlinearVirtual ||
        e.detail == NotifyPointer)
        return;
    // Reported before the manager last gave the focus: it is where that put it.
    if (e.serial < wm.focus_given_serial)
        return;
    want_focus_back();
}

void focus_changed(XEvent& ev) {
    if (ev.type == FocusIn && is_root_window(ev.xfocus.window)) {
        focus_came_to_root(ev.xfocus);
        return;
    }
    // A grab (ours or a client's) took the keys: put the grabs of `top` back.
    if (ev.xfocus.mode != NotifyGrab)
        return;
    if (managed_window* w = lookup_window_by_xid(ev.xfocus.window))
        grab_top_keymap_keys(w->xid);
}

void window_mapped(XEvent& ev) {
    // Only the root's report: an override-redirect window maps without asking.
    const XMapEvent& e = ev.xmap;
    if (e.override_redirect && e.event != e.window && is_root_window(e.event))
        overlay_mapped();
}

void button_pressed(XEvent& ev) {
    const XButtonEvent& e = ev.xbutton;
    // On a window it came through the manager's grab, which froze the
    // pointer; on the root through the manager's selection, and only the
    // bare root counts (a press on a window of no grab passes by there).
    wm.pointer.replay_press = true;
    if (is_root_window(e.window)) {
        if (e.subwindow == None)
            root_pressed(e.window, e.x_root, e.y_root);
    } else if (managed_window* w = lookup_mapped_window(e.window)) {
        window_pressed(*w);
    }
}

// The pointer moved over the bare root: the frame where it is now (it may
// have gone on since the event) takes the focus.
void root_moved(Window root) {
    if (std::optional<root_place> now = ask_next_motion(root))
        root_entered(root, now->x, now->y);
}

void pointer_entered(XEvent& ev) {
    const XCrossingEvent& e = ev.xcrossing;
    // Grabs begin and end with crossings of their own; the manager's warps
    // and the windows it maps or moves under the pointer cause others.
    if (e.mode != NotifyNormal || caused_by_manager(e.serial))
        return;
    if (is_root_window(e.window)) {
        if (e.subwindow == None)
            root_moved(e.window);
    } else if (e.detail != NotifyInferior) {
        if (managed_window* w = lookup_mapped_window(e.window))
            window_entered(*w);
    }
}

// Only the root selects motion: over a window its entry counted already.
void pointer_moved(XEvent& ev) {
    const XMotionEvent& e = ev.xmotion;
    if (!is_root_window(e.window) || e.subwindow != None)
        return;
    if (caused_by_manager(e.serial))
        ask_next_motion(e.window);
    else
        root_moved(e.window);
}

void mapping_changed(XEvent& ev) {
    XMappingEvent& e = ev.xmapping;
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
    // Whether the handler may change the desktop hints beyond what it
    // marks, so that the push compares them all. The manager's own property
    // writes come back as PropertyNotify, several for each new window: those
    // never do (the remote requests, which arrive the same way, bring the
    // hints up to date themselves).
    bool hints = true;
};

constexpr event_entry event_rows[] = {
    {.type = KeyPress, .handler = [](XEvent& e) { key_press(e.xkey); }},
    // Focus by the pointer marks the hints when it changes the focus.
    {.type = ButtonPress, .handler = button_pressed, .hints = false},
    {.type = EnterNotify, .handler = pointer_entered, .hints = false},
    {.type = MotionNotify, .handler = pointer_moved, .hints = false},
    {.type = FocusIn, .handler = focus_changed, .hints = false},
    {.type = FocusOut, .handler = focus_changed, .hints = false},
    {.type = CreateNotify, .handler = window_created, .hints = false},
    {.type = MapNotify, .handler = window_mapped, .hints = false},
    {.type = DestroyNotify, .handler = window_destroyed},
    {.type = UnmapNotify, .handler = window_unmapped},
    {.type = MapRequest, .handler = map_requested},
    {.type = ConfigureRequest, .handler = configure_requested},
    {.type = PropertyNotify, .handler = property_changed, .hints = false},
    {.type = ColormapNotify, .handler = colormap_changed, .hints = false},
    {.type = ClientMessage, .handler = client_message},
    {.type = MappingNotify, .handler = mapping_changed, .hints = false},
    {.type = SelectionRequest,
     .handler = [](XEvent& e) { selection_requested(e.xselectionrequest); },
     .hints = false},
    {.type = SelectionClear,
     .handler = [](XEvent& e) { selection_cleared(e.xselectionclear); },
     .hints = false},
};

// Dispatch takes the first row of a type: a second one would never run.
constexpr bool event_types_differ() {
    for (std::size_t i = 0; i < std::size(event_rows); ++i)
        for (std::size_t j = i + 1; j < std::size(event_rows); ++j)
            if (event_rows[i].type == event_rows[j].type)
                return false;
    return true;
}
static_assert(event_types_differ(), "two rows for one event type");

// The rows by event type; a type without a row has none (ConfigureNotify,
// Expose, ButtonRelease, LeaveNotify, KeyRelease, ...).
constexpr std::array<event_entry, LASTEvent> event_table = [] {
    std::array<event_entry, LASTEvent> table{};
    for (const event_entry& row : event_rows)
        table[static_cast<std::size_t>(row.type)] = row;
    return table;
}();

// Events that only the server reports truthfully: any client may send a copy
// (XSendEvent) naming any window, and acting on one would make records for
// windows that never came, or forget live ones, or take the focus with a
// press or a crossing of no pointer, or install a colormap of its choosing.
// A synthetic UnmapNotify is different: it is how a client withdraws a
// window that was never mapped.
bool only_from_server(int type) {
    return type == CreateNotify || type == DestroyNotify || type == MapNotify ||
           type == ConfigureNotify || type == ButtonPress || type == EnterNotify ||
           type == MotionNotify || type == ColormapNotify;
}

} // namespace

void handle_event(XEvent& event) {
    if (event.xany.send_event && only_from_server(event.type))
        return;
    // A client given the focus in answer is told the time of what caused it.
    wm.event_time = time_of_event(event);
    // RandR's notifications are counted, and acted on before the next
    // event of another kind (a command must see the screens as they are).
    if (note_screen_change(event))
        return;
    // New heads change the work areas and the geometry of the desktops.
    const bool screens_changed = wm.screen_change_pending;
    follow_screen_changes();
    bool hints = screens_changed;
    if (event.type >= 0 && event.type < LASTEvent) {
        const event_entry& entry = event_table[static_cast<std::size_t>(event.type)];
        if (entry.handler) {
            entry.handler(event);
            hints = hints || entry.hints;
        }
    }
    push_after_event(hints);
}
