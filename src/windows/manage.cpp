// Managing windows: adoption, client properties, WM_STATE, fitting into frames,
// hiding and showing, withdrawal and forgetting, and the unmanaged names.
#include "windows/manage.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/number.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "frames/frame.h"
#include "frames/layout.h"
#include "groups/group.h"
#include "hints/ewmh.h"
#include "hints/focus_border.h"
#include "hints/focus_model.h"
#include "hints/fullscreen.h"
#include "hints/struts.h"
#include "hints/urgency.h"
#include "hints/window_types.h"
#include "hints/wm_state_hint.h"
#include "keys/keymaps.h"
#include "stream/stream.h"
#include "windows/title.h"
#include "windows/window.h"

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

// The resize increment of one dimension, 0 for none: an increment of 0 or
// below cannot be rounded to and counts as absent.
int increment(const XSizeHints& h, bool width) {
    if (!(h.flags & PResizeInc))
        return 0;
    int inc = width ? h.width_inc : h.height_inc;
    return inc > 0 ? inc : 0;
}

// Brings `wanted` down to `current` plus a whole number of increments,
// towards minus infinity.
long long round_to_increment(long long wanted, long long current, long long inc) {
    if (inc <= 0)
        return wanted;
    long long d = wanted - current;
    long long r = d % inc; // carries the sign of d
    if (d < 0 && r != 0)
        d -= inc;
    return current + d - r;
}

int clamp_size(long long v) {
    // A frame smaller than twice the border, or a hostile hint, must not
    // turn into a size the server refuses (0) or misreads (negative).
    if (v < 1)
        return 1;
    if (v > 65535)
        return 65535;
    return static_cast<int>(v);
}

area frame_box_of(const frame& f) {
    return area{f.x, f.y, f.width, f.height};
}

managed_window* window_or_current(managed_window* win) {
    return win ? win : focused_window();
}

// Position, size and border in one request.
void send_geometry(const managed_window& win) {
    XWindowChanges c{};
    c.x = win.x + win.screen->x;
    c.y = win.y + win.screen->y;
    c.width = clamp_size(win.width);
    c.height = clamp_size(win.height);
    c.border_width = win.border < 0 ? 0 : win.border;
    XConfigureWindow(wm.display, win.xid, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
}

window_geometry geometry_of(const managed_window& win) {
    return window_geometry{win.x, win.y, win.width, win.height, win.border};
}

void store_geometry(managed_window& win, const window_geometry& g) {
    win.x = g.x;
    win.y = g.y;
    win.width = g.width;
    win.height = g.height;
    win.border = g.border;
}

} // namespace

// ---------------------------------------------------------------------------
// The fitting rules

window_geometry size_for_frame(bool transient, const XSizeHints& hints, window_geometry current,
                               const area& f, int border) {
    const long long b = border;
    long long w = 0;
    long long h = 0;
    if (transient) {
        w = current.width;
        h = current.height;
        if (w + 2 * b > f.width)
            w = f.width - 2 * b;
        if (h + 2 * b > f.height)
            h = f.height - 2 * b;
    } else {
        if (hints.flags & PMaxSize) {
            w = hints.max_width;
            h = hints.max_height;
        } else {
            w = f.width - 2 * b;
            h = f.height - 2 * b;
        }
        // The frame's full size is the limit; only a larger maximum is cut to
        // what lies inside the borders.
        if (w > f.width)
            w = f.width - 2 * b;
        if (h > f.height)
            h = f.height - 2 * b;
    }
    w = round_to_increment(w, current.width, increment(hints, true));
    h = round_to_increment(h, current.height, increment(hints, false));
    current.width = clamp_size(w);
    current.height = clamp_size(h);
    current.border = border;
    return current;
}

window_geometry place_in_frame(window_geometry g, const area& f, int gravity) {
    const long long b = g.border;
    // Each axis on its own; a gravity that is none of the nine leaves the place.
    switch (gravity_column(gravity)) {
    case 0:
        g.x = f.x;
        break;
    case 1:
        g.x = static_cast<int>(f.x + (f.width - 2 * b) / 2 - g.width / 2);
        break;
    case 2:
        g.x = static_cast<int>(f.x + f.width - g.width - b);
        break;
    }
    switch (gravity_row(gravity)) {
    case 0:
        g.y = f.y;
        break;
    case 1:
        g.y = static_cast<int>(f.y + (f.height - 2 * b) / 2 - g.height / 2);
        break;
    case 2:
        g.y = static_cast<int>(f.y + f.height - g.height - b);
        break;
    }
    return g;
}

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

void refresh_client_names(managed_window& win) {
    const auto [net_wm_name, wm_name] = client_title_reads();
    const property_request reads[] = {net_wm_name, wm_name, wm_class_read};
    auto got = read_properties(win.xid, reads);
    if (auto title = client_title_from(win.xid, got[0], got[1]))
        win.client_title = std::move(*title);
    take_wm_class(win, got[2]);
}

