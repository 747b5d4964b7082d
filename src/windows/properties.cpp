// A client changes a property of its window: the names, hints, protocols,
// transient-for and struts the manager follows are read again.
#include "windows/properties.h"

#include <X11/Xatom.h>

#include <string>

#include "core/state.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "hints/struts.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/window.h"
#include "windows/manage.h"

namespace {

// A name of the client changed; the title it is shown by may have too (the
// names are compared only when the event stream has subscribers).
void client_names_changed(managed_window& w) {
    const bool followed = !wm.stream.subscribers.empty();
    const std::string before = followed ? window_display_name(&w) : std::string();
    refresh_client_names(w);
    if (followed && before != window_display_name(&w))
        note_window_retitled(w);
    mark_window_list(*w.screen);
}

// Whether the manager follows this property of its clients.
bool followed_property(Atom atom) {
    return atom == XA_WM_NORMAL_HINTS || atom == XA_WM_NAME || atom == XA_WM_TRANSIENT_FOR ||
           atom == hint_atom(hint::net_wm_name) || atom == XA_WM_HINTS || atom == wm.wm_protocols;
}

bool is_name(Atom atom) {
    return atom == XA_WM_NAME || atom == hint_atom(hint::net_wm_name);
}

bool is_strut(Atom atom) {
    return atom == hint_atom(hint::net_wm_strut_partial) || atom == hint_atom(hint::net_wm_strut);
}

} // namespace

bool client_property_followed(Atom atom) {
    return followed_property(atom) || is_strut(atom);
}

bool same_client_property_read(Atom a, Atom b) {
    // Both names are read together, and both struts.
    if (is_name(a))
        return is_name(b);
    if (is_strut(a))
        return is_strut(b);
    return a == b && followed_property(a);
}

void client_property_changed(const XPropertyEvent& e) {
    if (is_strut(e.atom)) {
        refresh_kept_window(e.window);
        // The space docks reserve is part of the work area.
        wm.hints_due = true;
        return;
    }
    // The manager's own writes come back here too, and stop at this test.
    if (!followed_property(e.atom))
        return;
    managed_window* w = lookup_window_by_xid(e.window);
    if (!w)
        return;
    if (e.atom == XA_WM_HINTS)
        read_wm_hints(*w);
    else if (e.atom == wm.wm_protocols)
        read_wm_protocols(*w);
    else if (e.atom == XA_WM_NORMAL_HINTS) {
        refresh_size_hints(*w);
        if (w->state == NormalState)
            fit_window_to_frame(w);
    } else if (e.atom == XA_WM_TRANSIENT_FOR)
        read_transient_hint(*w);
    else
        client_names_changed(*w); // WM_NAME or _NET_WM_NAME
    // What the client changed may change the hints (urgency runs a hook,
    // which may do anything).
    wm.hints_due = true;
}
