// The pointer's place a window keeps for `warp`. It is asked through XCB and
// its answer collected only when the place is used: the query then costs no
// round trip of its own, and the place is the one at the moment the server
// took the question, as if the manager had waited. The place stays as it
// was when the window has gone.
#include "push/pointer_place.h"

#include <X11/Xlib-xcb.h>

#include <cstdlib>

#include "core/state.h"
#include "model/window.h"

void ask_pointer_position(managed_window& win, Window window, bool any_screen) {
    drop_pointer_query(win);
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    win.pointer_query = managed_window::pending_pointer_query{
        xcb_query_pointer(c, static_cast<xcb_window_t>(window)).sequence, any_screen};
}

void save_pointer_position(managed_window& win) {
    ask_pointer_position(win, win.xid, false);
}

void settle_pointer_position(managed_window& win) {
    if (!win.pointer_query)
        return;
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    xcb_generic_error_t* error = nullptr;
    const managed_window::pending_pointer_query query = *win.pointer_query;
    win.pointer_query.reset();
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(c, xcb_query_pointer_cookie_t{query.sequence}, &error);
    std::free(error);
    if (r && (r->same_screen || query.any_screen)) {
        win.pointer_x = r->root_x;
        win.pointer_y = r->root_y;
    }
    std::free(r);
}
