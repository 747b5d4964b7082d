// Managing windows in the model: mapping and numbering, showing and hiding,
// fitting into frames, withdrawal and forgetting, and the unmanaged names.
// Nothing here speaks to X: the push step (push/) does, from the marks.
#include "model/manage.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/number.h"
#include "core/publish.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/fullscreen.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/reserved.h"
#include "model/urgency.h"
#include "model/window.h"

namespace {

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

void erase_client(std::vector<client_entry>& list, Window xid) {
    std::erase_if(list, [&](const client_entry& e) { return e.xid == xid; });
}

// The client lists of the desktop hints: map order and stacking order.
void client_lists_mapped(managed_window& win) {
    const client_entry entry{win.screen->root_window, win.xid};
    erase_client(wm.client_order, win.xid);
    erase_client(wm.stacking_order, win.xid);
    wm.client_order.push_back(entry);
    wm.stacking_order.push_back(entry);
    note_hint_change(hint_client_list | hint_stacking);
}

void client_lists_raised(managed_window& win) {
    std::vector<client_entry>& order = wm.stacking_order;
    if (order.empty() || order.back().xid == win.xid)
        return;
    // From the top down: the window raised is mostly one raised lately.
    auto it = std::find_if(order.rbegin(), order.rend(),
                           [&](const client_entry& e) { return e.xid == win.xid; });
    if (it == order.rend())
        return; // not mapped
    const client_entry entry = *it;
    order.erase(std::next(it).base());
    order.push_back(entry);
    note_hint_change(hint_stacking);
}

void client_lists_withdrawn(managed_window& win) {
    erase_client(wm.client_order, win.xid);
    erase_client(wm.stacking_order, win.xid);
    drop_urgency(win);
    win.demands_attention = false;
    win.urgency_hint = false;
    // Its desktop, actions and states go with its management (at the push,
    // marked by its new state); the frame extents still hold should it be
    // mapped again.
    note_hint_change(hint_client_list | hint_stacking);
}

void client_lists_forgotten(managed_window& win) {
    erase_client(wm.client_order, win.xid);
    erase_client(wm.stacking_order, win.xid);
    drop_urgency(win);
    // What the manager wrote on it went with it.
    forget_published(win.xid);
    note_hint_change(hint_client_list | hint_stacking);
}

area frame_box_of(const frame& f) {
    return area{f.x, f.y, f.width, f.height};
}

managed_window* window_or_current(managed_window* win) {
    return win ? win : focused_window();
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
                               const area& f, int border, const area& room) {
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
    if (transient && (hints.flags & PMinSize)) {
        // Cut below its minimum, a dialog loses what lies at its edges (its
        // buttons): it keeps the minimum, as far as its head has room.
        auto at_least = [&](long long v, long long minimum, long long space) {
            return v < minimum ? std::max(v, std::min(minimum, space - 2 * b)) : v;
        };
        w = at_least(w, hints.min_width, room.width);
        h = at_least(h, hints.min_height, room.height);
    }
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

window_geometry keep_inside_room(window_geometry g, const area& f, const area& room) {
    const long long b = g.border;
    // One axis: only a window wider than its frame can stick out of the room.
    auto axis = [](int pos, long long outer, int frame_size, int room_start, int room_size) {
        if (outer <= frame_size)
            return pos;
        const long long last = static_cast<long long>(room_start) + room_size - outer;
        return static_cast<int>(std::max<long long>(room_start, std::min<long long>(pos, last)));
    };
    g.x = axis(g.x, g.width + 2 * b, f.width, room.x, room.width);
    g.y = axis(g.y, g.height + 2 * b, f.height, room.y, room.height);
    return g;
}

void choose_window_gravity(managed_window& win) {
    if (win.transient)
        win.gravity = wm.set.transgravity;
    else if (win.hints && (win.hints->flags & PMaxSize))
        win.gravity = wm.set.maxsizegravity;
    else
        win.gravity = wm.set.wingravity;
}

// ---------------------------------------------------------------------------
// Mapping

void set_window_state(managed_window& win, int state) {
    win.state = state;
    mark_window(win);
    // A window that is no longer shown is no longer fullscreen.
    if (state != NormalState)
        drop_fullscreen(win);
    note_window_hint_change(win);
}

namespace {

// Numbered, among the mapped windows and the members of its group, iconic.
void enter_mapped_windows(managed_window& win, int number) {
    win.number = number;
    win.newly_managed = true;
    mark_window(win);
    list_unlink(win.link);
    insert_window_sorted(win, wm.mapped_windows);
    number_window_in_all_groups(win);
    win.focus_stamp = 0;
    // Iconic until it is shown; a window shown at once goes straight to
    // NormalState, and WM_STATE is written once, with the state it ends in.
    win.state = IconicState;
    client_lists_mapped(win);
    win.ever_managed = true;
    note_window_managed(win);
}

} // namespace

void map_kept_window(managed_window& win, int number) {
    if (number < 0 || !number_pool_add(*wm.window_numbers, number))
        number = number_pool_request(*wm.window_numbers);
    enter_mapped_windows(win, number);
    apply_initial_urgency(win);
}

void map_managed_window(managed_window& win) {
    enter_mapped_windows(win, number_pool_request(*wm.window_numbers));
    const bool show = win.transient ? wm.rudeness.show_new_transient : wm.rudeness.show_new_normal;
    if (!show) {
        note_window_hint_change(win);
        if (win.transient)
            show_marked_format(0, 0, "New transient window %d (%s)", win.number,
                               window_display_name(&win));
        else
            show_marked_format(0, 0, "New window %d (%s)", win.number, window_display_name(&win));
        apply_initial_urgency(win);
        return;
    }
    // The hooks that activation runs may do anything, even let the record
    // go: it is looked up again afterwards.
    const Window xid = win.xid;
    activate_window(&win);
    if (managed_window* w = lookup_window_by_xid(xid)) {
        if (w->state == IconicState)
            note_window_hint_change(*w);
        apply_initial_urgency(*w);
        if (w->fullscreen_wanted)
            enter_fullscreen(*w);
    }
}

// ---------------------------------------------------------------------------
// Fitting

void fit_window_to_frame(managed_window* w) {
    managed_window* win = window_or_current(w);
    if (!win)
        return;
    if (win->fullscreen && win->screen) {
        // The whole head, whatever the padding and the docks keep free.
        store_geometry(*win, window_geometry{0, 0, win->screen->width, win->screen->height, 0});
    } else if (frame* f = window_frame(*win)) {
        const area box = frame_box_of(*f);
        const area room = win->screen ? usable_area(*win->screen) : box;
        window_geometry g = size_for_frame(win->transient, *win->hints, geometry_of(*win), box,
                                           wm.set.border, room);
        g = place_in_frame(g, box, win->gravity);
        if (win->transient)
            g = keep_inside_room(g, box, room);
        store_geometry(*win, g);
    }
    // Sent even when the numbers are the same, which costs the server
    // nothing; a client whose request the frame refused learns it from the
    // answer the push sends (configure_answer_due).
    win->geometry_due = true;
    mark_window(*win);
}

void force_refit_window(managed_window* w) {
    managed_window* win = window_or_current(w);
    if (!win)
        return;
    if (!win->fullscreen)
        if (frame* f = window_frame(*win)) {
            const area box = frame_box_of(*f);
            window_geometry g =
                size_for_frame(false, *win->hints, geometry_of(*win), box, wm.set.border, box);
            store_geometry(*win, place_in_frame(g, box, win->gravity));
        }
    // A size the client has not seen first, so that it redraws once the
    // real one comes.
    win->nudge = true;
    win->geometry_due = true;
    mark_window(*win);
}

window_geometry nudged_geometry(const managed_window& win) {
    window_geometry g = geometry_of(win);
    const XSizeHints& h = *win.hints;
    if (!(h.flags & PResizeInc)) {
        g.width = clamp_size(win.width + 1LL);
        g.height = clamp_size(win.height + 1LL);
    } else {
        const int wi = increment(h, true);
        const int hi = increment(h, false);
        g.width = clamp_size(win.width + (wi ? wi : 1LL));
        g.height = clamp_size(win.height + (hi ? hi : 1LL));
    }
    return g;
}

window_geometry sent_geometry(const managed_window& win) {
    window_geometry g = geometry_of(win);
    g.width = clamp_size(g.width);
    g.height = clamp_size(g.height);
    g.border = g.border < 0 ? 0 : g.border;
    return g;
}

// ---------------------------------------------------------------------------
// Hiding and showing

void conceal_window(managed_window& win) {
    win.host_frame = -1;
    win.unmap_due = true;
    set_window_state(win, IconicState);
}

void raise_managed_window(managed_window& win) {
    mark_raised(win);
    client_lists_raised(win);
}

void reveal_window(managed_window& win) {
    raise_managed_window(win);
    if (win.state == IconicState)
        set_window_state(win, NormalState);
    mark_window(win);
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
    note_window_withdrawn(win);
    number_pool_release(*wm.window_numbers, win.number);
    win.number = -1;
    // The frame it was in has been refilled by now; a stale frame number
    // would keep the window out of new frames once it is mapped again.
    win.host_frame = -1;
    list_move_back(win.link, wm.unmapped_windows);
    unnumber_window_in_all_groups(win);
    // The client unmapped it itself. It may make the window an overlay of
    // its own before it maps it again: the window counts no longer among
    // those that others are raised above.
    win.x_mapped = false;
    stack_forget(win.xid);
    set_window_state(win, WithdrawnState);
    client_lists_withdrawn(win);
}

void forget_window(managed_window& win) {
    client_lists_forgotten(win);
    stack_forget(win.xid);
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
