// Changing the layout: splitting, removing and resizing frames, and the split sizes.
#include "model/split.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/reserved.h"
#include "model/window.h"

namespace {

managed_window* window_of(const frame& f) {
    return f.window_number < 0 ? nullptr : lookup_window_by_number(f.window_number);
}

void raise_window_of(const frame& f) {
    if (managed_window* w = window_of(f))
        raise_managed_window(*w);
}

bool overlaps(const frame& a, const frame& b) {
    return left_edge(a) < right_edge(b) && left_edge(b) < right_edge(a) &&
           top_edge(a) < bottom_edge(b) && top_edge(b) < bottom_edge(a);
}

} // namespace

managed_window* pick_window_for_frame(frame& f) {
    window_group* group = wm.active_group;
    screen_info* s = find_frame_screen(f);
    if (!group || !s)
        return nullptr;
    managed_window* current = focused_window();
    managed_window* best = nullptr;
    int best_stamp = 0;
    for (struct group_member& m : each<struct group_member>(group->numbered_members)) {
        managed_window* w = m.window;
        if (!w)
            continue;
        if (w->screen != s && !wm.xinerama_active)
            continue;
        if (w == current || frame_showing_window(*w))
            continue;
        if (w->focus_stamp < best_stamp || !window_fits_frame(*w, f) || w->host_frame != -1)
            continue;
        best = w;
        best_stamp = w->focus_stamp;
    }
    return best;
}

void split_frame_geometry(frame& f, frame& fresh, bool vertical, int keep) {
    if (vertical) {
        fresh.x = f.x;
        fresh.width = f.width;
        fresh.y = f.y + keep;
        fresh.height = f.height - keep;
        f.height = keep;
    } else {
        fresh.y = f.y;
        fresh.height = f.height;
        fresh.x = f.x + keep;
        fresh.width = f.width - keep;
        f.width = keep;
    }
}

void divide_frame(frame& f, bool vertical, int keep) {
    screen_info* s = find_frame_screen(f);
    // A split must leave both parts some area.
    if (!s || keep < 1 || keep >= (vertical ? f.height : f.width))
        return;
    frame* fresh = create_frame(*s);
    list_insert_between(fresh->link, &f.link, f.link.next);
    assign_window_to_frame(*fresh, nullptr);
    split_frame_geometry(f, *fresh, vertical, keep);

    if (managed_window* w = pick_window_for_frame(*fresh)) {
        assign_window_to_frame(*fresh, w);
        fit_window_to_frame(w);
        reveal_window(*w);
        raise_managed_window(*w);
    }
    if (window_of(f)) {
        fit_windows_in_frame(f);
        raise_window_of(f);
    }
    mark_bar(*s);
    show_current_frame_indicator();
}

long summed_frame_area(screen_info& screen) {
    long sum = 0;
    for (frame& f : each<frame>(screen.frame_list))
        sum += static_cast<long>(f.width) * f.height;
    return sum;
}

namespace {

long frame_area(const frame& f) {
    return static_cast<long>(f.width) * f.height;
}

// Whether a neighbour grown over the removed frame's place may keep its new
// size. `others` is the summed area of every frame but the grown one: the
// caller keeps that sum as it goes, instead of adding up all frames for each
// attempt.
bool growth_stands(screen_info& s, const frame& grown, const frame& removed, long others,
                   long limit) {
    if (!overlaps(grown, removed) || others + frame_area(grown) > limit)
        return false;
    for (frame& other : each<frame>(s.frame_list))
        if (&other != &grown && overlaps(grown, other))
            return false;
    return true;
}

void set_geometry(frame& to, const frame& from) {
    to.x = from.x;
    to.y = from.y;
    to.width = from.width;
    to.height = from.height;
}

} // namespace

