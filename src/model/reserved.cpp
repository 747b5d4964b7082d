// Reserved space: the room docks keep at a head's edges, the usable area
// every frame is fitted into, and the frames re-laid when either changes.
#include "model/reserved.h"

#include <algorithm>

#include "core/stacking.h"
#include "model/frame.h"
#include "model/manage.h"
#include "model/news.h"
#include "model/window.h"

namespace {

bool overlaps(const area& a, const area& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Strut values are pixels counted from the root's edges: anything below 0
// means none, anything beyond the root is the root.
long clamp_to(long v, long limit) {
    return std::clamp(v, 0L, limit);
}

// A range given by its first and last pixel, as an area span [start, end].
bool valid_range(long start, long end) {
    return start <= end;
}

// The whole root, as last read (Xlib's own idea of it can lag behind the
// heads Xinerama joins).
area root_size_of(const screen_info& s) {
    if (s.x_screen >= 0 && s.x_screen < static_cast<int>(wm.root_areas.size()))
        return wm.root_areas[static_cast<std::size_t>(s.x_screen)];
    // Not read yet: at least as far as the screen reaches.
    return area{0, 0, s.x + s.width, s.y + s.height};
}

edge_sizes reservation_of(const screen_info& s) {
    edge_sizes r;
    const area head{s.x, s.y, s.width, s.height};
    for (const kept_window& k : wm.kept_windows) {
        if (!k.dock || !k.has_strut || k.root != s.root_window)
            continue;
        const edge_sizes one = dock_reservation(head, root_size_of(s), k.box, k.strut);
        r.left = std::max(r.left, one.left);
        r.top = std::max(r.top, one.top);
        r.right = std::max(r.right, one.right);
        r.bottom = std::max(r.bottom, one.bottom);
    }
    return r;
}

// Moves the screen's frame edges from the old margins to the new ones and
// fits the windows in them again.
void relay_frames(screen_info& s, const edge_sizes& old_m, const edge_sizes& new_m) {
    const paddings from{old_m.left, old_m.top, old_m.right, old_m.bottom};
    const paddings to{new_m.left, new_m.top, new_m.right, new_m.bottom};
    for (frame& f : each<frame>(s.frame_list)) {
        const wide_box b =
            repadded_frame(area{f.x, f.y, f.width, f.height}, s.width, s.height, from, to);
        // A frame squeezed to nothing by a wide dock keeps one pixel: it
        // grows back when the dock goes.
        f.x = static_cast<int>(std::clamp<long long>(b.x, 0, s.width - 1));
        f.y = static_cast<int>(std::clamp<long long>(b.y, 0, s.height - 1));
        f.width = static_cast<int>(std::clamp<long long>(b.width, 1, s.width));
        f.height = static_cast<int>(std::clamp<long long>(b.height, 1, s.height));
    }
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.screen == &s && window_frame(w))
            fit_window_to_frame(&w);
    note_layout_changed(s);
}

} // namespace

edge_sizes padding_setting() {
    const settings& set = wm.set;
    return edge_sizes{set.padding_left, set.padding_top, set.padding_right, set.padding_bottom};
}

edge_sizes effective_margins(const screen_info& s, const edge_sizes& pad) {
    const edge_sizes& r = s.reserved;
    // A side no dock reserves keeps its padding, also a negative one (which
    // pushes the frames' borders off the screen).
    auto side = [](int padding, int reserved) {
        return reserved > 0 ? std::max(padding, reserved) : padding;
    };
    edge_sizes m{side(pad.left, r.left), side(pad.top, r.top), side(pad.right, r.right),
                 side(pad.bottom, r.bottom)};
    if (static_cast<long long>(m.left) + m.right >= s.width) {
        m.left = pad.left;
        m.right = pad.right;
    }
    if (static_cast<long long>(m.top) + m.bottom >= s.height) {
        m.top = pad.top;
        m.bottom = pad.bottom;
    }
    return m;
}

area usable_area(const screen_info& s) {
    const edge_sizes m = effective_margins(s, padding_setting());
    return area{m.left, m.top, s.width - m.left - m.right, s.height - m.top - m.bottom};
}

