// Frame focus: the current frame, moving between frames, the indicator and frame selection.
#include "frames/focus.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "bar/bar.h"
#include "core/alarm.h"
#include "core/command.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "frames/frame.h"
#include "frames/layout.h"
#include "hints/focus_border.h"
#include "keys/keyboard.h"
#include "language/hooks.h"
#include "language/interpreter.h"
#include "stream/stream.h"
#include "text/text.h"
#include "windows/window.h"
#include "windows/winlist.h"

// The focus commands all end here when they move to a frame. The client gets the focus first, then
// the current frame and screen numbers change, and only then are the stream, the bar and the hook
// served, so that these see the new state. A frame that belongs to no screen is ignored.
void make_frame_current(frame& f) {
    screen_info& old_screen = current_screen();
    // Kept from before the update, to tell below whether the focus really moved.
    const int old_number = old_screen.current_frame_number;
    screen_info* found = find_frame_screen(f);
    if (!found)
        return;
    screen_info& s = *found;

    // A negative window number marks an empty frame, for which a null window is passed on.
    managed_window* win = f.window_number < 0 ? nullptr : lookup_window_by_number(f.window_number);
    managed_window* previous = focused_window();
    focus_window_client(win, previous);
    frame_touch(f);
    s.current_frame_number = f.number;
    wm.current_screen_number = s.head_number;
    stream_frame_current(s);
    refresh_bar(s);

    const int number = f.number;
    // Going from frame 0 to frame 2 shows the indicator and runs the hook; choosing frame 2 again
    // does neither. A change of screen counts even if the new screen has a single frame.
    if ((old_number != s.current_frame_number && screen_frame_count(s) > 1) || &s != &old_screen) {
        show_current_frame_indicator();
        // The hook may change the layout; the frame is looked up again after it.
        run_hook("switchframe");
    }
    frame* now = screen_frame_by_number(s, number);
    // Tested after the hook, which may have filled or emptied the frame. A frame still empty gives
    // the focus to the screen's key window and leaves no window with a border.
    if (now && now->window_number == -1) {
        set_window_focus(s.key_win);
        show_focus_border(nullptr);
    }
}