void take_out_frame(frame& f) {
    screen_info* s = find_frame_screen(f);
    if (!s)
        return;
    const long area_before = summed_frame_area(*s);
    const int number = f.number;
    managed_window* shown = window_of(f);
    list_unlink(f.link);

    long remaining_area = summed_frame_area(*s);
    for (frame& c : each<frame>(s->frame_list)) {
        frame copy;
        set_geometry(copy, c);
        bool accepted = false;
        const long others = remaining_area - frame_area(c);

        if (c.y != f.y) {
            if (f.y < c.y)
                c.y = f.y;
            c.height += f.height;
        }
        if (growth_stands(*s, c, f, others, area_before)) {
            set_geometry(copy, c);
            accepted = true;
        } else {
            set_geometry(c, copy);
        }

        if (c.x != f.x) {
            if (f.x < c.x)
                c.x = f.x;
            c.width += f.width;
        }
        if (growth_stands(*s, c, f, others, area_before))
            accepted = true;
        else
            set_geometry(c, copy);
        remaining_area = others + frame_area(c);

        if (accepted && window_of(c)) {
            fit_windows_in_frame(c);
            raise_window_of(c);
        }
    }
    // The removed frame's windows are hidden only now that the neighbours
    // have grown over them: hidden first, the server would paint the root
    // beneath them and then every grown window whole, which costs more than
    // the rest of the command. The end state is the same either way.
    if (shown) {
        conceal_window(*shown);
        for (managed_window& w : each<managed_window>(wm.mapped_windows))
            if (w.state == NormalState && w.host_frame == number && !frame_showing_window(w))
                conceal_window(w);
    }
    destroy_frame(*s, &f);
}

void remove_other_frames() {
    screen_info& s = current_screen();
    const int keep = s.current_frame_number;
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.screen == &s && w.host_frame != keep)
            conceal_window(w);
    for (frame& f : each<frame>(s.frame_list))
        if (f.number != keep) {
            list_unlink(f.link);
            destroy_frame(s, &f);
        }
    if (frame* current = screen_frame_by_number(s, keep)) {
        frame_fill_area(*current, s);
        fit_windows_in_frame(*current);
    }
}

