// Frame focus: the current frame, moving between frames and the indicator.
#include "model/focus.h"

#include <chrono>
#include <string>

#include "core/alarm.h"
#include "core/globals.h"
#include "core/run.h"
#include "core/state.h"
#include "model/frame.h"
#include "model/fullscreen.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/news.h"
#include "model/window.h"

// Moves the focus between frames and works out which frame a direction, a label or a typed key
// means. A change of current frame settles the window focus, the access stamp and the frame and
// screen numbers first, and only then the indicator and the hook. The ring and neighbour searches
// return a frame and change nothing. Shared state lives in wm: the current screen, the access
// stamps that last_frame compares, and the count of focus returns.
void make_frame_current(frame& f, bool indicate) {
    screen_info& old_screen = current_screen();
    // Read before the numbers are overwritten below, because the change test compares against it.
    const int old_number = old_screen.current_frame_number;
    screen_info* found = find_frame_screen(f);
    if (!found)
        return;
    screen_info& s = *found;

    managed_window* win = f.window_number < 0 ? nullptr : lookup_window_by_number(f.window_number);
    // An empty frame behind a fullscreen window would take the keys unseen.
    if (!win)
        yield_fullscreen(s, nullptr);
    focus_window_client(win);
    frame_touch(f);
    s.current_frame_number = f.number;
    wm.current_screen_number = s.head_number;
    note_frame_current(s);
    mark_bar(s);

    // Kept by value, since f may be a dangling reference once the hook has run.
    const int number = f.number;
    // Within one screen a change needs a different number and at least two frames; a move to
    // another screen counts even if it has only one.
    if ((old_number != s.current_frame_number && screen_frame_count(s) > 1) || &s != &old_screen) {
        if (indicate)
            show_current_frame_indicator();
        else
            clear_indicator();
        // The hook may change the layout; the frame is looked up again after it.
        run_hook(hook::switchframe);
    }
    // This waits until after the hook, which may have filled or removed the frame.
    frame* now = screen_frame_by_number(s, number);
    if (now && now->window_number == -1)
        want_focus(s.key_win);
}

void want_focus_back() {
    constexpr unsigned most_returns_in_a_row = 3;
    if (wm.screens.empty() || wm.keyboard_grabs > 0 || wm.focus_returns >= most_returns_in_a_row)
        return;
    // The count is stored after want_focus, so it ends one higher whatever that call does to it.
    // From 0, three calls pass and store 1, 2 and 3; a fourth stops at the guard until the count
    // is reset.
    const unsigned returns = wm.focus_returns + 1;
    managed_window* win = focused_window();
    want_focus(win ? win->xid : current_screen().key_win);
    wm.focus_returns = returns;
}

void overlay_mapped() {
    wm.focus_returns = 0;
}

frame* next_frame(frame* f) {
    if (!f)
        return nullptr;
    // The ring wraps at the screen's list head, so a frame in no screen's list, such as a clone,
    // gives null.
    screen_info* s = find_frame_screen(*f);
    if (!s)
        return nullptr;
    return &ring_next_entry(*f, s->frame_list);
}

frame* prev_frame(frame* f) {
    if (!f)
        return nullptr;
    screen_info* s = find_frame_screen(*f);
    if (!s)
        return nullptr;
    return &ring_prev_entry(*f, s->frame_list);
}

namespace {

// Half-open, so a shared edge belongs to one side: with spans 0 to 100 and 100 to 200, 100 is
// within the second only.
bool within(int low, int v, int high) {
    return low <= v && v < high;
}

// The first frame of f's screen, in list order, that `match` accepts.
template <typename Match> frame* first_neighbour(frame& f, Match match) {
    screen_info* s = find_frame_screen(f);
    if (!s)
        return nullptr;
    for (frame& c : each<frame>(s->frame_list))
        if (&c != &f && match(c))
            return &c;
    return nullptr;
}

} // namespace

frame* neighbour_above(frame& f) {
    // Edges must be exactly equal. For f at x 50, y 100, a frame at 0,0 of width 80 and height 100
    // matches: its bottom is 100 and 0 <= 50 < 80.
    return first_neighbour(f, [&](const frame& c) {
        return bottom_edge(c) == top_edge(f) && within(left_edge(c), f.x, right_edge(c));
    });
}

frame* neighbour_below(frame& f) {
    return first_neighbour(f, [&](const frame& c) {
        return top_edge(c) == bottom_edge(f) && within(left_edge(c), f.x, right_edge(c));
    });
}

frame* neighbour_left(frame& f) {
    return first_neighbour(f, [&](const frame& c) {
        return right_edge(c) == left_edge(f) && within(top_edge(c), f.y, bottom_edge(c));
    });
}

frame* neighbour_right(frame& f) {
    return first_neighbour(f, [&](const frame& c) {
        return left_edge(c) == right_edge(f) && within(top_edge(c), f.y, bottom_edge(c));
    });
}

frame* last_frame() {
    if (wm.screens.size() < 1)
        return nullptr;
    const int current = current_screen().current_frame_number;
    frame* best = nullptr;
    int best_access = -1;
    for (int i = 0; i < wm.screens.size(); ++i)
        for (frame& f : each<frame>(wm.screens[i].frame_list)) {
            if (f.number == current)
                continue;
            // Strictly greater, so the earlier frame wins a tie; starting from -1 lets a stamp of
            // 0 qualify.
            if (f.last_access > best_access) {
                best_access = f.last_access;
                best = &f;
            }
        }
    return best;
}

void show_in_frame_indicator(const char* text) {
    if (focused_frame())
        show_indicator(text);
}

void show_current_frame_indicator() {
    if (!focused_frame())
        clear_indicator();
    show_in_frame_indicator("Current Frame");
    arm_alarm(std::chrono::milliseconds(wm.frame_indicator_timeout_ms));
}

std::string frame_label(int number) {
    const std::string& sels = wm.set.framesels;
    if (number >= 0 && static_cast<std::size_t>(number) < sels.size())
        return format_alloc(" %c ", sels[static_cast<std::size_t>(number)]);
    return format_alloc(" %d ", number);
}

int frame_for_key(char c) {
    const std::string& sels = wm.set.framesels;
    std::string::size_type at = sels.find(c);
    if (at != std::string::npos)
        return static_cast<int>(at);
    // A digit is a plain number only where frame_label shows one. With framesels "abc", '3' gives
    // 3 but '1' gives -1, as frame 1 is labelled b.
    if (c >= '0' && c <= '9' && static_cast<std::size_t>(c - '0') >= sels.size())
        return c - '0';
    return -1;
}