// The list is a ring, so the last frame is followed by the first. Null comes back only for a null
// frame or one that is on no screen.
frame* next_frame(frame* f) {
    if (!f)
        return nullptr;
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

// The low end belongs to the range and the high end does not: 0 to 400 holds 0 and 399 but not
// 400. Of two frames sharing an edge, only one can thus claim a point on it.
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

// The edges must meet exactly, and the candidate must span this frame's left side. With x at 400
// and two frames above covering 0 to 400 and 400 to 800, the second is chosen.
frame* neighbour_above(frame& f) {
    return first_neighbour(f, [&](const frame& c) {
        return bottom_edge(c) == top_edge(f) && within(left_edge(c), f.x, right_edge(c));
    });
}

frame* neighbour_below(frame& f) {
    return first_neighbour(f, [&](const frame& c) {
        return top_edge(c) == bottom_edge(f) && within(left_edge(c), f.x, right_edge(c));
    });
}

// Sideways it is the top of this frame that decides: with y at 300 and left neighbours covering 0
// to 300 and 300 to 600, the lower one is chosen.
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

// Picks the most recently used frame other than the current one, over all screens. With accesses
// 5, 9 and 7, where 9 is the current frame, the answer is the one with 7; on a tie the first one
// found stays.
frame* last_frame() {
    if (wm.screens.size() < 1)
        return nullptr;
    const int current = current_screen().current_frame_number;
    frame* best = nullptr;
    // Below zero, so that a frame whose last access is 0 can still be chosen.
    int best_access = -1;
    for (int i = 0; i < wm.screens.size(); ++i)
        for (frame& f : each<frame>(wm.screens[i].frame_list)) {
            if (f.number == current)
                continue;
            if (f.last_access > best_access) {
                best_access = f.last_access;
                best = &f;
            }
        }
    return best;
}

namespace {

// X refuses windows without area.
unsigned int at_least_one(int v) {
    return v < 1 ? 1u : static_cast<unsigned int>(v);
}

} // namespace

// Puts the text in the middle of the focused frame and takes down the indicators of the other
// screens. Does nothing without a focused frame, and sets no time limit; callers see to that.
void show_in_frame_indicator(const char* text) {
    screen_info& s = current_screen();
    frame* f = focused_frame();
    if (!f)
        return;
    const std::string t = text ? text : "";
    const int px = wm.set.barpadding[0];
    const int py = wm.set.barpadding[1];
    const int width = measure_text(t) + 2 * px;
    const int height = line_height() + 2 * py;

    // The indicator of this screen is moved rather than taken down and put
    // up again: every command that changes the frames shows it, and the
    // unmap would make the server repaint what lies beneath it for nothing.
    Display* dpy = wm.display;
    for (int i = 0; i < wm.screens.size(); ++i)
        if (&wm.screens[i] != &s)
            XUnmapWindow(dpy, wm.screens[i].frame_indicator_win);
    // Frame positions are relative to their screen, so the screen's origin is added. On a screen
    // at 0, a frame at 100 with width 400 puts an 80 wide indicator at 100 + 200 - 40 = 260.
    XMoveResizeWindow(dpy, s.frame_indicator_win, s.x + f->x + f->width / 2 - width / 2,
                      s.y + f->y + f->height / 2 - height / 2, at_least_one(width),
                      at_least_one(height));
    XMapRaised(dpy, s.frame_indicator_win);
    // The window is reused, so the previous text has to be wiped before drawing.
    XClearWindow(dpy, s.frame_indicator_win);
    draw_text(s, s.frame_indicator_win, px, font_ascent() + py, t);
}

void show_current_frame_indicator() {
    if (!focused_frame())
        clear_frame_indicators();
    show_in_frame_indicator("Current Frame");
    arm_alarm(std::chrono::milliseconds(wm.frame_indicator_timeout_ms));
}

void clear_frame_indicators() {
    for (int i = 0; i < wm.screens.size(); ++i)
        XUnmapWindow(wm.display, wm.screens[i].frame_indicator_win);
}

// With framesels "abc", frame 1 is labelled b and frame 5, beyond the end, is labelled 5.
std::string frame_label(int number) {
    const std::string& sels = wm.set.framesels;
    if (number >= 0 && static_cast<std::size_t>(number) < sels.size())
        return format_alloc(" %c ", sels[static_cast<std::size_t>(number)]);
    return format_alloc(" %d ", number);
}

// The reverse of frame_label, and the two must stay in step. With framesels "abc", b gives 1 and 5
// gives 5, but 1 gives -1 because frame 1 is labelled b.
int frame_for_key(char c) {
    const std::string& sels = wm.set.framesels;
    std::string::size_type at = sels.find(c);
    if (at != std::string::npos)
        return static_cast<int>(at);
    if (c >= '0' && c <= '9' && static_cast<std::size_t>(c - '0') >= sels.size())
        return c - '0';
    return -1;
}

namespace {

// Labels every frame of every screen, reads one key and gives the frame
// number it chooses, or -1; nothing when the keyboard cannot be had.
std::optional<int> choose_frame_by_key() {
    Display* dpy = wm.display;
    const int px = wm.set.barpadding[0];
    const int py = wm.set.barpadding[1];
    std::vector<Window> labels;
    for (int i = 0; i < wm.screens.size(); ++i) {
        screen_info& s = wm.screens[i];
        for (frame& f : each<frame>(s.frame_list)) {
            const std::string label = frame_label(f.number);
            XSetWindowAttributes attrs{};
            attrs.background_pixel = s.background_pixel;
            attrs.border_pixel = s.foreground_pixel;
            attrs.override_redirect = True;
            Window w = XCreateWindow(dpy, s.root_window, s.x + f.x, s.y + f.y,
                                     at_least_one(measure_text(label) + 2 * px),
                                     at_least_one(line_height() + 2 * py), 1, CopyFromParent,
                                     CopyFromParent, CopyFromParent,
                                     CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attrs);
            XMapWindow(dpy, w);
            XClearWindow(dpy, w);
            draw_text(s, w, px, font_ascent() + py, label);
            labels.push_back(w);
        }
    }
    XSync(dpy, False);

    KeySym keysym = 0;
    unsigned int modifiers = 0;
    char text[16] = {};
    int length = 0;
    input_grab keyboard = input_grab::keyboard(current_screen().key_win);
    const bool keyboard_was_held = keyboard.held();
    if (keyboard_was_held)
        length = wait_for_key(&keysym, &modifiers, text, sizeof text);
    keyboard.release();

    for (Window w : labels)
        XDestroyWindow(dpy, w);
    XSync(dpy, False);
    if (!keyboard_was_held)
        return std::nullopt;
    if (length != 1)
        return -1;
    return frame_for_key(text[0]);
}

} // namespace

// An empty return means that out holds a frame; a returned result ends the command instead.
// Without a word the user is asked to pick a frame by key. A number that fits no frame ends
// quietly with success.
std::optional<cmd_result> read_frame_arg(const std::string* word, command_arg& out) {
    const std::optional<int> number = word ? leading_int(*word) : choose_frame_by_key();
    if (!number)
        return make_result(false, "fselect: cannot grab the keyboard");
    frame* f = *number < 0 ? nullptr : find_frame_by_number(*number);
    if (!f)
        return make_result(true);
    out.kind = arg_kind::frame_ref;
    out.text.reset();
    out.frame_value = f;
    return std::nullopt;
}