namespace {

// The edge of `f` on `side`.
int edge_of(const frame& f, frame_side side) {
    switch (side) {
    case frame_side::left:
        return left_edge(f);
    case frame_side::right:
        return right_edge(f);
    case frame_side::top:
        return top_edge(f);
    case frame_side::bottom:
        return bottom_edge(f);
    }
    return 0;
}

frame_side opposite(frame_side side) {
    switch (side) {
    case frame_side::left:
        return frame_side::right;
    case frame_side::right:
        return frame_side::left;
    case frame_side::top:
        return frame_side::bottom;
    case frame_side::bottom:
        return frame_side::top;
    }
    return side;
}

void grow_side(frame& f, frame_side side, int n) {
    switch (side) {
    case frame_side::left:
        grow_frame_left(f, n);
        break;
    case frame_side::right:
        grow_frame_right(f, n);
        break;
    case frame_side::top:
        grow_frame_top(f, n);
        break;
    case frame_side::bottom:
        grow_frame_bottom(f, n);
        break;
    }
}

bool moves_along_x(frame_side side) {
    return side == frame_side::left || side == frame_side::right;
}

// `depth` bounds the walk: along one edge line every neighbour is visited
// at most once in a tiling, but frames restored from text may overlap.
bool move_edge(frame& f, frame_side side, int d, frame* pivot, int depth) {
    screen_info* s = find_frame_screen(f);
    if (!s)
        return false;
    if (depth > screen_frame_count(*s))
        return false;
    const frame_side facing = opposite(side);
    const bool along_x = moves_along_x(side);
    const int limit = 2 * wm.set.border;
    // The span across the moving edge: vertical for a left or right side.
    const int f_low = along_x ? top_edge(f) : left_edge(f);
    const int f_high = along_x ? bottom_edge(f) : right_edge(f);

    for (frame& c : each<frame>(s->frame_list)) {
        if (&c == &f || &c == pivot)
            continue;
        if (edge_of(c, facing) != edge_of(f, side))
            continue;
        const int size = along_x ? c.width : c.height;
        if (d > 0 && size - d <= limit)
            return false;
        const int c_low = along_x ? top_edge(c) : left_edge(c);
        const int c_high = along_x ? bottom_edge(c) : right_edge(c);
        if (c_low >= f_low && c_high <= f_high) {
            grow_side(c, facing, -d);
            fit_windows_in_frame(c);
        } else if ((c_low < f_low && c_high > f_high) || (f_low <= c_low && c_low < f_high) ||
                   (f_low < c_high && c_high <= f_high)) {
            if (!move_edge(c, facing, -d, &f, depth + 1))
                return false;
        }
    }
    grow_side(f, side, d);
    fit_windows_in_frame(f);
    return true;
}

// Puts the geometry saved in `set` back into the screen's own records, so
// that callers keep valid pointers to them.
void restore_geometry(screen_info& s, list_link& set) {
    for (frame& f : each<frame>(s.frame_list))
        for (frame& saved : each<frame>(set))
            if (saved.number == f.number) {
                set_geometry(f, saved);
                break;
            }
}

// Resizing by more than any screen is wide cannot succeed; the bound keeps
// the edge sums far from overflow.
constexpr int max_resize = 1 << 20;

void resize_frame(frame& f, int amount, bool width) {
    screen_info* s = find_frame_screen(f);
    if (!s)
        return;
    const int d = std::clamp(amount, -max_resize, max_resize);
    const int size = width ? f.width : f.height;
    if (screen_frame_count(*s) < 2 || d == 0 || size + d <= 2 * wm.set.border)
        return;
    const area a = usable_area(*s);
    frame_side side;
    if (width) {
        if (right_edge(f) < a.right())
            side = frame_side::right;
        else if (left_edge(f) > a.x)
            side = frame_side::left;
        else
            return;
    } else {
        if (bottom_edge(f) < a.bottom())
            side = frame_side::bottom;
        else if (top_edge(f) > a.y)
            side = frame_side::top;
        else
            return;
    }
    list_link* saved = copy_frame_set(*s);
    if (!move_frame_edge(f, side, d, nullptr)) {
        restore_geometry(*s, *saved);
        for (frame& g : each<frame>(s->frame_list))
            fit_windows_in_frame(g);
    }
    free_frame_set(saved);
}

} // namespace

bool move_frame_edge(frame& f, frame_side side, int amount, frame* pivot) {
    return move_edge(f, side, amount, pivot, 0);
}

void resize_frame_width(frame& f, int amount) {
    resize_frame(f, amount, true);
}

void resize_frame_height(frame& f, int amount) {
    resize_frame(f, amount, false);
}

void fit_frame_to_window(frame& f) {
    managed_window* w = window_of(f);
    if (!w)
        return;
    const int width = w->width + 2 * w->border;
    const int height = w->height + 2 * w->border;
    resize_frame_width(f, width - f.width);
    resize_frame_height(f, height - f.height);
}

namespace {

// Reads an integer the way the C library's %d conversion does (leading white
// space, a sign, at least one digit), advancing `p`; values beyond 32 bits
// are held at the nearest end.
bool scan_int(const char*& p, long& out) {
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q)))
        ++q;
    const char* start = q;
    if (*q == '+' || *q == '-')
        ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    char* end = nullptr;
    long v = std::strtol(start, &end, 10);
    out = std::clamp(v, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX));
    p = end;
    return true;
}

int clamp_to_int(double v) {
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

std::optional<int> parse_split(const std::string& word, int size) {
    const char* p = word.c_str();
    long a = 0;
    if (!scan_int(p, a))
        return std::nullopt;
    long b = 0;
    const char* q = p;
    if (*q == '/' && scan_int(++q, b)) {
        if (b == 0)
            return 0;
        return clamp_to_int(std::trunc(static_cast<double>(size) * static_cast<double>(a) /
                                       static_cast<double>(b)));
    }
    if (a < 0)
        return clamp_to_int(static_cast<double>(size) + static_cast<double>(a));
    return static_cast<int>(a);
}
