// Taking clients on: the windows already there at start-up, what a client
// says of itself (names, hints, types, states), read in one round trip when
// it maps, and WM_STATE as another manager left it.
#include "windows/manage.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/globals.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/ewmh.h"
#include "hints/focus_model.h"
#include "hints/window_types.h"
#include "hints/wm_state_hint.h"
#include "model/manage.h"
#include "model/window.h"
#include "push/pointer_place.h"
#include "windows/title.h"

namespace {

// Item i of a format-32 property as the signed 32-bit value the client wrote.
long item32(const property_data& p, unsigned long i) {
    std::uint32_t u = 0;
    std::memcpy(&u, p.bytes.data() + i * 4, 4);
    return static_cast<std::int32_t>(u);
}

bool is_32bit(const std::optional<property_data>& p, Atom type, unsigned long min_items) {
    return p && p->type == type && p->format == 32 && p->items >= min_items &&
           p->bytes.size() >= p->items * 4;
}

// WM_NAME as bytes, for the unmanaged names: at most 400 bytes, type STRING
// only, cut at a zero byte.
std::optional<std::string> read_wm_name(Window xid) {
    auto p = read_property(xid, XA_WM_NAME, 0, 100, false, XA_STRING);
    if (!p || p->type != XA_STRING || p->format != 8 || p->items == 0)
        return std::nullopt;
    std::string text = p->bytes.substr(0, p->items);
    if (std::size_t zero = text.find('\0'); zero != std::string::npos)
        text.erase(zero);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading the client

namespace {

// What refresh_client_info reads besides the title, all in one round trip.
constexpr property_request wm_class_read{XA_WM_CLASS, 1024, XA_STRING};
constexpr property_request size_hints_read{XA_WM_NORMAL_HINTS, 18, XA_WM_SIZE_HINTS};
constexpr property_request transient_read{XA_WM_TRANSIENT_FOR, 1, XA_WINDOW};

std::optional<property_data> read_one(Window xid, const property_request& r) {
    return read_property(xid, r.property, 0, r.length, false, r.requested_type);
}

void take_wm_class(managed_window& win, const std::optional<property_data>& p) {
    // WM_CLASS is two zero-terminated texts, instance then class. A client may
    // leave out the terminators: the instance then runs to the end of the
    // data and there is no class.
    if (!p || p->type != XA_STRING || p->format != 8 || p->items == 0)
        return;
    const std::string& data = p->bytes;
    std::size_t end_name = data.find('\0');
    if (end_name != std::string::npos) {
        std::size_t end_class = data.find('\0', end_name + 1);
        if (end_class == std::string::npos)
            end_class = data.size();
        win.res_class = data.substr(end_name + 1, end_class - end_name - 1);
        win.res_name = data.substr(0, end_name);
    } else {
        win.res_name = data;
    }
}

void take_size_hints(managed_window& win, const std::optional<property_data>& p) {
    // WM_NORMAL_HINTS is 18 longs; older clients write 15. Every flag is kept
    // only when the items it refers to are present, so a short property can
    // never hand over values that were not sent.
    if (!is_32bit(p, XA_WM_SIZE_HINTS, 1))
        return;
    const unsigned long n = p->items;
    auto at = [&](unsigned long i) { return static_cast<int>(item32(*p, i)); };
    const long flags = item32(*p, 0);
    XSizeHints h{};
    auto take = [&](long bits, unsigned long last_item) {
        if (n > last_item)
            h.flags |= flags & bits;
    };
    take(USPosition | PPosition, 2);
    take(USSize | PSize, 4);
    take(PMinSize, 6);
    take(PMaxSize, 8);
    take(PResizeInc, 10);
    take(PAspect, 14);
    take(PBaseSize, 16);
    take(PWinGravity, 17);
    if (n > 2) {
        h.x = at(1);
        h.y = at(2);
    }
    if (n > 4) {
        h.width = at(3);
        h.height = at(4);
    }
    if (n > 6) {
        h.min_width = at(5);
        h.min_height = at(6);
    }
    if (n > 8) {
        h.max_width = at(7);
        h.max_height = at(8);
    }
    if (n > 10) {
        h.width_inc = at(9);
        h.height_inc = at(10);
    }
    if (n > 14) {
        h.min_aspect.x = at(11);
        h.min_aspect.y = at(12);
        h.max_aspect.x = at(13);
        h.max_aspect.y = at(14);
    }
    if (n > 16) {
        h.base_width = at(15);
        h.base_height = at(16);
    }
    if (n > 17)
        h.win_gravity = at(17);
    *win.hints = h;
}

void take_transient_hint(managed_window& win, const std::optional<property_data>& p) {
    if (is_32bit(p, XA_WINDOW, 1)) {
        win.transient = 1;
        win.transient_owner = static_cast<Window>(static_cast<std::uint32_t>(item32(*p, 0)));
    } else {
        win.transient = win.typed_transient ? 1 : 0;
        win.transient_owner = None;
    }
}

} // namespace

void refresh_size_hints(managed_window& win) {
    take_size_hints(win, read_one(win.xid, size_hints_read));
}

void read_transient_hint(managed_window& win) {
    take_transient_hint(win, read_one(win.xid, transient_read));
}

namespace {

// The title's two rows: WM_NAME's comes first, so that a title from
// _NET_WM_NAME, when there is one, takes its place.
void take_wm_name_title(managed_window& win, const std::optional<property_data>& p) {
    if (auto title = client_title_from(win.xid, std::nullopt, p)) {
        win.client_title = std::move(*title);
        win.title_from_net_wm_name = false;
    }
}

void take_net_wm_name_title(managed_window& win, const std::optional<property_data>& p) {
    if (auto title = client_title_from(win.xid, p, std::nullopt)) {
        win.client_title = std::move(*title);
        win.title_from_net_wm_name = true;
    }
}

// One client property a window being mapped is judged by: the read (some
// name atoms the manager interned, so it is made when asked for) and the
// function that takes the reply into the record. Each reader checks type,
// format and length itself; a missing reply is passed on as none.
struct client_property {
    property_request (*request)();
    void (*take)(managed_window& win, const std::optional<property_data>& reply);
};

// Everything a newly mapped window needs of its client, read as one batch
// in one round trip with the window's geometry: a property more is a row more.
constexpr client_property map_properties[] = {
    {.request = [] { return client_title_reads().second; }, .take = take_wm_name_title},
    {.request = [] { return client_title_reads().first; }, .take = take_net_wm_name_title},
    {.request = [] { return wm_class_read; }, .take = take_wm_class},
    {.request = [] { return size_hints_read; }, .take = take_size_hints},
    {.request = [] { return transient_read; }, .take = take_transient_hint},
    // After WM_TRANSIENT_FOR: a dialog-like type makes a transient window too.
    {.request = window_type_request, .take = take_window_type},
    {.request = [] { return wm_hints_request; }, .take = take_wm_hints},
    {.request = wm_protocols_request, .take = take_wm_protocols},
    {.request = initial_state_request,
     .take =
         [](managed_window& win, const std::optional<property_data>& p) {
             take_initial_window_state(win, p);
             win.fullscreen_wanted = lists_state(p, hint_atom(hint::net_wm_state_fullscreen));
         }},
};

} // namespace

void refresh_client_names(managed_window& win) {
    const auto [net_wm_name, wm_name] = client_title_reads();
    const property_request reads[] = {net_wm_name, wm_name, wm_class_read};
    auto got = read_properties(win.xid, reads);
    take_wm_name_title(win, got[1]);
    take_net_wm_name_title(win, got[0]);
    take_wm_class(win, got[2]);
    // The visible name follows the title.
    note_window_hint_change(win);
}

void refresh_client_info(managed_window& win) {
    // The properties, the colormap and the geometry all go out before the
    // first reply is awaited.
    std::array<pending_property, std::size(map_properties)> pending;
    for (std::size_t i = 0; i < std::size(map_properties); ++i) {
        const property_request r = map_properties[i].request();
        pending[i] = request_property(win.xid, r.property, 0, r.length, false, r.requested_type);
    }
    xcb_connection_t* c = XGetXCBConnection(wm.display);
    const xcb_window_t xid = static_cast<xcb_window_t>(win.xid);
    const xcb_get_window_attributes_cookie_t attributes_cookie = xcb_get_window_attributes(c, xid);
    const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(c, xid);
    for (std::size_t i = 0; i < std::size(map_properties); ++i)
        map_properties[i].take(win, collect_property(pending[i]));
    // Replies and errors from XCB are malloc'ed; an error (the window has
    // gone) comes back here, never to the Xlib error handler, and leaves the
    // record as it was.
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, attributes_cookie, &error), std::free);
    std::free(error);
    error = nullptr;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, geometry_cookie, &error), std::free);
    std::free(error);
    if (attributes && geometry) {
        win.colormap = attributes->colormap;
        // Records hold positions relative to their screen, which under
        // Xinerama need not start at the root's origin.
        win.x = geometry->x - win.screen->x;
        win.y = geometry->y - win.screen->y;
        win.width = geometry->width;
        win.height = geometry->height;
        win.border = geometry->border_width;
    }
    choose_window_gravity(win);
}

