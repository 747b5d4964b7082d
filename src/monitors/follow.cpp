// Following the monitors at run time: re-reading the heads, and fitting the
// screens, their frames and windows to heads that stay, go and appear.
#include "monitors/follow.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <utility>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/number.h"
#include "core/run.h"
#include "core/state.h"
#include "hints/ewmh.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/reserved.h"
#include "model/scale.h"
#include "model/undo.h"
#include "model/window.h"
#include "monitors/match.h"
#include "screens/screen.h"

namespace {

// Layouts of unnamed heads are kept by place; a bound keeps a display whose
// heads wander from filling memory with them.
constexpr std::size_t most_kept_layouts = 32;

auto windows_of(list_link& head) {
    return each<managed_window>(head);
}

area area_of(const screen_info& s) {
    return area{s.x, s.y, s.width, s.height};
}

// The frame area that scaling aims at; a head smaller than its padding
// still gets a pixel.
area frames_target(const screen_info& s) {
    area a = usable_area(s);
    a.width = std::max(a.width, 1);
    a.height = std::max(a.height, 1);
    return a;
}

// Layout text scaled like the frames it describes (text that is no layout
// stays as it is).
std::string scaled_layout_text(const std::string& text, const area& from, const area& to) {
    list_link frames;
    if (layout_from_text(text, frames))
        return text;
    scale_frames(frames, from, to);
    std::string out = frame_list_text(frames);
    free_frame_list(frames);
    return out;
}

// A head that stays, at its new place and size: the layout scaled, and the
// layouts undo would bring back with it; the windows fitted again.
void fit_screen_to(screen_info& s, const area& box) {
    if (area_of(s) == box)
        return;
    const area before = usable_area(s);
    move_screen(s, box);
    const area after = frames_target(s);
    scale_frames(s.frame_list, before, after);
    for (frame_snapshot& u : each<frame_snapshot>(wm.undo_stack))
        if (u.screen == &s)
            u.text = scaled_layout_text(u.text, before, after);
    for (managed_window& w : windows_of(wm.mapped_windows))
        if (w.screen == &s && window_frame(w))
            fit_window_to_frame(&w);
}

void keep_layout(screen_info& s) {
    // Text as fdump writes it (windows by X id), so that a window that has
    // gone meanwhile is simply not found again.
    keep_head_layout(kept_layout{layout_key(head_info{s.head_name, area_of(s)}), layout_to_text(s),
                                 usable_area(s)});
}

// A head that went: its layout kept, its windows hidden (still numbered and
// in their groups) and handed to `heir`, its undo records dropped.
void retire_screen(screen_info& gone, screen_info& heir) {
    keep_layout(gone);
    for (managed_window& w : windows_of(wm.mapped_windows))
        if (w.screen == &gone && (w.host_frame != -1 || w.state == NormalState))
            conceal_window(w);
    for (list_link* list : {&wm.mapped_windows, &wm.unmapped_windows})
        for (managed_window& w : windows_of(*list))
            if (w.screen == &gone)
                w.screen = &heir;
    for (frame_snapshot& u : each<frame_snapshot>(wm.undo_stack))
        if (u.screen == &gone)
            drop_undo(u);
    remove_screen(wm.screens.index_of(gone));
}

// A head that appears: the layout kept under its name, scaled to it, with
// the windows that still exist and are shown nowhere else; else one frame.
void furnish_screen(screen_info& s, const head_info& head) {
    const std::string key = layout_key(head);
    auto kept = std::find_if(wm.kept_layouts.begin(), wm.kept_layouts.end(),
                             [&](const kept_layout& k) { return k.name == key; });
    list_link frames;
    // Without one, the screen keeps the frame it was made with.
    if (kept == wm.kept_layouts.end() || layout_from_text(kept->text, frames))
        return;
    scale_frames(frames, kept->frames_area, frames_target(s));
    wm.kept_layouts.erase(kept);
    release_frame_numbers(s);
    free_frame_list(s.frame_list);
    list_join_reset(frames, s.frame_list);

    int latest = -1;
    std::vector<frame*> to_refill;
    for (frame& f : each<frame>(s.frame_list)) {
        if (!number_pool_add(*s.frame_numbers, f.number))
            f.number = number_pool_request(*s.frame_numbers);
        if (f.last_access > latest) {
            latest = f.last_access;
            s.current_frame_number = f.number;
        }
        if (f.window_number < 0)
            continue;
        managed_window* w = lookup_window_by_number(f.window_number);
        // A window shown elsewhere since stays where it is.
        if (!w || frame_showing_window(*w)) {
            f.window_number = -1;
            to_refill.push_back(&f);
            continue;
        }
        assign_window_to_frame(f, w);
        fit_window_to_frame(w);
        reveal_window(*w);
    }
    if (latest >= wm.frame_access_counter)
        wm.frame_access_counter = latest + 1;
    for (frame* f : to_refill)
        refill_frame(*f);
}

// The screens become the heads `now`, in their order.
void follow_heads(const std::vector<head_info>& now) {
    std::vector<head_info> before;
    for (screen_info& s : wm.screens)
        before.push_back(head_info{s.head_name, area_of(s)});
    const std::vector<int> match = match_heads(before, now);
    screen_info* current = &current_screen();

    std::vector<screen_info*> gone;
    for (int i = 0; i < static_cast<int>(before.size()); ++i)
        if (std::find(match.begin(), match.end(), i) == match.end())
            gone.push_back(&wm.screens[i]);

    std::vector<screen_info*> order;
    std::vector<std::size_t> fresh;
    for (std::size_t j = 0; j < now.size(); ++j) {
        if (match[j] >= 0) {
            screen_info& s = wm.screens[match[j]];
            s.head_name = now[j].name;
            fit_screen_to(s, now[j].box);
            order.push_back(&s);
        } else {
            order.push_back(&add_screen(static_cast<int>(j), now[j]));
            fresh.push_back(j);
        }
    }
    // A new head gets one frame for now, so that every screen has a current
    // frame while the windows of the heads that went are put away.
    for (std::size_t j : fresh)
        init_screen_frames(*order[j]);

    const bool current_stays = std::find(gone.begin(), gone.end(), current) == gone.end();
    for (screen_info* g : gone)
        retire_screen(*g, *order.front());

    std::vector<int> positions;
    for (screen_info* s : order)
        positions.push_back(wm.screens.index_of(*s));
    wm.screens.reorder(positions);
    for (int i = 0; i < wm.screens.size(); ++i)
        wm.screens[i].head_number = i;
    wm.xinerama_active = wm.screens.size() > 1;
    wm.xinerama_heads = now;
    // The current head stays current under its new number; when it went,
    // the first head takes over (its frame is made current below, once the
    // layouts are in place).
    wm.current_screen_number = current_stays ? current->head_number : 0;
    claim_manager_selection(wm.screens[0]);

    for (std::size_t j : fresh)
        furnish_screen(*order[j], now[j]);
    // Docks reserve room on the heads they touch now.
    update_reserved_space();

    if (!current_stays) {
        screen_info& first = wm.screens[0];
        if (frame* f = screen_frame_by_number(first, first.current_frame_number))
            make_frame_current(*f);
    }
}

} // namespace