edge_sizes dock_reservation(const area& head, const area& root, const area& dock,
                            const long (&strut)[12]) {
    edge_sizes r;
    if (dock.width <= 0 || dock.height <= 0 || !overlaps(dock, head))
        return r;
    const long left = clamp_to(strut[0], root.width);
    const long right = clamp_to(strut[1], root.width);
    const long top = clamp_to(strut[2], root.height);
    const long bottom = clamp_to(strut[3], root.height);
    // The rectangle each strut keeps free, in root coordinates; a range
    // beyond the root is cut to it.
    auto span = [](long start, long end, long limit) {
        start = std::clamp(start, 0L, limit);
        end = std::clamp(end, -1L, limit - 1);
        return std::pair<long, long>{start, end - start + 1};
    };
    auto reach = [&](long x, long y, long w, long h) {
        return w > 0 && h > 0 &&
               overlaps(area{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                             static_cast<int>(h)},
                        head);
    };
    if (left > 0 && valid_range(strut[4], strut[5])) {
        auto [y, h] = span(strut[4], strut[5], root.height);
        if (reach(0, y, left, h))
            r.left = static_cast<int>(std::min<long>(left, head.right()) - head.x);
    }
    if (right > 0 && valid_range(strut[6], strut[7])) {
        auto [y, h] = span(strut[6], strut[7], root.height);
        const long x = root.width - right;
        if (reach(x, y, right, h))
            r.right = static_cast<int>(head.right() - std::max<long>(x, head.x));
    }
    if (top > 0 && valid_range(strut[8], strut[9])) {
        auto [x, w] = span(strut[8], strut[9], root.width);
        if (reach(x, 0, w, top))
            r.top = static_cast<int>(std::min<long>(top, head.bottom()) - head.y);
    }
    if (bottom > 0 && valid_range(strut[10], strut[11])) {
        auto [x, w] = span(strut[10], strut[11], root.width);
        const long y = root.height - bottom;
        if (reach(x, y, w, bottom))
            r.bottom = static_cast<int>(head.bottom() - std::max<long>(y, head.y));
    }
    return r;
}

kept_window* find_kept_window(Window xid) {
    for (kept_window& k : wm.kept_windows)
        if (k.xid == xid)
            return &k;
    return nullptr;
}

void drop_kept_window(Window xid) {
    auto it = std::find_if(wm.kept_windows.begin(), wm.kept_windows.end(),
                           [&](const kept_window& k) { return k.xid == xid; });
    if (it == wm.kept_windows.end())
        return;
    wm.kept_windows.erase(it);
    stack_forget(xid);
    update_reserved_space();
}

void update_reserved_space() {
    for (screen_info& s : wm.screens) {
        const edge_sizes now = reservation_of(s);
        if (now == s.reserved)
            continue;
        const edge_sizes old_m = effective_margins(s, padding_setting());
        s.reserved = now;
        const edge_sizes new_m = effective_margins(s, padding_setting());
        if (!(old_m == new_m)) {
            relay_frames(s, old_m, new_m);
            // Empty frames move too, which marks no window.
            wm.session_due = true;
        }
    }
}

wide_box repadded_frame(const area& box, int screen_width, int screen_height,
                        const paddings& old_pad, const paddings& new_pad) {
    wide_box b{box.x, box.y, box.width, box.height};
    // One axis at a time: the near edge first, then the far edge against the
    // near edge's new place.
    auto axis = [](long long& pos, long long& size, long long extent, int old_near, int old_far,
                   int new_near, int new_far) {
        const long long old_pos = pos;
        const long long old_end = pos + size;
        if (pos == old_near) {
            pos = new_near;
            size += old_pos - new_near;
        }
        if (old_end == extent - old_far)
            size = extent - new_far - pos;
    };
    axis(b.x, b.width, screen_width, old_pad.left, old_pad.right, new_pad.left, new_pad.right);
    axis(b.y, b.height, screen_height, old_pad.top, old_pad.bottom, new_pad.top, new_pad.bottom);
    return b;
}
