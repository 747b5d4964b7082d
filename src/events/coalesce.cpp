// Requests and changes of one window that a later one makes moot, folded
// as Xlib reads them and taken out of the queue when one is handled, so
// that a client's flood costs one answer and no memory.
#include "events/coalesce.h"

#include "core/state.h"
#include "windows/properties.h"

// The library's own header for extensions: event converters and the queue.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

// The window whose handling an event changes: a configure request or a
// property change is never taken from behind one of these.
Window held_window_of(const XEvent& e) {
    switch (e.type) {
    case CreateNotify:
        return e.xcreatewindow.window;
    case DestroyNotify:
        return e.xdestroywindow.window;
    case UnmapNotify:
        return e.xunmap.window;
    case MapRequest:
        return e.xmaprequest.window;
    case ReparentNotify:
        return e.xreparent.window;
    case ClientMessage:
        return e.xclient.window;
    default:
        return None;
    }
}

// How many events of other windows or kinds one look-ahead steps over:
// they go back in their order, so this bounds its work per event handled.
constexpr int step_over_limit = 64;

struct look_ahead {
    int type = 0;
    Window window = None;
    Atom atom = None; // property changes only
};

// Two changes of one window's properties that one read answers.
bool same_property_read(const XPropertyEvent& a, const XPropertyEvent& b) {
    return a.window == b.window && client_property_followed(a.atom) &&
           same_client_property_read(a.atom, b.atom);
}

bool is_match(const XEvent& ev, const look_ahead& l) {
    if (ev.type != l.type)
        return false;
    if (l.type == ConfigureRequest)
        return ev.xconfigurerequest.window == l.window;
    XPropertyEvent first{};
    first.window = l.window;
    first.atom = l.atom;
    return same_property_read(first, ev.xproperty);
}

// Each value the later request asks replaces the earlier one's.
void fold_request(XConfigureRequestEvent& e, const XConfigureRequestEvent& later) {
    if (later.value_mask & CWX)
        e.x = later.x;
    if (later.value_mask & CWY)
        e.y = later.y;
    if (later.value_mask & CWWidth)
        e.width = later.width;
    if (later.value_mask & CWHeight)
        e.height = later.height;
    if (later.value_mask & CWBorderWidth)
        e.border_width = later.border_width;
    if (later.value_mask & CWSibling)
        e.above = later.above;
    if (later.value_mask & CWStackMode)
        e.detail = later.detail;
    e.value_mask |= later.value_mask;
}

// The event Xlib queued last, which a converter may fold a new one into:
// the library calls it with the queue as it stands and leaves out an event
// it declines, "stashed away for many-to-one compression".
XEvent* last_queued(Display* d) {
    return d->tail ? &d->tail->event : nullptr;
}

// Xlib converts each event as it reads it; these fold a configure request
// or a property change into the one queued just before it, of the same
// window and kind, so that a client that floods the server makes the queue
// no longer. Each reading of the connection takes all Xlib finds there,
// and under such a flood the server sends events about as fast as they are
// read whenever the manager is slow to get a processor: looking ahead only
// when an event is handled would come too late to keep the queue, and the
// memory, from growing.
Bool fold_configure_request(Display* d, XEvent* event, xEvent* wire) {
    if (!wm.folding.configure_request(d, event, wire))
        return False;
    XEvent* last = last_queued(d);
    if (!last || last->type != ConfigureRequest ||
        last->xconfigurerequest.window != event->xconfigurerequest.window)
        return True;
    fold_request(last->xconfigurerequest, event->xconfigurerequest);
    return False;
}

Bool fold_property_change(Display* d, XEvent* event, xEvent* wire) {
    if (!wm.folding.property_notify(d, event, wire))
        return False;
    XEvent* last = last_queued(d);
    if (!last || last->type != PropertyNotify ||
        !same_property_read(last->xproperty, event->xproperty))
        return True;
    // The read the queued one brings about sees this change too.
    last->xproperty.time = event->xproperty.time;
    last->xproperty.state = event->xproperty.state;
    return False;
}

// Hands each queued event that `l` matches to `take`. Only what Xlib has
// already read is looked at, never the connection: a client that never
// stops cannot keep the manager in here, away from the events of others,
// nor make the queue grow while it is. XCheckIfEvent would read the
// connection each time it finds nothing and scan the whole queue again.
template <class Take> void take_queued(const look_ahead& l, Take take) {
    XEvent passed[step_over_limit];
    int kept = 0;
    while (kept < step_over_limit && XQLength(wm.display) > 0) {
        XEvent ev;
        XNextEvent(wm.display, &ev); // the queue is not empty: nothing is read
        if (is_match(ev, l)) {
            take(ev);
            continue;
        }
        passed[kept++] = ev;
        if (held_window_of(ev) == l.window)
            break;
    }
    // Back at the head, the last first, so that they stand as they stood.
    while (kept > 0)
        XPutBackEvent(wm.display, &passed[--kept]);
}

} // namespace

void absorb_queued_configure_requests(XConfigureRequestEvent& e) {
    take_queued({.type = ConfigureRequest, .window = e.window},
                [&](const XEvent& later) { fold_request(e, later.xconfigurerequest); });
}

Time absorb_queued_property_changes(const XPropertyEvent& e) {
    Time last = e.time;
    take_queued({.type = PropertyNotify, .window = e.window, .atom = e.atom},
                [&](const XEvent& later) { last = later.xproperty.time; });
    return last;
}

void fold_events_as_read() {
    wm.folding.configure_request =
        XESetWireToEvent(wm.display, ConfigureRequest, fold_configure_request);
    wm.folding.property_notify = XESetWireToEvent(wm.display, PropertyNotify, fold_property_change);
}