std::string layout_key(const head_info& h) {
    if (!h.name.empty())
        return h.name;
    return format_alloc("@%dx%d+%d+%d", h.box.width, h.box.height, h.box.x, h.box.y);
}

void keep_head_layout(kept_layout layout) {
    std::erase_if(wm.kept_layouts, [&](const kept_layout& k) { return k.name == layout.name; });
    if (wm.kept_layouts.size() >= most_kept_layouts)
        wm.kept_layouts.erase(wm.kept_layouts.begin());
    wm.kept_layouts.push_back(std::move(layout));
}

void select_screen_changes() {
    if (wm.randr_event_base < 0)
        return;
    for (screen_info& s : wm.screens)
        XRRSelectInput(wm.display, s.root_window,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
}

bool note_screen_change(XEvent& event) {
    if (wm.randr_event_base < 0)
        return false;
    if (event.type != wm.randr_event_base + RRScreenChangeNotify &&
        event.type != wm.randr_event_base + RRNotify)
        return false;
    XRRUpdateConfiguration(&event);
    wm.screen_change_pending = true;
    return true;
}

void follow_screen_changes() {
    if (!wm.screen_change_pending || wm.screens.empty())
        return;
    wm.screen_change_pending = false;
    remember_root_areas();
    bool changed = false;
    if (wm.follow_heads) {
        std::vector<head_info> now = read_heads();
        std::vector<head_info> before;
        for (screen_info& s : wm.screens)
            before.push_back(head_info{s.head_name, area_of(s)});
        if (now != before) {
            follow_heads(now);
            changed = true;
        }
    } else {
        for (screen_info& s : wm.screens) {
            const area whole = wm.root_areas[s.x_screen];
            if (area_of(s) != whole) {
                fit_screen_to(s, whole);
                changed = true;
            }
        }
    }
    if (!changed)
        return;

    // The bar and the indicator follow their screen: drawn again where it is now.
    clear_indicator();
    for (screen_info& s : wm.screens)
        if (&s != &current_screen())
            close_bar(s);
    mark_bar(current_screen());
    // The screens and their layouts are part of the kept session.
    wm.session_due = true;
    desktop_hints_screens_changed();
    note_heads_changed();
    for (screen_info& s : wm.screens)
        note_layout_changed(s);
    run_hook(hook::screenchange);
}
