// The pointer's place a window keeps for `warp`. It is asked through XCB and
// its answer collected only when the place is used: the query then costs no
// round trip of its own, and the place is the one at the moment the server
// took the question, as if the manager had waited. The place stays as it
// was when the window has gone.
#include "push/pointer_place.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "core/state.h"
#include "model/window.h"

namespace {

// Takes the answer into the record; false when it has not come yet.
bool take_answer(managed_window& win, bool wait) {
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    const managed_window::pending_pointer_query query = *win.pointer_query;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
        reply = xcb_query_pointer_reply(c, xcb_query_pointer_cookie_t{query.sequence}, &error);
    } else if (!xcb_poll_for_reply(c, query.sequence, &reply, &error)) {
        return false;
    }
    win.pointer_query.reset();
    auto* r = static_cast<xcb_query_pointer_reply_t*>(reply);
    if (r && (r->same_screen || query.any_screen)) {
        win.pointer_x = r->root_x;
        win.pointer_y = r->root_y;
    }
    std::free(error);
    std::free(reply);
    return true;
}

} // namespace

void ask_pointer_position(managed_window& win, Window window, bool any_screen) {
    drop_pointer_query(win);
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    win.pointer_query = managed_window::pending_pointer_query{
        xcb_query_pointer(c, static_cast<xcb_window_t>(window)).sequence, any_screen};
    wm.pointer_queries.push_back(win.xid);
}

void take_pointer_answers() {
    // An answer left waiting would stay in the connection's list of replies,
    // which every later reply is looked up in.
    std::erase_if(wm.pointer_queries, [](Window xid) {
        managed_window* w = lookup_window_by_xid(xid);
        return !w || !w->pointer_query || take_answer(*w, false);
    });
}

void save_pointer_position(managed_window& win) {
    ask_pointer_position(win, win.xid, false);
}

void settle_pointer_position(managed_window& win) {
    if (win.pointer_query)
        take_answer(win, true);
}
