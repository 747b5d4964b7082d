// The kept session: PW_SESSION on the first screen's root, written from the
// push step whenever its text changes, kept or deleted when the manager goes.
#include "push/session.h"

#include <string>

#include "core/publish.h"
#include "core/state.h"
#include "hints/ewmh.h"
#include "model/session.h"
#include "model/session_text.h"

namespace {

Window session_root() {
    return wm.screens.empty() ? None : wm.screens[0].root_window;
}

void write_session() {
    const Window root = session_root();
    if (root == None || wm.pw_session == None)
        return;
    wm.session_due = false;
    const std::string text = format_session(capture_session());
    publish_text(root, wm.pw_session, hint_atom(hint::utf8_string), text);
}

} // namespace

bool session_may_change() {
    // What a session holds changes by a command, by the focus, by a window
    // that maps or goes, or by one that joins a group; the geometry, the
    // stacking, the titles clients give and the bar are no part of it.
    if (wm.session_due || wm.focus_requests != wm.pushed_focus_requests ||
        (wm.hint_changes & (hint_client_list | hint_window_desktops)))
        return true;
    for (const auto& [win, group] : wm.hint_stale_windows)
        if (group)
            return true;
    return false;
}

void push_session(bool may_change) {
    if (may_change)
        write_session();
}

void keep_session() {
    write_session();
    forget_published_property(session_root(), wm.pw_session);
    // Whoever runs meanwhile (tmpwm) may change or delete it.
    wm.session_due = true;
}

void drop_session() {
    const Window root = session_root();
    if (root == None || wm.pw_session == None)
        return;
    forget_published_property(root, wm.pw_session);
    XDeleteProperty(wm.display, root, wm.pw_session);
    // Written again should the manager go on (a newwm that fails).
    wm.session_due = true;
}
