// Placing windows into frames: the first frames, assignment, refilling, blanking and restoring.
#include "model/layout.h"

#include <X11/Xutil.h>

#include "core/command.h"
#include "core/number.h"
#include "core/state.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/reserved.h"
#include "model/window.h"

void init_screen_frames(screen_info& screen) {
    for (frame& f : each<frame>(screen.frame_list)) {
        list_unlink(f.link);
        destroy_frame(screen, &f);
    }
    list_init(screen.frame_list);
    frame* f = create_frame(screen);
    screen.current_frame_number = f->number;
    list_insert_back(f->link, screen.frame_list);
    frame_touch(*f);
    frame_fill_area(*f, screen);
    assign_window_to_frame(*f, nullptr);
}

void init_all_frames() {
    for (int i = 0; i < wm.screens.size(); ++i)
        init_screen_frames(wm.screens[i]);
}

void frame_fill_area(frame& f, const screen_info& screen) {
    const area a = usable_area(screen);
    f.x = a.x;
    f.y = a.y;
    f.width = a.width;
    f.height = a.height;
}

// The mapped window a frame names, or null (also for an empty frame).
static managed_window* window_of(const frame& f) {
    return f.window_number < 0 ? nullptr : lookup_window_by_number(f.window_number);
}

managed_window* focused_window() {
    frame* f = focused_frame();
    return f ? window_of(*f) : nullptr;
}

void assign_window_to_frame(frame& f, managed_window* window) {
    if (!window) {
        f.window_number = -1;
        return;
    }
    f.window_number = window->number;
    window->host_frame = f.number;
    if (screen_info* s = find_frame_screen(f))
        window->screen = s;
}

frame* frame_showing_window(const managed_window& window) {
    // A withdrawn record has number -1, which every empty frame carries.
    if (!window.screen || window.number < 0)
        return nullptr;
    for (frame& f : each<frame>(window.screen->frame_list))
        if (f.window_number == window.number)
            return &f;
    return nullptr;
}

void fit_windows_in_frame(frame& f) {
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.host_frame == f.number)
            fit_window_to_frame(&w);
}

bool window_fits_frame(const managed_window& window, const frame& f) {
    const XSizeHints* h = window.hints.get();
    if (!h || !(h->flags & PMinSize))
        return true;
    return h->min_width <= f.width && h->min_height <= f.height;
}

// Whether a window shown in a frame hides the ones beneath it: not for a
// transient, nor for a window whose maximum size keeps it smaller than the
// screen both ways.
static bool covers_frame(const managed_window& w, const screen_info& s) {
    if (w.transient)
        return false;
    const XSizeHints* h = w.hints.get();
    if (!h || !(h->flags & PMaxSize))
        return true;
    return h->max_width >= s.width || h->max_height >= s.height;
}

void refill_frame(frame& f) {
    screen_info* s = find_frame_screen(f);
    managed_window* win = nullptr;
    if (s && wm.active_group)
        win = recent_hidden_window(*wm.active_group, *s);
    if (!win) {
        assign_window_to_frame(f, nullptr);
        return;
    }
    assign_window_to_frame(f, win);
    fit_window_to_frame(win);
    reveal_window(*win);
    if (covers_frame(*win, *win->screen))
        conceal_covered_windows(*win);
}

void empty_frame(frame& f) {
    managed_window* win = window_of(f);
    if (!win) {
        f.window_number = -1;
        return;
    }
    conceal_window(*win);
    if (f.window_number == win->number)
        conceal_covered_windows(*win);
    assign_window_to_frame(f, nullptr);
    screen_info* s = find_frame_screen(f);
    if (!s)
        return;
    mark_bar(*s);
    want_focus(s->key_win);
}

// Whether a restored frame may show `win`. Layout text names windows by id,
// so it can name one window twice, or a window shown on another screen: a
// window stays in one frame, and never leaves the root it lives on.
static bool window_may_join(const managed_window& win, const frame& f, screen_info& screen) {
    if (win.screen && win.screen != &screen) {
        if (!wm.xinerama_active && win.screen->root_window != screen.root_window)
            return false;
        if (frame_showing_window(win))
            return false;
    }
    for (frame& g : each<frame>(screen.frame_list)) {
        if (&g == &f)
            break;
        if (g.window_number == win.number)
            return false;
    }
    return true;
}

cmd_result restore_layout(const std::string& text, screen_info& screen) {
    list_link* frames = new list_link;
    if (auto failure = layout_from_text(text, *frames)) {
        delete frames;
        return *failure;
    }

    for (frame& f : each<frame>(screen.frame_list))
        empty_frame(f);
    release_frame_numbers(screen);
    restore_frame_set(screen, frames);

    int latest = -1;
    for (frame& f : each<frame>(screen.frame_list)) {
        if (!number_pool_add(*screen.frame_numbers, f.number))
            f.number = number_pool_request(*screen.frame_numbers);
        if (f.last_access > latest) {
            latest = f.last_access;
            screen.current_frame_number = f.number;
        }
        if (f.window_number == -1)
            continue;
        managed_window* win = lookup_window_by_number(f.window_number);
        if (win && !window_may_join(*win, f, screen))
            win = nullptr;
        assign_window_to_frame(f, win);
    }

    // The stamps came from the text; the counter moves past them, so that
    // the frame made current below is again the one stamped last.
    if (latest >= wm.frame_access_counter)
        wm.frame_access_counter = latest + 1;

    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if (w.host_frame != -1) {
            fit_window_to_frame(&w);
            reveal_window(w);
        }

    if (frame* current = focused_frame())
        make_frame_current(*current);
    mark_bar(screen);
    show_current_frame_indicator();
    return make_result(true);
}
