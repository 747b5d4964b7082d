// The desktop hints: their atoms, the manager's identity, the root's lists of
// windows and desktops, the hints on managed windows, and the requests that
// pagers, launchers and applications send.
#include "hints/ewmh.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/publish.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "core/xprop.h"
#include "hints/wm_state_hint.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/fullscreen.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/reserved.h"
#include "model/urgency.h"
#include "model/window.h"

namespace {

constexpr const char* manager_name = "paneward";

// The first screen record of each X screen: under Xinerama the heads share one root.
bool first_of_its_root(int i) {
    for (int j = 0; j < i; ++j)
        if (wm.screens[j].root_window == wm.screens[i].root_window)
            return false;
    return true;
}

// More than one means that several heads share this root, which decides how the work area is
// published.
int heads_of_root(Window root) {
    int n = 0;
    for (int i = 0; i < wm.screens.size(); ++i)
        if (wm.screens[i].root_window == root)
            ++n;
    return n;
}

// Xlib takes 32-bit property data as an array of long, whatever the size of long, so window ids
// are widened before publishing.
long as_long(Window w) {
    return static_cast<long>(w);
}

// The check property sits on the root and on key_win, both naming key_win. A client follows the
// root's value and trusts it only if that window names itself, so a value left by a dead manager
// is recognised. key_win is therefore completed before the root points to it.
void publish_identity(const screen_info& s) {
    const long check[] = {as_long(s.key_win)};
    publish_longs(s.key_win, hint_atom(hint::net_supporting_wm_check), XA_WINDOW, check);
    publish_text(s.key_win, hint_atom(hint::net_wm_name), hint_atom(hint::utf8_string),
                 manager_name);
    publish_longs(s.root_window, hint_atom(hint::net_supporting_wm_check), XA_WINDOW, check);
    std::vector<long> supported;
    // Only atoms flagged in the table are announced; the rest are interned for use here without
    // being claimed as supported hints.
    for (const hint_atom_entry& e : hint_atom_table)
        if (e.supported)
            supported.push_back(static_cast<long>(hint_atom(e.id)));
    publish_longs(s.root_window, hint_atom(hint::net_supported), XA_ATOM, supported);
}

// Position of each group in wm.all_groups, the order `groups` lists them.
int group_count() {
    return static_cast<int>(list_count(wm.all_groups));
}

// Gives -1 for null or a group that is not listed. Callers must not publish that value as a
// desktop number.
int group_index(const window_group* group) {
    int i = 0;
    for (window_group& g : each<window_group>(wm.all_groups)) {
        if (&g == group)
            return i;
        ++i;
    }
    return -1;
}

// The inverse of group_index, for indexes sent by clients. With three groups 2 gives the last one,
// while 3 and -1 give null.
window_group* group_at(long index) {
    if (index < 0)
        return nullptr;
    long i = 0;
    for (window_group& g : each<window_group>(wm.all_groups))
        if (i++ == index)
            return &g;
    return nullptr;
}

// Group positions serve as desktop numbers, not the groups' own numbers. With groups numbered 0
// and 5, the second is desktop 1.
void publish_desktops(const screen_info& s) {
    const Window root = s.root_window;
    const int count = group_count();
    const long number[] = {count};
    publish_longs(root, hint_atom(hint::net_number_of_desktops), XA_CARDINAL, number);

    // The joined names are rebuilt only after the group list has changed. Groups "default" and
    // "mail" give 13 bytes, each name closed by a zero. An unnamed group still adds its zero, so
    // later names keep their positions.
    if (wm.desktop_names_generation != wm.group_generation) {
        wm.desktop_names.clear();
        for (window_group& g : each<window_group>(wm.all_groups)) {
            if (g.name)
                wm.desktop_names.append(g.name->c_str()); // up to a zero byte, which would end it
            wm.desktop_names.push_back('\0');
        }
        wm.desktop_names_generation = wm.group_generation;
    }
    publish_text(root, hint_atom(hint::net_desktop_names), hint_atom(hint::utf8_string),
                 wm.desktop_names);

    // Without a current group the index would be -1, which a cardinal cannot express, so desktop 0
    // is named.
    const long current[] = {std::max(0, group_index(wm.active_group))};
    publish_longs(root, hint_atom(hint::net_current_desktop), XA_CARDINAL, current);

    // The recorded root size is preferred; Xlib's own figure serves for an X screen that has no
    // record.
    const bool known = s.x_screen < static_cast<int>(wm.root_areas.size());
    const long width =
        known ? wm.root_areas[s.x_screen].width : DisplayWidth(wm.display, s.x_screen);
    const long height =
        known ? wm.root_areas[s.x_screen].height : DisplayHeight(wm.display, s.x_screen);
    const long geometry[] = {width, height};
    publish_longs(root, hint_atom(hint::net_desktop_geometry), XA_CARDINAL, geometry);

    // Desktops do not scroll, so each gets the origin 0, 0: three groups give six zeros.
    const std::vector<long> viewport(2 * static_cast<std::size_t>(count), 0);
    publish_longs(root, hint_atom(hint::net_desktop_viewport), XA_CARDINAL, viewport);

    // One rectangle cannot describe the usable areas of several heads: then
    // the whole X screen.
    long box[4] = {0, 0, width, height};
    // The usable area is counted from the screen's corner and the hint from the root's, hence the
    // added screen position.
    if (heads_of_root(root) == 1) {
        const area a = usable_area(s);
        box[0] = s.x + a.x;
        box[1] = s.y + a.y;
        box[2] = a.width;
        box[3] = a.height;
    }
    // The hint wants four values per desktop. The area is the same for every group, so the box is
    // repeated: three groups give twelve values.
    std::vector<long> workarea;
    for (int i = 0; i < count; ++i)
        workarea.insert(workarea.end(), std::begin(box), std::end(box));
    publish_longs(root, hint_atom(hint::net_workarea), XA_CARDINAL, workarea);
}

// The window of the current frame. A window number names one mapped window
// at a time, so the window found last time, or the one mapped last, is
// recognised by its number without a walk through every window.
Window active_window() {
    frame* f = focused_frame();
    const int number = f ? f->window_number : -1;
    // A negative number means that the frame shows no window; the remembered id is cleared as
    // well.
    if (number < 0)
        return wm.hint_active_xid = None;
    // A remembered id may now belong to no record, to a withdrawn window or to one with another
    // number. Each of these falls through to the next lookup.
    auto holds = [&](const managed_window* w) {
        return w && w->state != WithdrawnState && w->number == number;
    };
    managed_window* w = lookup_window_by_xid(wm.hint_active_xid);
    if (!holds(w) && !wm.client_order.empty())
        w = lookup_window_by_xid(wm.client_order.back().xid);
    if (!holds(w))
        w = lookup_window_by_number(number);
    // Remembered so that the next refresh normally succeeds at its first lookup.
    return wm.hint_active_xid = w ? w->xid : None;
}

// Focus lies on one X screen at a time; the other roots are given None, which replaces any earlier
// value there.
void publish_active_window(const screen_info& s, Window focused) {
    const Window active = current_screen().root_window == s.root_window ? focused : None;
    const long value[] = {as_long(active)};
    publish_longs(s.root_window, hint_atom(hint::net_active_window), XA_WINDOW, value);
}

// Keeps the order of `list` and leaves out windows of other roots. For the stacking list that
// order runs from bottom to top.
void publish_window_list(const screen_info& s, hint which, const std::vector<client_entry>& list) {
    std::vector<long> ids;
    ids.reserve(list.size());
    for (const client_entry& e : list)
        if (e.root == s.root_window)
            ids.push_back(as_long(e.xid));
    publish_longs(s.root_window, hint_atom(which), XA_WINDOW, ids);
}

// A negative border setting counts as none, since the property holds cardinals.
void publish_frame_extents(Window xid) {
    const long b = std::max(0, wm.set.border);
    const long extents[] = {b, b, b, b}; // left, right, top, bottom
    publish_longs(xid, hint_atom(hint::net_frame_extents), XA_CARDINAL, extents);
}

// The name the manager shows for the window, in UTF-8, where pagers would
// not find it otherwise: the user's title, or a title that came from
// WM_NAME (Latin-1, compound text, a locale's encoding). A title from a
// UTF-8 _NET_WM_NAME needs none.
std::optional<std::string> visible_name(const managed_window& win) {
    if (win.has_user_title)
        return win.user_title;
    if (win.client_title && !win.title_from_net_wm_name)
        return win.client_title;
    return std::nullopt;
}

void publish_visible_name(const managed_window& win) {
    const Atom property = hint_atom(hint::net_wm_visible_name);
    if (property == None)
        return;
    if (const std::optional<std::string> name = visible_name(win))
        publish_text(win.xid, property, hint_atom(hint::utf8_string), *name);
    else
        unpublish_property(win.xid, property);
}

// The window's hints; its desktop too unless `desktop` is negative (unchanged).
void publish_window_hints(managed_window& win, long desktop) {
    const long index[] = {desktop};
    const long actions[] = {static_cast<long>(hint_atom(hint::net_wm_action_close)),
                            static_cast<long>(hint_atom(hint::net_wm_action_fullscreen))};
    if (desktop >= 0)
        publish_longs(win.xid, hint_atom(hint::net_wm_desktop), XA_CARDINAL, index);
    publish_longs(win.xid, hint_atom(hint::net_wm_allowed_actions), XA_ATOM, actions);
    publish_frame_extents(win.xid);
    publish_net_wm_state(win);
    publish_visible_name(win);
}

// A window no longer managed: its desktop, actions and states go with its
// management; the frame extents still hold should it be mapped again. The
// client may state its wishes afresh before it maps the window again; only
// what the manager wrote is taken away.
void unpublish_window_hints(const managed_window& win) {
    unpublish_property(win.xid, hint_atom(hint::net_wm_desktop));
    unpublish_property(win.xid, hint_atom(hint::net_wm_allowed_actions));
    unpublish_property(win.xid, hint_atom(hint::net_wm_state));
}

// Counts the position along with the walk, which saves a group_index search for each window.
// Withdrawn members are not visited, so they get no desktop.
void publish_all_window_hints() {
    long index = 0;
    for (window_group& g : each<window_group>(wm.all_groups)) {
        for (struct group_member& m : each<struct group_member>(g.numbered_members))
            publish_window_hints(*m.window, index);
        ++index;
    }
}

// Only the windows that joined a group since the last refresh: a thousand
// windows are not walked for each new one.
void publish_stale_window_hints() {
    // No group has gone since they were noted: a group's removal (or a
    // merge) makes the refresh walk every window instead.
    for (auto [w, group] : wm.hint_stale_windows)
        if (w->state != WithdrawnState)
            publish_window_hints(*w, group ? group_index(group) : -1);
        else
            unpublish_window_hints(*w);
}

// The gate for requests on managed windows: the id comes from a client and may name anything.
// Unknown, withdrawn and unnumbered windows give null, and the request is dropped.
managed_window* managed_target(Window xid) {
    managed_window* w = lookup_window_by_xid(xid);
    return w && w->state != WithdrawnState && w->number >= 0 ? w : nullptr;
}

void active_window_requested(const XClientMessageEvent& e) {
    managed_window* w = managed_target(e.window);
    if (!w)
        return;
    // Source 2 is a pager or a tool the user drove; 1 (and 0, from clients
    // older than the source field) is the application itself, which gets no
    // more than a raise request would.
    const long source = e.data.l[0];
    if (source != 2 && !may_raise(*w)) {
        // A refused application gets a report and the urgent mark instead of focus. If its window
        // already has the focus there is nothing to ask for.
        if (w != focused_window()) {
            report_raise_request(*w);
            mark_urgent(*w, true);
        }
        return;
    }
    activate_on_request(*w);
}

void current_desktop_requested(const XClientMessageEvent& e) {
    window_group* g = group_at(e.data.l[0]);
    if (!g || g == wm.active_group)
        return;
    switch_to_group(g);
    mark_window_list(current_screen());
}

void window_desktop_requested(const XClientMessageEvent& e) {
    managed_window* w = managed_target(e.window);
    window_group* g = group_at(e.data.l[0]);
    if (!w || !g)
        return;
    move_window_to_group(*g, *w);
    mark_window_list(current_screen());
}

void close_window_requested(const XClientMessageEvent& e) {
    // As `delete` asks: whether or not the client lists WM_DELETE_WINDOW.
    if (managed_window* w = managed_target(e.window))
        send_protocol_message(w->xid, wm.wm_delete_window, CurrentTime);
}

// Uses the plain lookup rather than managed_target, which would turn away a window that is not
// mapped yet.
void frame_extents_requested(const XClientMessageEvent& e) {
    // Asked before mapping: the window has a record from its creation.
    if (lookup_window_by_xid(e.window))
        publish_frame_extents(e.window);
}

void window_state_requested(const XClientMessageEvent& e) {
    managed_window* w = managed_target(e.window);
    if (!w)
        return;
    // One message may name two states, in l[1] and l[2], and both share the action in l[0]. The
    // tests below are therefore independent, and one message can change attention and fullscreen
    // together.
    auto asks_for = [&](hint state) {
        const Atom a = hint_atom(state);
        return static_cast<Atom>(e.data.l[1]) == a || static_cast<Atom>(e.data.l[2]) == a;
    };
    if (asks_for(hint::net_wm_state_demands_attention))
        request_demands_attention(*w, e.data.l[0]);
    if (asks_for(hint::net_wm_state_fullscreen))
        request_fullscreen(*w, e.data.l[0]);
}

} // namespace

