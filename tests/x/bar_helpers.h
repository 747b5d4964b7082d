// Finding the manager's message bar from a test and reading what it shows.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace bar_helpers {

using namespace std::chrono_literals;

// Where a top-level window is, outer corner and inner size.
struct placed_window {
    Window id = None;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
};

inline std::ostream& operator<<(std::ostream& os, const placed_window& w) {
    return os << "0x" << std::hex << w.id << std::dec << " " << w.width << "x" << w.height << "+"
              << w.x << "+" << w.y << " border " << w.border;
}

// The viewable children of the root, bottom to top.
inline std::vector<placed_window> viewable_top_windows(Display* dpy, Window root) {
    std::vector<placed_window> found;
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root_return, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
            found.push_back({children[i], a.x, a.y, a.width, a.height, a.border_width});
    }
    if (children)
        XFree(children);
    return found;
}

inline std::string describe(const std::vector<placed_window>& windows) {
    std::ostringstream os;
    for (const placed_window& w : windows)
        os << "\n  " << w;
    return windows.empty() ? std::string(" none") : os.str();
}

// Waits until a viewable top-level window has exactly this place and size
// (the bar is the only window of the manager that takes the size of a text)
// and returns its id; fails the test with the windows seen otherwise.
inline Window wait_for_window_at(Display* dpy, Window root, const placed_window& expected,
                                 std::chrono::milliseconds timeout = 5s) {
    std::vector<placed_window> seen;
    Window match = None;
    harness::wait_until(
        dpy,
        [&] {
            seen = viewable_top_windows(dpy, root);
            for (const placed_window& w : seen)
                if (w.x == expected.x && w.y == expected.y && w.width == expected.width &&
                    w.height == expected.height && w.border == expected.border) {
                    match = w.id;
                    return true;
                }
            return false;
        },
        timeout);
    if (match == None)
        ADD_FAILURE() << "no viewable window " << expected
                      << "; viewable windows:" << describe(seen);
    return match;
}

inline bool viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// The pixels of a window, read back from the server.
class window_image {
  public:
    window_image(Display* dpy, Window w, int width, int height)
        : image_(XGetImage(dpy, w, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap)) {}
    bool valid() const { return image_ != nullptr; }
    unsigned long pixel(int x, int y) const { return XGetPixel(image_.get(), x, y); }

  private:
    struct destroy {
        void operator()(XImage* i) const { XDestroyImage(i); }
    };
    std::unique_ptr<XImage, destroy> image_;
};

// The font the manager starts with, loaded on the test's connection, so that
// expected sizes come from the same metrics the manager uses.
class bar_font {
  public:
    explicit bar_font(Display* dpy) : dpy_(dpy), font_(XLoadQueryFont(dpy, "9x15bold")) {}
    ~bar_font() {
        if (font_)
            XFreeFont(dpy_, font_);
    }
    bar_font(const bar_font&) = delete;
    bar_font& operator=(const bar_font&) = delete;

    bool loaded() const { return font_ != nullptr; }
    int width(const std::string& text) const {
        return XTextWidth(font_, text.data(), static_cast<int>(text.size()));
    }
    int line_height() const { return font_->max_bounds.ascent + font_->max_bounds.descent; }

    // The inner size of a bar with the default paddings (4 and 0).
    placed_window bar_for(const std::vector<std::string>& lines) const {
        int widest = 0;
        for (const std::string& l : lines)
            widest = std::max(widest, width(l));
        placed_window w;
        w.width = widest + 2 * 4;
        w.height = static_cast<int>(lines.size()) * line_height();
        w.border = 1;
        return w;
    }

  private:
    Display* dpy_;
    XFontStruct* font_;
};

// The bar's place by the default northeast gravity on a head of the given
// right edge, with border 1.
inline placed_window northeast(placed_window bar, int head_left, int head_width, int head_top = 0) {
    bar.x = head_left + head_width - bar.width - 2 * bar.border;
    bar.y = head_top;
    return bar;
}

// The message bar showing exactly this one-line text, top right on a head
// at the left edge of the given width (found by its size and place: the bar
// is the only window of the manager sized to a text).
inline ::testing::AssertionResult bar_shows(Display* dpy, Window root, const std::string& text,
                                            int head_width = 800) {
    bar_font font(dpy);
    if (!font.loaded())
        return ::testing::AssertionFailure() << "font 9x15bold missing";
    placed_window want = northeast(font.bar_for({text}), 0, head_width);
    if (wait_for_window_at(dpy, root, want) == None)
        return ::testing::AssertionFailure() << "no bar for \"" << text << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace bar_helpers
