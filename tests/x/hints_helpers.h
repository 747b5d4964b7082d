// Reading the desktop hints from a test, and sending the requests that
// pagers and applications send; window types, struts and window states as
// clients write them.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "windows_helpers.h"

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

inline std::vector<long> atoms_named(Display* d, const std::vector<std::string>& names) {
    std::vector<long> atoms;
    for (const std::string& n : names)
        atoms.push_back(static_cast<long>(XInternAtom(d, n.c_str(), False)));
    return atoms;
}

// _NET_WM_WINDOW_TYPE with these types, "_NET_WM_WINDOW_TYPE_" left out of each name.
inline void set_window_type(Display* d, Window w, const std::vector<std::string>& types) {
    std::vector<std::string> names;
    for (const std::string& t : types)
        names.push_back("_NET_WM_WINDOW_TYPE_" + t);
    windows_helpers::set_raw_property(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                                      32, atoms_named(d, names));
}

// left, right, top, bottom, then left_start_y ... bottom_end_x.
inline void set_strut_partial(Display* d, Window w, const std::vector<long>& twelve) {
    windows_helpers::set_raw_property(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False),
                                      XA_CARDINAL, 32, twelve);
}

inline void set_strut(Display* d, Window w, const std::vector<long>& four) {
    windows_helpers::set_raw_property(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                                      four);
}

// The names in the window's _NET_WM_STATE ("_NET_WM_STATE_" left out), in
// order; nullopt when the property does not exist.
inline std::optional<std::vector<std::string>> net_wm_state(Display* d, Window w) {
    auto bytes = harness::read_property(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM);
    if (!bytes)
        return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        std::uint32_t atom = 0;
        std::memcpy(&atom, bytes->data() + i, 4);
        char* name = XGetAtomName(d, atom);
        std::string text = name ? name : "?";
        if (name)
            XFree(name);
        const std::string prefix = "_NET_WM_STATE_";
        names.push_back(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
    }
    return names;
}

inline std::string describe(const std::optional<std::vector<std::string>>& states) {
    if (!states)
        return "absent";
    std::string text = "[";
    for (const std::string& s : *states)
        text += (text.size() > 1 ? " " : "") + s;
    return text + "]";
}

inline ::testing::AssertionResult
wait_net_wm_state(Display* d, Window w, const std::optional<std::vector<std::string>>& want,
                  std::chrono::milliseconds timeout = 5s) {
    std::optional<std::vector<std::string>> seen;
    if (harness::wait_until(
            d,
            [&] {
                seen = net_wm_state(d, w);
                return seen == want;
            },
            timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "_NET_WM_STATE is " << describe(seen) << ", not " << describe(want);
}

// A _NET_WM_STATE request as a client sends it to the root.
inline void send_net_wm_state(Display* d, Window root, Window w, long action,
                              const std::string& first, const std::string& second = "",
                              int format = 32) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = format;
    e.xclient.data.l[0] = action;
    e.xclient.data.l[1] =
        first.empty() ? 0 : static_cast<long>(XInternAtom(d, first.c_str(), False));
    e.xclient.data.l[2] =
        second.empty() ? 0 : static_cast<long>(XInternAtom(d, second.c_str(), False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// The root's children bottom to top.
inline std::vector<Window> stacking_order(Display* d, Window root) {
    Window r = None, parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    std::vector<Window> order;
    if (XQueryTree(d, root, &r, &parent, &children, &n)) {
        order.assign(children, children + n);
        if (children)
            XFree(children);
    }
    return order;
}

// Whether `upper` is stacked above `lower` (both children of `root`).
inline bool stacked_above(Display* d, Window root, Window upper, Window lower) {
    const std::vector<Window> order = stacking_order(d, root);
    auto u = std::find(order.begin(), order.end(), upper);
    auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

// The colour on screen at a point of the root, as 0xRRGGBB (24-bit TrueColor).
inline unsigned long pixel_at(Display* d, Window root, int x, int y) {
    XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0UL;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return p;
}

} // namespace hints_helpers