// None until intern_hint_atoms has run. The enum value is the index, so hint_atom_table must list
// its entries in the order of the enum.
Atom hint_atom(hint id) {
    const auto i = static_cast<std::size_t>(id);
    return i < wm.hint_atoms.size() ? wm.hint_atoms[i] : None;
}

void intern_hint_atoms() {
    std::vector<char*> names;
    for (const hint_atom_entry& e : hint_atom_table)
        names.push_back(const_cast<char*>(e.name));
    // XInternAtoms fills the array in the order of the names, so it needs its full size
    // beforehand. Passing False creates atoms that the server does not know yet.
    wm.hint_atoms.assign(names.size(), None);
    XInternAtoms(wm.display, names.data(), static_cast<int>(names.size()), False,
                 wm.hint_atoms.data());
}

// Brings the properties in line with the state that other code has changed and noted in
// wm.hint_changes. Without a display, screens or atoms it returns early and keeps the notes for a
// later call.
void refresh_desktop_hints() {
    if (!wm.display || wm.screens.empty() || wm.hint_atoms.empty())
        return;
    // The frame extents on every window depend on the border, so a new width forces the full walk
    // over windows.
    if (wm.set.border != wm.hint_border) {
        wm.hint_border = wm.set.border;
        wm.hint_changes |= hint_window_desktops;
    }
    // Found once before the loop, as the answer is the same for every root.
    const Window focused = active_window();
    for (int i = 0; i < wm.screens.size(); ++i) {
        if (!first_of_its_root(i))
            continue;
        const screen_info& s = wm.screens[i];
        // Nothing changes the identity while the manager runs.
        if (!wm.hints_published)
            publish_identity(s);
        publish_desktops(s);
        publish_active_window(s, focused);
        // The window lists can be long, so they are rebuilt only when noted as changed.
        if (wm.hint_changes & hint_client_list)
            publish_window_list(s, hint::net_client_list, wm.client_order);
        if (wm.hint_changes & hint_stacking)
            publish_window_list(s, hint::net_client_list_stacking, wm.stacking_order);
    }
    // The full walk also covers the numbered windows noted as stale, so one of the two is enough.
    if (wm.hint_changes & hint_window_desktops)
        publish_all_window_hints();
    else
        publish_stale_window_hints();
    // Cleared only after use. The entries are bare window pointers and should not be kept longer
    // than needed.
    wm.hint_stale_windows.clear();
    wm.hint_changes = 0;
    wm.hints_published = true;
}