bool name_is_unmanaged(Window xid) {
    if (wm.unmanaged_names.empty())
        return false;
    auto name = read_wm_name(xid);
    if (!name)
        return false;
    for (const std::string& n : wm.unmanaged_names)
        if (n == *name)
            return true;
    return false;
}

int wm_state_of(const std::optional<property_data>& p) {
    if (!is_32bit(p, wm.wm_state_atom, 1))
        return WithdrawnState;
    return static_cast<int>(item32(*p, 0));
}

int read_wm_state(const managed_window& win) {
    return wm_state_of(read_property(win.xid, wm.wm_state_atom, 0, 2, false, wm.wm_state_atom));
}

// ---------------------------------------------------------------------------
// Adoption and mapping

std::optional<std::vector<Window>> root_children(const screen_info& screen) {
    Window root_return = None;
    Window parent_return = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(wm.display, screen.root_window, &root_return, &parent_return, &children,
                    &count))
        return std::nullopt;
    std::unique_ptr<Window, xfree_deleter> owned(children);
    return std::vector<Window>(children, children + count);
}

std::vector<child_window> take_stock_of_root(const screen_info& screen) {
    std::vector<child_window> stock;
    const std::optional<std::vector<Window>> children = root_children(screen);
    if (!children)
        return stock;
    Window level = None;
    for (const Window child : *children) {
        child_window c{child, {}};
        if (!XGetWindowAttributes(wm.display, child, &c.attr))
            continue;
        if (!c.attr.override_redirect && c.attr.map_state == IsViewable &&
            !is_manager_window(child, screen))
            level = child;
        stock.push_back(c);
    }
    settle_own_windows(screen.root_window, level);
    return stock;
}

