// The message bar: placing, drawing, highlighting and hiding the text of each screen's bar.
#include "bar/bar.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/alarm.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/utf8.h"
#include "core/xhelpers.h"
#include "text/text.h"

namespace {

// Window sizes and drawing coordinates travel as 16-bit values in the X
// protocol; a larger bar would wrap around to a nonsense size.
constexpr int largest_bar_side = 32767;

int text_length(const char* text) {
    return static_cast<int>(std::min<std::size_t>(std::strlen(text), 0x7fffffff));
}

// The offset of the first character of the line that holds position k.
int line_start(const char* text, int k) {
    while (k > 0 && text[k - 1] != '\n')
        --k;
    return k;
}

bar_metrics font_metrics() {
    bar_metrics m;
    m.measure = [](const char* chars, int count) {
        return count > 0 ? measure_text({chars, static_cast<std::size_t>(count)}) : 0;
    };
    m.line_height = line_height();
    m.pad_x = wm.set.barpadding[0];
    m.pad_y = wm.set.barpadding[1];
    return m;
}

void place_bar(screen_info& s, int width, int height) {
    const int x = bar_left_position(s, width);
    const int y = bar_top_position(s, height);
    note_pointer_may_cross();
    XMoveResizeWindow(wm.display, s.bar_win, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    raise_among_own(s.root_window, s.bar_win);
    if (s.bar_shown == 0) {
        s.bar_shown = 2;
        XMapWindow(wm.display, s.bar_win);
    }
    s.bar_drawn = true;
    XClearWindow(wm.display, s.bar_win);
}

void draw_bar_text(screen_info& s, const char* text, const bar_metrics& m) {
    const int ascent = font_ascent();
    int line = 0;
    for (const char* piece = text;; ++line) {
        const char* end = std::strchr(piece, '\n');
        const int count = end ? static_cast<int>(end - piece) : text_length(piece);
        const long baseline = static_cast<long>(line) * m.line_height + ascent + m.pad_y;
        // Lines below the largest bar could only be drawn at wrapped-around places.
        if (baseline > largest_bar_side + ascent)
            break;
        if (count > 0)
            draw_text(s, s.bar_win, m.pad_x, static_cast<int>(baseline),
                      {piece, static_cast<std::size_t>(count)});
        if (!end)
            break;
        piece = end + 1;
    }
}

// Filling the box once with each colour under exclusive-or swaps the two
// colours inside it, so the marked characters appear in inverse video.
void invert_box(screen_info& s, const bar_box& box) {
    if (box.width <= 0 || box.height <= 0)
        return;
    for (unsigned long pixel : {s.foreground_pixel, s.background_pixel}) {
        XGCValues values;
        values.function = GXxor;
        values.foreground = pixel;
        GC gc = XCreateGC(wm.display, s.bar_win, GCFunction | GCForeground, &values);
        XFillRectangle(wm.display, s.bar_win, gc, box.x, box.y,
                       static_cast<unsigned>(std::min(box.width, largest_bar_side)),
                       static_cast<unsigned>(std::min(box.height, largest_bar_side)));
        XFreeGC(wm.display, gc);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Geometry

bar_origin bar_position(int gravity, const area& screen, int width, int height, int border) {
    const int free_x = screen.width - width - 2 * border;
    const int free_y = screen.height - height - 2 * border;
    // The room left free before the bar: none at the start of an axis (and
    // for a gravity that is none of the nine), half in the middle, all at the end.
    auto room_before = [](int free, int third) {
        return third == 1 ? free / 2 : third == 2 ? free : 0;
    };
    return bar_origin{screen.x + room_before(free_x, gravity_column(gravity)),
                      screen.y + room_before(free_y, gravity_row(gravity))};
}

area dock_free_area(const area& head, const edge_sizes& r) {
    area free = head;
    if (static_cast<long long>(r.left) + r.right < head.width) {
        free.x += r.left;
        free.width -= r.left + r.right;
    }
    if (static_cast<long long>(r.top) + r.bottom < head.height) {
        free.y += r.top;
        free.height -= r.top + r.bottom;
    }
    return free;
}

area dock_free_area(const screen_info& s) {
    return dock_free_area(area{s.x, s.y, s.width, s.height}, s.reserved);
}

bar_origin indicator_position(const area& free, const area& frame_box, int width, int height,
                              int border) {
    auto place = [](int centred, int low, int high, int outer) {
        return std::max(low, std::min(centred, high - outer));
    };
    const long outer_w = static_cast<long>(width) + 2L * border;
    const long outer_h = static_cast<long>(height) + 2L * border;
    const int x = frame_box.x + frame_box.width / 2 - width / 2;
    const int y = frame_box.y + frame_box.height / 2 - height / 2;
    return bar_origin{
        place(x, free.x, free.right(), static_cast<int>(std::min<long>(outer_w, largest_bar_side))),
        place(y, free.y, free.bottom(),
              static_cast<int>(std::min<long>(outer_h, largest_bar_side)))};
}

int bar_left_position(const screen_info& s, int width) {
    return bar_position(wm.set.bargravity, dock_free_area(s), width, 0, wm.set.barborder).x;
}

int bar_top_position(const screen_info& s, int height) {
    return bar_position(wm.set.bargravity, dock_free_area(s), 0, height, wm.set.barborder).y;
}

int line_count_up_to(const char* text, int k) {
    int lines = 1;
    for (int i = 0; i < k && text[i]; ++i)
        if (text[i] == '\n')
            ++lines;
    return lines;
}

int max_line_width(const char* text, const bar_metrics& m) {
    int widest = 0;
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, '\n');
        const int count = end ? static_cast<int>(end - piece) : text_length(piece);
        widest = std::max(widest, m.measure(piece, count));
        if (!end)
            return widest;
        piece = end + 1;
    }
}

bar_box bar_inner_size(const char* text, const bar_metrics& m) {
    const long lines = line_count_up_to(text, text_length(text));
    const long width = static_cast<long>(max_line_width(text, m)) + 2L * m.pad_x;
    const long height = lines * m.line_height + 2L * m.pad_y;
    // An empty text without padding would ask for a zero-sized window, which
    // X refuses; one pixel is the least a window can be.
    bar_box box;
    box.width = static_cast<int>(std::clamp<long>(width, 1, largest_bar_side));
    box.height = static_cast<int>(std::clamp<long>(height, 1, largest_bar_side));
    return box;
}

void clamp_marks(int length, int& mark_start, int& mark_end) {
    mark_start = std::clamp(mark_start, 0, length);
    mark_end = std::clamp(mark_end, 0, length);
    if (mark_end < mark_start)
        std::swap(mark_start, mark_end);
}

bool marks_highlight(int mark_start, int mark_end) {
    return mark_end != 0 && mark_end != mark_start;
}

bar_box mark_box(const char* text, int s, int e, const bar_metrics& m) {
    const int length = text_length(text);
    bool to_line_end = false;
    if (e == length || (e > 0 && text[e - 1] == '\n')) {
        --e;
        to_line_end = true;
    }
    const int first_line = line_count_up_to(text, s);
    const int last_line = line_count_up_to(text, e);

    bar_box box;
    if (s > 0 && text[s - 1] != '\n') {
        const int from = line_start(text, s);
        box.x = m.measure(text + from, s - from) + m.pad_x;
    }
    if (to_line_end) {
        // The whole inner width measured from the left edge: a box that starts
        // further right is cut by the bar's right side.
        box.width = max_line_width(text, m) + 2 * m.pad_x;
    } else {
        const int from = line_start(text, e);
        box.width = m.measure(text + from, e - from) + m.pad_x - box.x;
    }
    // A mark over several lines that ends left of where it starts has no
    // sensible rectangle; it is drawn as nothing rather than as a negative size.
    box.width = std::max(box.width, 0);
    box.y = (first_line - 1) * m.line_height + m.pad_y;
    box.height = (last_line - first_line + 1) * m.line_height;
    return box;
}

shown_text visible_bar_text(std::string_view text, int mark_start, int mark_end, long lines,
                            long characters) {
    shown_text out;
    // Where each kept line starts in the text and in what is shown, and how
    // many of its bytes are kept.
    struct kept_line {
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t kept = 0;
    };
    std::vector<kept_line> kept;
    std::size_t at = 0;
    for (long line = 0; line < lines && at <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::size_t cut = at;
        for (long c = 0; cut < end && c < characters; ++c)
            utf8_decode(text, cut);
        cut = std::min(cut, end);
        if (line > 0)
            out.text += '\n';
        kept.push_back({at, out.text.size(), cut - at});
        out.text.append(text.substr(at, cut - at));
        if (end >= text.size())
            break;
        at = end + 1;
    }
    auto place = [&](int mark) {
        const std::size_t p = static_cast<std::size_t>(std::max(mark, 0));
        for (std::size_t i = kept.size(); i-- > 0;)
            if (kept[i].from <= p)
                return static_cast<int>(kept[i].to + std::min(p - kept[i].from, kept[i].kept));
        return 0;
    };
    // A mark past a line's cut, or in the lines left out, lies at the end of
    // what is shown of its line (of the last line).
    out.mark_start = place(mark_start);
    out.mark_end = place(mark_end);
    return out;
}

int line_height() {
    return std::max(1, font_ascent() + font_descent());
}

// ---------------------------------------------------------------------------
// Showing and hiding

void rearm_alarm() {
    using std::chrono::milliseconds;
    if (wm.set.msgwait <= 0)
        arm_alarm(milliseconds(0));
    else if (wm.msgwait_override_ms > 0)
        arm_alarm(milliseconds(wm.msgwait_override_ms));
    else
        arm_alarm(std::chrono::seconds(wm.set.msgwait));
    wm.alarm_pending = 0;
}

// Draws the text in the bar and keeps it for `lastmsg`.
void redraw_marked_text(const char* text, int mark_start, int mark_end) {
    if (!wm.display || wm.screens.size() == 0 || !text)
        return;
    screen_info& s = current_screen();
    rearm_alarm();

    const bar_metrics m = font_metrics();
    clamp_marks(text_length(text), mark_start, mark_end);
    // Only what the screen can show is measured and drawn: a text may be
    // hundreds of kilobytes (a window list of long titles), and no glyph is
    // narrower than a pixel.
    const shown_text shown =
        visible_bar_text(text, mark_start, mark_end,
                         std::min(s.height, largest_bar_side) / std::max(m.line_height, 1) + 1,
                         std::min(s.width, largest_bar_side));
    const bar_box size = bar_inner_size(shown.text.c_str(), m);
    place_bar(s, size.width, size.height);
    draw_bar_text(s, shown.text.c_str(), m);
    if (marks_highlight(shown.mark_start, shown.mark_end))
        invert_box(s, mark_box(shown.text.c_str(), shown.mark_start, shown.mark_end, m));

    // Copied last: the caller's text may be the stored message itself.
    wm.last_message = std::string(text);
    wm.last_mark_start = mark_start;
    wm.last_mark_end = mark_end;
}

void show_marked_text(const char* text, int mark_start, int mark_end) {
    if (wm.display && !wm.screens.empty() && text)
        record_news(happening::message, None, 0, 0, text);
    redraw_marked_text(text, mark_start, mark_end);
}

void show_message(const char* text) {
    show_marked_text(text, 0, 0);
}

std::optional<help_page> open_help_page() {
    screen_info& s = current_screen();
    note_pointer_may_cross();
    raise_among_own(s.root_window, s.help_win);
    XMapWindow(wm.display, s.help_win);
    input_grab keyboard = input_grab::keyboard(s.help_win);
    if (!keyboard.held()) {
        XUnmapWindow(wm.display, s.help_win);
        return std::nullopt;
    }
    return help_page{s, std::move(keyboard)};
}

void close_help_page_on_key(help_page& page) {
    Display* d = wm.display;
    XEvent ev;
    XMaskEvent(d, KeyPressMask, &ev);
    page.keyboard.release();
    note_pointer_may_cross();
    XUnmapWindow(d, page.screen.help_win);
    if (page.screen.bar_shown)
        repeat_last_message();
}

void show_marked_format(int mark_start, int mark_end, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_alloc_v(format, args);
    va_end(args);
    show_marked_text(text.c_str(), mark_start, mark_end);
}

bool close_bar(screen_info& screen) {
    if (screen.bar_shown == 0)
        return false;
    screen.bar_shown = 0;
    note_pointer_may_cross();
    XUnmapWindow(wm.display, screen.bar_win);
    return true;
}

void repeat_last_message() {
    if (!wm.last_message)
        return;
    // show_marked_text replaces the stored message; it must not read from it meanwhile.
    const std::string text = *wm.last_message;
    redraw_marked_text(text.c_str(), wm.last_mark_start, wm.last_mark_end);
}

void drop_last_message() {
    wm.last_message.reset();
    wm.last_mark_start = 0;
    wm.last_mark_end = 0;
}

// ---------------------------------------------------------------------------
// Commands

cmd_result cmd_echo(bool, const command_args& args) {
    if (!args.empty() && args[0].text)
        show_marked_format(0, 0, "%s", args[0].text->c_str());
    return make_result(true);
}

cmd_result cmd_lastmsg(bool, const command_args&) {
    repeat_last_message();
    return make_result(true);
}
