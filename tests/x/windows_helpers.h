// Looking at managed client windows from a test: their state, geometry and
// focus, and the messages and hostile properties a client can send.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace windows_helpers {

using namespace std::chrono_literals;

// Where a window is on its root (outer corner) and its inside size.
struct geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    friend bool operator==(const geometry&, const geometry&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const geometry& g) {
    return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y << " border " << g.border;
}

inline std::optional<geometry> geometry_of(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a))
        return std::nullopt;
    return geometry{a.x, a.y, a.width, a.height, a.border_width};
}

inline bool is_viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

inline Window input_focus(Display* dpy) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

// The first value of WM_STATE as the manager wrote it (type WM_STATE, format
// 32, two items), or nullopt when there is no such property.
inline std::optional<long> wm_state_of(Display* dpy, Window w) {
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, wm_state, 0, 2, False, wm_state, &type, &format, &items, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<long> state;
    if (type == wm_state && format == 32 && items == 2)
        state = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return state;
}

inline ::testing::AssertionResult wait_wm_state(Display* dpy, Window w, long want,
                                                std::chrono::milliseconds timeout = 5s) {
    std::optional<long> seen;
    if (harness::wait_until(
            dpy,
            [&] {
                seen = wm_state_of(dpy, w);
                return seen == want;
            },
            timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "WM_STATE of 0x" << std::hex << w << std::dec << " is "
           << (seen ? std::to_string(*seen) : std::string("absent")) << ", not " << want;
}

inline ::testing::AssertionResult wait_geometry(Display* dpy, Window w, const geometry& want,
                                                std::chrono::milliseconds timeout = 5s) {
    std::optional<geometry> seen;
    if (harness::wait_until(
            dpy,
            [&] {
                seen = geometry_of(dpy, w);
                return seen == want;
            },
            timeout))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << "geometry is ";
    if (seen)
        r << *seen;
    else
        r << "unknown";
    return r << ", not " << want;
}

// Writes a property with exactly these bytes (format 32 data as native longs).
inline void set_raw_property(Display* dpy, Window w, Atom property, Atom type, int format,
                             const std::vector<long>& items32 = {}, const std::string& bytes = {}) {
    if (format == 32)
        XChangeProperty(dpy, w, property, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items32.data()),
                        static_cast<int>(items32.size()));
    else
        XChangeProperty(dpy, w, property, type, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size() / (format / 8)));
    XFlush(dpy);
}

// The ICCCM request to change state, as a client sends it to the root.
inline void send_change_state(Display* dpy, Window root, Window w, int format, long value) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_CHANGE_STATE", False);
    e.xclient.format = format;
    if (format == 8)
        e.xclient.data.b[0] = static_cast<char>(value);
    else
        e.xclient.data.l[0] = value;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

// The synthetic UnmapNotify with which a client withdraws a window that is
// not mapped (ICCCM 4.1.4).
inline void send_synthetic_unmap(Display* dpy, Window root, Window w) {
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.event = root;
    e.xunmap.window = w;
    e.xunmap.from_configure = False;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

inline XSizeHints increments(int w, int h) {
    XSizeHints s{};
    s.flags = PResizeInc;
    s.width_inc = w;
    s.height_inc = h;
    return s;
}

inline XSizeHints max_size(int w, int h) {
    XSizeHints s{};
    s.flags = PMaxSize;
    s.max_width = w;
    s.max_height = h;
    return s;
}

// The usual fixture with an 800 x 600 screen, so that the one frame is
// 800 x 600 and a maximised window with border 1 is 798 x 598.
class window_test : public harness::x_test {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {harness::screen_size{800, 600, 24}};
        return o;
    }

    // Everything asked of the server so far, and everything the manager made
    // of it, is done once the manager answers.
    void barrier() {
        XSync(dpy(), False);
        ASSERT_TRUE(remote("version").has_value()) << "the manager does not answer";
    }

    // The window list with this format, one entry a line.
    std::string window_list(const std::string& format) {
        auto reply = remote("windows " + format);
        if (!reply)
            return "(no answer)";
        return reply->text;
    }

    // A mapped window called `name`, once the manager has given it the focus.
    std::unique_ptr<harness::test_window> shown(const std::string& name) {
        harness::window_options o;
        o.name = name;
        auto w = std::make_unique<harness::test_window>(dpy(), o);
        w->map();
        EXPECT_TRUE(harness::wait_focused(dpy(), w->id())) << name;
        return w;
    }

    harness::remote_reply command(const std::string& line, bool interactive = false) {
        auto reply = remote(line, interactive);
        return reply ? *reply : harness::fail("(no answer)");
    }
};

} // namespace windows_helpers
