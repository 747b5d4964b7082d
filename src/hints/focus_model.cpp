// The focus model of a client (the input hint of WM_HINTS and WM_TAKE_FOCUS
// in WM_PROTOCOLS), giving it the focus by that model, and event times.
#include "hints/focus_model.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "model/urgency.h"
#include "model/window.h"

namespace {

// Items lie packed four bytes apart, so item 1 starts at byte 4. There is no bounds check here:
// callers first compare the size of the bytes with items * 4.
std::uint32_t item32(const property_data& p, unsigned long i) {
    std::uint32_t u = 0;
    std::memcpy(&u, p.bytes.data() + i * 4, 4);
    return u;
}

} // namespace

// The ICCCM's WM_HINTS has nine fields. Clients older than its window group
// field write the first eight, which Xlib and xcb-icccm still take as
// hints; anything shorter they take as no hints at all, and so must the
// manager, or a client that wrote a stray flags word and a zero would
// never get the focus.
std::optional<input_hints> parse_wm_hints(const std::optional<property_data>& p) {
    constexpr unsigned long fewest_items = 8;
    if (!p || p->type != XA_WM_HINTS || p->format != 32 || p->items < fewest_items ||
        p->bytes.size() < p->items * 4)
        return std::nullopt;
    input_hints h;
    h.flags = static_cast<long>(item32(*p, 0));
    if (h.flags & InputHint)
        h.input = item32(*p, 1) != 0;
    h.urgency = (h.flags & XUrgencyHint) != 0;
    return h;
}

void take_wm_hints(managed_window& win, const std::optional<property_data>& p) {
    const std::optional<input_hints> h = parse_wm_hints(p);
    // A missing or malformed property counts as accepting input, the same default as in
    // input_hints.
    win.accepts_input = h ? h->input : true;
    // Called even without usable hints, then with false, so the urgency rules also hear that the
    // bit is gone.
    urgency_hint_read(win, h && h->urgency);
}

void read_wm_hints(managed_window& win) {
    take_wm_hints(
        win, read_property(win.xid, XA_WM_HINTS, 0, wm_hints_request.length, false, XA_WM_HINTS));
}

property_request wm_protocols_request() {
    return {wm.wm_protocols, 64, XA_ATOM};
}

void take_wm_protocols(managed_window& win, const std::optional<property_data>& p) {
    // Cleared before the checks, so a client that deletes or spoils its WM_PROTOCOLS loses an
    // earlier true.
    win.takes_focus = false;
    if (!p || p->type != XA_ATOM || p->format != 32 || p->bytes.size() < p->items * 4)
        return;
    for (unsigned long i = 0; i < p->items; ++i)
        if (item32(*p, i) == wm.wm_take_focus)
            win.takes_focus = true;
}

void read_wm_protocols(managed_window& win) {
    take_wm_protocols(win, read_property(win.xid, wm.wm_protocols, 0, 64, false, XA_ATOM));
}

void give_input_focus(managed_window& win) {
    Display* d = wm.display;
    // With accepts_input false and takes_focus true neither branch runs: the focus stays where it
    // is, and the client moves it itself when the message below arrives.
    if (win.accepts_input)
        XSetInputFocus(d, win.xid, RevertToPointerRoot, CurrentTime);
    else if (!win.takes_focus)
        XSetInputFocus(d, win.screen->key_win, RevertToPointerRoot, CurrentTime);
    if (!win.takes_focus)
        return;
    // The client is expected to pass this time on in its own XSetInputFocus, and ICCCM requires a
    // real timestamp in the message, not CurrentTime.
    send_protocol_message(win.xid, wm.wm_take_focus, focus_event_time());
}

// Each event structure keeps its time in its own place, so the field is read only through the
// member that matches the type.
Time time_of_event(const XEvent& e) {
    switch (e.type) {
    case KeyPress:
    case KeyRelease:
        return e.xkey.time;
    case ButtonPress:
    case ButtonRelease:
        return e.xbutton.time;
    case MotionNotify:
        return e.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
        return e.xcrossing.time;
    case PropertyNotify:
        return e.xproperty.time;
    case SelectionClear:
        return e.xselectionclear.time;
    case SelectionRequest:
        return e.xselectionrequest.time;
    default:
        return CurrentTime;
    }
}

Time focus_event_time() {
    // A time already known is reused, which spares the round trip below.
    if (wm.event_time != CurrentTime)
        return wm.event_time;
    // An empty append changes nothing but makes the server announce the
    // property with its time; only these appends touch this atom, and the
    // key window asks for the announcements.
    Display* d = wm.display;
    const Window w = current_screen().key_win;
    const Atom stamp = hint_atom(hint::pw_timestamp);
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    std::pair<Window, Atom> want{w, stamp};
    XEvent ev;
    // Blocks until the matching notify arrives and leaves other events queued in their order. The
    // predicate has no captures, as Xlib takes a plain function pointer, so the window and atom
    // travel through the argument; `want` outlives the call.
    XIfEvent(
        d, &ev,
        [](Display*, XEvent* e, XPointer arg) -> Bool {
            const auto* key = reinterpret_cast<const std::pair<Window, Atom>*>(arg);
            return e->type == PropertyNotify && e->xproperty.window == key->first &&
                   e->xproperty.atom == key->second;
        },
        reinterpret_cast<XPointer>(&want));
    // Kept so that further calls find it and need no second append.
    wm.event_time = ev.xproperty.time;
    return wm.event_time;
}