void adopt_existing_windows(screen_info& screen) {
    for (const child_window& c : take_stock_of_root(screen)) {
        const Window child = c.xid;
        const XWindowAttributes& attr = c.attr;
        // Known already: restored from the kept session, or, when a corner
        // on the edge shared by two heads passes both heads' test below,
        // taken by the head scanned first.
        if (lookup_window_by_xid(child))
            continue;
        if (is_manager_window(child, screen) || attr.override_redirect || name_is_unmanaged(child))
            continue;
        if (wm.xinerama_active && (attr.x < screen.x || attr.x > screen.x + screen.width ||
                                   attr.y < screen.y || attr.y > screen.y + screen.height))
            continue;
        managed_window* win = take_window(screen, child);
        if (attr.map_state == IsViewable ||
            (attr.map_state == IsUnmapped && read_wm_state(*win) == IconicState))
            manage_window(*win);
    }
}

managed_window* take_window(screen_info& screen, Window xid) {
    managed_window* win = create_window_record(screen, xid);
    XSelectInput(wm.display, xid, client_event_mask);
    // Where the pointer is now: the place `warp` gives the window until it
    // has had the focus.
    ask_pointer_position(*win, screen.root_window, true);
    return win;
}

bool manage_window(managed_window& win) {
    // Reads the window type and the client's initial _NET_WM_STATE too,
    // before the manager writes its own over it.
    refresh_client_info(win);
    if (keep_out_of_frames(win))
        return false;
    map_managed_window(win);
    return true;
}