// Does nothing unless hints were published, so a second call is harmless. Heads that share a root
// are handled once.
void withdraw_desktop_hints() {
    if (!wm.display || !wm.hints_published)
        return;
    for (int i = 0; i < wm.screens.size(); ++i) {
        if (!first_of_its_root(i))
            continue;
        unpublish_window(wm.screens[i].root_window);
        unpublish_window(wm.screens[i].key_win);
    }
    // Set again, in full, by the next refresh; another manager may have
    // rewritten the clients' hints meanwhile.
    wm.published.clear();
    // All bits set and a border of -1 make the next refresh treat everything as changed.
    wm.hint_changes = ~0u;
    wm.hint_border = -1;
    wm.hints_published = false;
}

// Root and key windows may be different now, so the identity has to be written again along with
// all lists and window hints.
void desktop_hints_screens_changed() {
    wm.hints_published = false;
    wm.hint_changes = ~0u;
}

// The reply to this request is what take_initial_window_state expects.
property_request initial_state_request() {
    return {hint_atom(hint::net_wm_state), 32, XA_ATOM};
}

void take_initial_window_state(managed_window& win, const std::optional<property_data>& p) {
    bool attention = false;
    // The data is read as packed 4-byte items, so three atoms need at least 12 bytes. A missing,
    // mistyped or short property counts as no request for attention.
    if (p && p->type == XA_ATOM && p->format == 32 && p->bytes.size() >= p->items * 4)
        for (unsigned long i = 0; i < p->items; ++i) {
            std::uint32_t u = 0;
            // Copied bytewise because the buffer need not be aligned for a 32-bit read.
            std::memcpy(&u, p->bytes.data() + i * 4, 4);
            if (u == hint_atom(hint::net_wm_state_demands_attention))
                attention = true;
        }
    win.demands_attention = attention;
}

