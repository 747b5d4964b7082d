// Window records: creation and release, lookups, display names, focusing and
// activating a window, and the choice of the hidden window to go to.
#include "model/window.h"

#include <X11/Xlib-xcb.h>

#include <cstdlib>
#include <cstring>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/run.h"
#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/fullscreen.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/urgency.h"

namespace {

auto windows_of(list_link& head) {
    return each<managed_window>(head);
}

// Every record of both lists by its X window: the event handlers look a
// window up several times per event, and a scan of a thousand records each
// time would make mapping the thousandth window slower than the first.
void index_window(managed_window& win) {
    wm.windows_by_xid[win.xid] = &win;
}

void unindex_window(const managed_window& win) {
    auto it = wm.windows_by_xid.find(win.xid);
    if (it != wm.windows_by_xid.end() && it->second == &win)
        wm.windows_by_xid.erase(it);
}

auto members_of(list_link& head) {
    return each<struct group_member>(head);
}

// A window counts as on `screen` when it is, or when the heads of one X
// screen share their windows (Xinerama).
bool on_screen(const managed_window& win, const screen_info& screen) {
    return wm.xinerama_active || win.screen == &screen;
}

bool shown_in_a_frame(const managed_window& win) {
    return frame_showing_window(win) != nullptr;
}

managed_window* hidden_window_walk(window_group& group, managed_window* win, bool forward) {
    if (!win)
        return recent_hidden_window(group, current_screen());
    struct group_member* start = lookup_member(group.numbered_members, *win);
    if (!start)
        return recent_hidden_window(group, *win->screen);
    list_link* head = &group.numbered_members;
    list_link* at = &start->link;
    for (;;) {
        at = forward ? at->next : at->prev;
        if (at == head)
            at = forward ? at->next : at->prev;
        if (at == &start->link)
            return nullptr;
        managed_window* w = entry_of<struct group_member, &group_member::link>(at)->window;
        if (!shown_in_a_frame(*w) && on_screen(*w, *win->screen))
            return w;
    }
}

// The frame that `activate_window` puts a window into, and the frame to make
// current again afterwards when the target was dedicated.
struct activation_target {
    frame* target = nullptr;
    frame* return_to = nullptr;
};

frame* first_free_frame_after(screen_info& s, frame& start) {
    list_link* head = &s.frame_list;
    for (list_link* at = start.link.next; at != &start.link; at = at->next) {
        if (at == head)
            continue;
        frame* f = entry_of<frame, &frame::link>(at);
        if (!f->dedicated)
            return f;
    }
    return nullptr;
}

activation_target choose_activation_frame(managed_window& win, bool forced) {
    screen_info& s = wm.xinerama_active ? current_screen() : *win.screen;
    activation_target t;
    t.target = screen_frame_by_number(s, s.current_frame_number);
    if (!t.target || !t.target->dedicated || forced)
        return t;
    frame* found = first_free_frame_after(s, *t.target);
    if (!found && wm.xinerama_active) {
        for (int i = 0; i < wm.screens.size() && !found; ++i) {
            if (&wm.screens[i] == &s)
                continue;
            for (frame& f : each<frame>(wm.screens[i].frame_list))
                if (!f.dedicated) {
                    found = &f;
                    break;
                }
        }
    }
    if (!found)
        return t; // every frame is dedicated: the dedicated one serves after all
    // A "switchframe" hook run from here may change the layout; find both
    // frames again by number afterwards.
    const int found_number = found->number;
    const int dedicated_number = t.target->number;
    make_frame_current(*found);
    t.target = find_frame_by_number(found_number);
    t.return_to = find_frame_by_number(dedicated_number);
    return t;
}

// Focus: stamps and reveals `win`, and asks the push to give it the input
// focus. The push also keeps the pointer's place of the window that loses
// the focus, installs the colormap and colours the borders.
void focus_client(managed_window* win) {
    if (!win)
        return;
    yield_fullscreen(*win->screen, win);
    win->focus_stamp = ++wm.focus_counter;
    reveal_window(*win);
    note_screen_current(*win->screen);
    note_window_focused(*win);
    wm.current_screen_number = win->screen->head_number;
    want_focus(win->xid);
    acknowledge_urgency(*win);
}

void activate(managed_window* win, bool forced) {
    if (!win)
        return;
    activation_target t = choose_activation_frame(*win, forced);
    if (!t.target)
        return;
    // Hooks run below may change the layout: the frame to return to is
    // found again by its number.
    const int return_number = t.return_to ? t.return_to->number : -1;
    assign_window_to_frame(*t.target, win);
    fit_window_to_frame(win);
    focus_client(win);
    const XSizeHints& h = *win->hints;
    if (!win->transient && (!(h.flags & PMaxSize) || (h.max_width >= win->screen->width &&
                                                      h.max_height >= win->screen->height)))
        conceal_covered_windows(*win);
    mark_window_list(*win->screen);
    if (return_number >= 0)
        if (frame* back = find_frame_by_number(return_number))
            make_frame_current(*back);
    run_hook(hook::switchwin);
}

} // namespace

managed_window* create_window_record(screen_info& screen, Window xid) {
    managed_window* win = new managed_window;
    win->screen = &screen;
    win->xid = xid;
    win->hints.reset(XAllocSizeHints());
    if (!win->hints)
        fatal_error("Virtual memory exhausted");
    win->colormap = screen.colormap;
    // The transient hint, like the rest of the client's data, is read when
    // the window is mapped; until then the record is withdrawn and the hint
    // would decide nothing.
    choose_window_gravity(*win);
    list_insert_back(win->link, wm.unmapped_windows);
    index_window(*win);
    if (wm.active_group)
        enrol_window(*wm.active_group, *win);
    return win;
}