void refresh_size_hints(managed_window& win) {
    take_size_hints(win, read_one(win.xid, size_hints_read));
}

void read_transient_hint(managed_window& win) {
    take_transient_hint(win, read_one(win.xid, transient_read));
}

void choose_window_gravity(managed_window& win) {
    if (win.transient)
        win.gravity = wm.set.transgravity;
    else if (win.hints && (win.hints->flags & PMaxSize))
        win.gravity = wm.set.maxsizegravity;
    else
        win.gravity = wm.set.wingravity;
}

namespace {

// The title's two rows: WM_NAME's comes first, so that a title from
// _NET_WM_NAME, when there is one, takes its place.
void take_wm_name_title(managed_window& win, const std::optional<property_data>& p) {
    if (auto title = client_title_from(win.xid, std::nullopt, p))
        win.client_title = std::move(*title);
}

void take_net_wm_name_title(managed_window& win, const std::optional<property_data>& p) {
    if (auto title = client_title_from(win.xid, p, std::nullopt))
        win.client_title = std::move(*title);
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

int read_wm_state(const managed_window& win) {
    auto p = read_property(win.xid, wm.wm_state_atom, 0, 2, false, wm.wm_state_atom);
    if (!is_32bit(p, wm.wm_state_atom, 1))
        return WithdrawnState;
    return static_cast<int>(item32(*p, 0));
}

void write_wm_state(managed_window& win, int state) {
    win.state = state;
    // The property is the manager's: written again with the value it holds,
    // it would only wake every client that watches it.
    if (win.written_wm_state == state)
        return;
    win.written_wm_state = state;
    long data[2] = {state, None};
    XChangeProperty(wm.display, win.xid, wm.wm_state_atom, wm.wm_state_atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
    // A window that is no longer shown is no longer fullscreen.
    if (state != NormalState)
        drop_fullscreen(win);
    write_net_wm_state(win);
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

void adopt_existing_windows(screen_info& screen) {
    Display* d = wm.display;
    const std::optional<std::vector<Window>> children = root_children(screen);
    if (!children)
        return;
    for (const Window child : *children) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(d, child, &attr))
            continue;
        if (is_manager_window(child, screen) || attr.override_redirect || name_is_unmanaged(child))
            continue;
        if (wm.xinerama_active && (attr.x < screen.x || attr.x > screen.x + screen.width ||
                                   attr.y < screen.y || attr.y > screen.y + screen.height))
            continue;
        // A corner on the edge shared by two heads passes both heads' test;
        // the head scanned first keeps the window.
        if (lookup_window_by_xid(child))
            continue;
        managed_window* win = create_window_record(screen, child);
        if (attr.map_state == IsViewable ||
            (attr.map_state == IsUnmapped && read_wm_state(*win) == IconicState))
            map_managed_window(*win);
    }
}

bool map_managed_window(managed_window& win) {
    // Reads the window type and the client's initial _NET_WM_STATE too,
    // before the manager writes its own over it.
    refresh_client_info(win);
    if (keep_out_of_frames(win))
        return false;
    // Without a title of the user's, a visible name left by an earlier run
    // (before a restart) or by another manager no longer holds.
    if (!win.has_user_title && hint_atom(hint::net_wm_visible_name) != None)
        XDeleteProperty(wm.display, win.xid, hint_atom(hint::net_wm_visible_name));
    win.number = number_pool_request(*wm.window_numbers);
    grab_top_keymap_keys(win.xid);
    list_unlink(win.link);
    insert_window_sorted(win, wm.mapped_windows);
    number_window_in_all_groups(win);
    win.focus_stamp = 0;
    // Iconic until it is shown; a window shown at once goes straight to
    // NormalState, and WM_STATE is written once, with the state it ends in.
    win.state = IconicState;
    window_hints_mapped(win);
    paint_new_window_border(win);
    win.ever_managed = true;
    stream_window_managed(win);
    const bool show = win.transient ? wm.rudeness.show_new_transient : wm.rudeness.show_new_normal;
    if (!show) {
        write_wm_state(win, IconicState);
        if (win.transient)
            show_marked_format(0, 0, "New transient window %d (%s)", win.number,
                               window_display_name(&win));
        else
            show_marked_format(0, 0, "New window %d (%s)", win.number, window_display_name(&win));
        apply_initial_urgency(win);
        return true;
    }
    // The hooks that activation runs may do anything, even let the record
    // go: it is looked up again afterwards.
    const Window xid = win.xid;
    activate_window(&win);
    if (managed_window* w = lookup_window_by_xid(xid)) {
        if (w->state == IconicState)
            write_wm_state(*w, IconicState);
        apply_initial_urgency(*w);
        if (w->fullscreen_wanted)
            enter_fullscreen(*w);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Fitting

void fit_window_to_frame_unsynced(managed_window& win) {
    if (win.fullscreen && win.screen) {
        // The whole head, whatever the padding and the docks keep free.
        store_geometry(win, window_geometry{0, 0, win.screen->width, win.screen->height, 0});
    } else if (frame* f = window_frame(win)) {
        const area box = frame_box_of(*f);
        window_geometry g =
            size_for_frame(win.transient, *win.hints, geometry_of(win), box, wm.set.border);
        store_geometry(win, place_in_frame(g, box, win.gravity));
    }
    send_geometry(win);
}

void fit_window_to_frame(managed_window* w) {
    managed_window* win = window_or_current(w);
    if (!win)
        return;
    fit_window_to_frame_unsynced(*win);
}

void force_refit_window(managed_window* w) {
    managed_window* win = window_or_current(w);
    if (!win)
        return;
    if (win->fullscreen) {
        fit_window_to_frame_unsynced(*win);
        return;
    }
    if (frame* f = window_frame(*win)) {
        const area box = frame_box_of(*f);
        window_geometry g =
            size_for_frame(false, *win->hints, geometry_of(*win), box, wm.set.border);
        store_geometry(*win, place_in_frame(g, box, win->gravity));
    }
    Display* d = wm.display;
    const XSizeHints& h = *win->hints;
    // A size the client has not seen, so that it redraws once the real one comes.
    if (!(h.flags & PResizeInc)) {
        XResizeWindow(d, win->xid, static_cast<unsigned>(clamp_size(win->width + 1LL)),
                      static_cast<unsigned>(clamp_size(win->height + 1LL)));
    } else {
        const int wi = increment(h, true);
        const int hi = increment(h, false);
        XMoveResizeWindow(d, win->xid, win->x + win->screen->x, win->y + win->screen->y,
                          static_cast<unsigned>(clamp_size(win->width + (wi ? wi : 1LL))),
                          static_cast<unsigned>(clamp_size(win->height + (hi ? hi : 1LL))));
    }
    // The server carries out both in order and the client gets a
    // ConfigureNotify for each; waiting in between would change nothing.
    send_geometry(*win);
}

// ---------------------------------------------------------------------------
// Hiding and showing

void conceal_window(managed_window& win) {
    Display* d = wm.display;
    win.host_frame = -1;
    XSelectInput(d, win.xid, client_event_mask & ~StructureNotifyMask);
    XUnmapWindow(d, win.xid);
    XSelectInput(d, win.xid, client_event_mask);
    write_wm_state(win, IconicState);
}

void raise_managed_window(managed_window& win) {
    raise_tiled_window(win);
    window_hints_raised(win);
}

void reveal_window(managed_window& win) {
    raise_managed_window(win);
    if (win.state == IconicState) {
        XMapWindow(wm.display, win.xid);
        write_wm_state(win, NormalState);
    }
}

void conceal_covered_windows(managed_window& win) {
    frame* f = frame_showing_window(win);
    if (!f)
        return;
    const int number = f->number;
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.state == NormalState && w.host_frame == number && !frame_showing_window(w))
            conceal_window(w);
}

// ---------------------------------------------------------------------------
// Withdrawal and forgetting

void return_to_withdrawn(managed_window& win) {
    if (win.number == -1)
        report_error("Attempting to withdraw '%s' with number -1!\n", window_display_name(&win));
    stream_window_withdrawn(win);
    number_pool_release(*wm.window_numbers, win.number);
    win.number = -1;
    // The frame it was in has been refilled by now; a stale frame number
    // would keep the window out of new frames once it is mapped again.
    win.host_frame = -1;
    list_move_back(win.link, wm.unmapped_windows);
    unnumber_window_in_all_groups(win);
    XRemoveFromSaveSet(wm.display, win.xid);
    write_wm_state(win, WithdrawnState);
    window_hints_withdrawn(win);
}

void forget_window(managed_window& win) {
    window_hints_forgotten(win);
    list_unlink(win.link);
    drop_window_from_all_groups(win);
    free_window_record(&win);
}

// ---------------------------------------------------------------------------
// Names that are never managed

void add_unmanaged_name(const std::string& name) {
    wm.unmanaged_names.push_back(name);
}

void clear_unmanaged_names() {
    wm.unmanaged_names.clear();
    wm.unmanaged_names.shrink_to_fit();
}

std::optional<std::string> list_unmanaged_names() {
    if (wm.unmanaged_names.empty())
        return std::nullopt;
    std::string text;
    for (const std::string& n : wm.unmanaged_names) {
        text += n;
        text += '\n';
    }
    text.pop_back();
    return text;
}
