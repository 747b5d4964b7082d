// Reading the desktop hints from a test, and sending the requests that
// pagers and applications send.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace hints_helpers {

using namespace std::chrono_literals;

using longs = std::vector<long>;

inline std::string describe(const std::optional<longs>& v) {
    if (!v)
        return "(absent)";
    std::string text = "{";
    for (std::size_t i = 0; i < v->size(); ++i)
        text += (i ? ", " : "") + std::to_string((*v)[i]);
    return text + "}";
}

// A format-32 property of this type as longs; nothing when it is absent or
// has another type or format.
inline std::optional<longs> read_longs(Display* dpy, Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, harness::intern(dpy, name), 0, 4096, False, type, &actual,
                           &format, &items, &after, &data) != Success)
        return std::nullopt;
    std::optional<longs> out;
    if (actual == type && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        out = longs(v, v + items);
    }
    if (data)
        XFree(data);
    return out;
}

inline ::testing::AssertionResult wait_longs(Display* dpy, Window w, const char* name, Atom type,
                                             const std::optional<longs>& want,
                                             std::chrono::milliseconds timeout = 5s) {
    std::optional<longs> seen;
    if (harness::wait_until(
            dpy,
            [&] {
                seen = read_longs(dpy, w, name, type);
                return seen == want;
            },
            timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " is " << describe(seen) << ", not " << describe(want);
}

// The property's bytes if it has type UTF8_STRING and format 8.
inline std::optional<std::string> read_utf8(Display* dpy, Window w, const char* name) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom utf8 = harness::intern(dpy, "UTF8_STRING");
    if (XGetWindowProperty(dpy, w, harness::intern(dpy, name), 0, 4096, False, utf8, &actual,
                           &format, &items, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> out;
    if (actual == utf8 && format == 8)
        out = std::string(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return out;
}

// A request to the manager as the desktop hints send it: to the root, with
// the substructure masks. Format 8 or 16 sends the same numbers as bytes
// or shorts, which no request of the hints uses.
inline void send_request(Display* dpy, Window root, Window w, const char* type,
                         std::array<long, 5> data, int format = 32) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = harness::intern(dpy, type);
    e.xclient.format = format;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (format == 32)
            e.xclient.data.l[i] = data[i];
        else if (format == 16)
            e.xclient.data.s[i] = static_cast<short>(data[i]);
        else
            e.xclient.data.b[i] = static_cast<char>(data[i]);
    }
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

inline longs ids(std::initializer_list<Window> windows) {
    longs out;
    for (Window w : windows)
        out.push_back(static_cast<long>(w));
    return out;
}

// WM_HINTS as a client writes it: flags, input, and the other seven fields zero.
inline void set_wm_hints(Display* dpy, Window w, long flags, long input = 0) {
    long items[9] = {flags, input, 0, 0, 0, 0, 0, 0, 0};
    XChangeProperty(dpy, w, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(items), 9);
    XFlush(dpy);
}

// The flags word of WM_HINTS, or nothing.
inline std::optional<long> wm_hints_flags(Display* dpy, Window w) {
    std::optional<longs> v = read_longs(dpy, w, "WM_HINTS", XA_WM_HINTS);
    if (!v || v->empty())
        return std::nullopt;
    return v->front();
}

} // namespace hints_helpers