void drop_pointer_query(managed_window& win) {
    // An answer nobody takes would stay queued for the life of the connection.
    if (win.pointer_query && wm.display)
        xcb_discard_reply(XGetXCBConnection(wm.display), win.pointer_query->sequence);
    win.pointer_query.reset();
}

void free_window_record(managed_window* win) {
    drop_pointer_query(*win);
    unindex_window(*win);
    list_unlink_reset(win->urgent_link);
    std::erase_if(wm.hint_stale_windows, [&](const auto& e) { return e.first == win; });
    delete win; // the strings and the XFree'd hints go with it
}

managed_window* lookup_window_in_list(Window xid, list_link& list) {
    for (managed_window& w : windows_of(list))
        if (w.xid == xid)
            return &w;
    return nullptr;
}

managed_window* lookup_window_by_xid(Window xid) {
    // The index holds every record of both lists, and nothing else.
    auto it = wm.windows_by_xid.find(xid);
    return it == wm.windows_by_xid.end() ? nullptr : it->second;
}

managed_window* lookup_window_by_number(int number) {
    // The list is in ascending order of number.
    for (managed_window& w : windows_of(wm.mapped_windows)) {
        if (w.number == number)
            return &w;
        if (w.number > number)
            break;
    }
    return nullptr;
}

managed_window* lookup_window_by_name_prefix(const char* text) {
    if (!wm.active_group)
        return nullptr;
    const std::size_t n = std::strlen(text);
    for (struct group_member& m : members_of(wm.active_group->numbered_members)) {
        const char* name = window_display_name(m.window);
        if (name && std::strlen(name) >= n && strncase_equal(name, text, n))
            return m.window;
    }
    return nullptr;
}

void insert_window_sorted(managed_window& win, list_link& list) {
    // From the back: the same place as "before the first greater number" in a
    // list kept in order, found at once for the usual newest, highest number.
    list_link* at = list.prev;
    while (at != &list && entry_of<managed_window, &managed_window::link>(at)->number > win.number)
        at = at->prev;
    list_insert_between(win.link, at, at->next);
}

const char* window_display_name(const managed_window* win) {
    if (!win)
        return nullptr;
    if (win->has_user_title)
        return win->user_title.c_str();
    const std::optional<std::string>* chosen = nullptr;
    switch (wm.set.winname) {
    case winname_title:
        chosen = &win->client_title;
        break;
    case winname_class:
        chosen = &win->res_class;
        break;
    case winname_name:
        chosen = &win->res_name;
        break;
    default:
        break;
    }
    if (chosen && *chosen)
        return (*chosen)->c_str();
    return win->user_title.c_str();
}

frame* window_frame(const managed_window& win) {
    if (win.host_frame < 0 || !win.screen)
        return nullptr;
    return screen_frame_by_number(*win.screen, win.host_frame);
}

void focus_window_client(managed_window* win) {
    focus_client(win);
}

void activate_window(managed_window* win) {
    activate(win, false);
}

void activate_window_forced(managed_window* win) {
    activate(win, true);
}

void bring_window_forward(managed_window& win) {
    if (&win == focused_window())
        return;
    if (frame* f = frame_showing_window(win))
        make_frame_current(*f);
    else
        activate_window(&win);
}

void activate_on_request(managed_window& win) {
    window_group* group = nullptr;
    if (find_numbered_member(win, &group) && group != wm.active_group) {
        switch_to_group(group);
        mark_window_list(current_screen());
    }
    bring_window_forward(win);
}

bool may_raise(const managed_window& w) {
    return w.transient ? wm.rudeness.raise_transient : wm.rudeness.raise_normal;
}

void report_raise_request(const managed_window& w) {
    if (w.transient)
        show_marked_format(0, 0, "Raise request from transient window %d (%s)", w.number,
                           window_display_name(&w));
    else
        show_marked_format(0, 0, "Raise request from window %d (%s)", w.number,
                           window_display_name(&w));
}

void show_window_information(window_group& group, managed_window& win) {
    if (struct group_member* m = lookup_member(group.numbered_members, win))
        show_marked_format(0, 0, "This is window %d (%s)", m->number, window_display_name(&win));
    else
        show_marked_format(0, 0, "%s doesn't exist in group %d\n", window_display_name(&win),
                           group.number);
}

managed_window* recent_hidden_window(window_group& group, screen_info& screen) {
    managed_window* current = focused_window();
    managed_window* best = nullptr;
    int best_stamp = 0;
    for (struct group_member& m : members_of(group.numbered_members)) {
        managed_window* w = m.window;
        if (w->focus_stamp >= best_stamp && w != current && on_screen(*w, screen) &&
            !shown_in_a_frame(*w)) {
            best = w;
            best_stamp = w->focus_stamp;
        }
    }
    return best;
}

managed_window* next_hidden_window(window_group& group, managed_window* win) {
    return hidden_window_walk(group, win, true);
}

managed_window* prev_hidden_window(window_group& group, managed_window* win) {
    return hidden_window_walk(group, win, false);
}

void release_window_records() {
    for (list_link* head : {&wm.mapped_windows, &wm.unmapped_windows}) {
        for (managed_window& w : windows_of(*head)) {
            list_unlink(w.link);
            free_window_record(&w);
        }
        list_init(*head);
    }
    wm.windows_by_xid.clear();
    wm.client_order.clear();
    wm.stacking_order.clear();
}

std::vector<std::string> window_candidates(const std::string&) {
    std::vector<std::string> names;
    if (wm.active_group)
        for (struct group_member& m : each<struct group_member>(wm.active_group->numbered_members))
            names.emplace_back(window_display_name(m.window));
    return names;
}
