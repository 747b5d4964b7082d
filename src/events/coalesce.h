// Looking ahead in the event queue: a client may send configure requests
// and property changes by the hundred thousand, and those of one window
// that are already queued are answered once, by the last of them.
#pragma once

#include <X11/Xlib.h>

// Takes the configure requests of e's window that are already queued out of
// the queue and folds them into `e`: each value a later one asks replaces
// the earlier one. The look-ahead stops at an event that changes how the
// window is held (a map request, an unmap, a destruction, a reparenting, a
// client message about it), so nothing is answered out of its order.
void absorb_queued_configure_requests(XConfigureRequestEvent& e);

// Takes out of the queue the property changes of e's window that the same
// read answers as e's (a followed property, or the other of its pair: the
// two names, the two struts); the read made for `e` covers them, as it sees
// the latest values. Returns the time of the last change taken (e's own
// when none was).
Time absorb_queued_property_changes(const XPropertyEvent& e);

// From now on, a configure request or a property change that Xlib reads
// right behind one of the same window and kind is folded into that one as
// it is read (the values of a later request replace the earlier ones), so
// that no flood makes the queue grow.
void fold_events_as_read();