// The actions are those of the standard's state message: 0 removes, 1 adds, 2 toggles. Toggling
// starts from the flag kept on the window; other values are ignored.
void request_demands_attention(managed_window& win, long action) {
    switch (action) {
    case 0:
        attention_requested(win, false);
        break;
    case 1:
        attention_requested(win, true);
        break;
    case 2:
        attention_requested(win, !win.demands_attention);
        break;
    default:
        break;
    }
}

// Tells the caller whether the message was one of the desktop hints, not whether it had any
// effect.
bool desktop_hint_message(const XClientMessageEvent& e) {
    using handler = void (*)(const XClientMessageEvent&);
    struct message_entry {
        hint type;
        handler handle;
    };
    static constexpr message_entry messages[] = {
        {hint::net_active_window, active_window_requested},
        {hint::net_current_desktop, current_desktop_requested},
        {hint::net_wm_desktop, window_desktop_requested},
        {hint::net_close_window, close_window_requested},
        {hint::net_request_frame_extents, frame_extents_requested},
        {hint::net_wm_state, window_state_requested},
    };
    // Before the atoms are interned hint_atom gives None for every type, so a message of type None
    // must be kept from matching.
    for (const message_entry& m : messages)
        if (e.message_type == hint_atom(m.type) && e.message_type != None) {
            // Every one of these carries longs; any other format is nonsense.
            if (e.format == 32)
                m.handle(e);
            // True even for a wrong format or a refused request: the type belongs here, so nobody
            // else should interpret it.
            return true;
        }
    return false;
}
