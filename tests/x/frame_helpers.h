// Reading the manager's frames from a test: the layout text of fdump, the
// current frame, and where client windows and the frame indicator are.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace frame_helpers {

// One frame as fdump writes it.
struct dumped_frame {
    int number = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned long window = 0;
    int last_access = 0;
    int dedicated = 0;
};

inline std::ostream& operator<<(std::ostream& os, const dumped_frame& f) {
    return os << "frame " << f.number << " " << f.width << "x" << f.height << "+" << f.x << "+"
              << f.y << " window 0x" << std::hex << f.window << std::dec << " access "
              << f.last_access << " dedicated " << f.dedicated;
}

// The geometry of a frame: what most tests compare.
struct box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const box&, const box&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const box& b) {
    return os << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

inline box box_of(const dumped_frame& f) {
    return {f.x, f.y, f.width, f.height};
}

// Parses layout text written by fdump (frames separated by ",").
inline std::vector<dumped_frame> parse_layout(const std::string& text) {
    std::vector<dumped_frame> frames;
    std::string::size_type at = 0;
    while ((at = text.find("(frame", at)) != std::string::npos) {
        std::string::size_type end = text.find(')', at);
        std::istringstream in(text.substr(at + 6, end - at - 6));
        dumped_frame f;
        std::string slot;
        while (in >> slot) {
            std::string value;
            in >> value;
            long v = std::strtol(value.c_str(), nullptr, 10);
            if (slot == ":number")
                f.number = static_cast<int>(v);
            else if (slot == ":x")
                f.x = static_cast<int>(v);
            else if (slot == ":y")
                f.y = static_cast<int>(v);
            else if (slot == ":width")
                f.width = static_cast<int>(v);
            else if (slot == ":height")
                f.height = static_cast<int>(v);
            else if (slot == ":window")
                f.window = static_cast<unsigned long>(v);
            else if (slot == ":last-access")
                f.last_access = static_cast<int>(v);
            else if (slot == ":dedicated")
                f.dedicated = static_cast<int>(v);
        }
        frames.push_back(f);
        at = end;
    }
    return frames;
}

inline std::vector<box> boxes_of(const std::vector<dumped_frame>& frames) {
    std::vector<box> out;
    for (const dumped_frame& f : frames)
        out.push_back(box_of(f));
    return out;
}

// The current frame is the one stamped last (the greatest last-access; the
// first of equal stamps).
inline int current_of(const std::vector<dumped_frame>& frames) {
    int best = -1;
    int number = -1;
    for (const dumped_frame& f : frames)
        if (f.last_access > best) {
            best = f.last_access;
            number = f.number;
        }
    return number;
}

// Layout text for a set of frames, as frestore reads it.
inline std::string layout_text(const std::vector<dumped_frame>& frames) {
    std::string text;
    for (const dumped_frame& f : frames) {
        std::ostringstream os;
        os << "(frame :number " << f.number << " :x " << f.x << " :y " << f.y << " :width "
           << f.width << " :height " << f.height << " :window " << f.window << " :last-access "
           << f.last_access << " :dedicated " << f.dedicated << "),";
        text += os.str();
    }
    return text;
}

struct window_place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    bool viewable = false;
    friend bool operator==(const window_place&, const window_place&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const window_place& w) {
    return os << w.width << "x" << w.height << "+" << w.x << "+" << w.y << " border " << w.border
              << (w.viewable ? " viewable" : " not viewable");
}

inline window_place place_of(Display* dpy, Window w) {
    window_place p;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a)) {
        p = {a.x, a.y, a.width, a.height, a.border_width, a.map_state == IsViewable};
    }
    return p;
}

// Where a normal window without size hints sits in a frame, border 1.
inline window_place filling(const dumped_frame& f) {
    return {f.x, f.y, f.width - 2, f.height - 2, 1, true};
}

// One 1000x700 screen, and client windows of the test's own that go while
// its connection is still open.
class frames_fixture : public harness::x_test {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {harness::screen_size{1000, 700, 24}};
        return o;
    }

    void TearDown() override {
        windows_.clear();
        x_test::TearDown();
    }

    std::vector<dumped_frame> dump(const std::string& command = "fdump") {
        std::optional<harness::remote_reply> r = remote(command);
        EXPECT_TRUE(r && r->has_text && r->success) << command;
        return r ? parse_layout(r->text) : std::vector<dumped_frame>{};
    }

    // A plain client window, mapped and shown by the manager.
    Window open_window(const std::string& name) {
        harness::window_options o;
        o.name = name;
        windows_.push_back(std::make_unique<harness::test_window>(dpy(), o));
        windows_.back()->map();
        EXPECT_TRUE(harness::wait_viewable(dpy(), windows_.back()->id()));
        return windows_.back()->id();
    }

    std::vector<std::unique_ptr<harness::test_window>> windows_;
};

} // namespace frame_helpers
