// What the server shows after the layout commands, checked where the manager
// orders its requests to spare the server work: a removed frame's windows go
// only after its neighbours have grown, and the "Current Frame" indicator is
// moved rather than taken down and put up again.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "harness.h"
#include "windows_helpers.h"

namespace {

using harness::no_text;
using windows_helpers::geometry;

class frame_changes : public harness::x_test {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {harness::screen_size{1000, 700, 24}};
        return o;
    }

    void SetUp() override {
        x_test::SetUp();
        font_ = std::make_unique<bar_helpers::bar_font>(dpy());
    }

    void TearDown() override {
        // The windows and the font go while the test's connection is open.
        windows_.clear();
        font_.reset();
        x_test::TearDown();
    }

    // A client window, mapped and shown by the manager; a maximum size
    // keeps it from hiding the window beneath it in its frame.
    Window open_window(const std::string& name, int max_width = 0, int max_height = 0) {
        harness::window_options o;
        o.name = name;
        if (max_width > 0) {
            XSizeHints hints{};
            hints.flags = PMaxSize;
            hints.max_width = max_width;
            hints.max_height = max_height;
            o.size_hints = hints;
        }
        windows_.push_back(std::make_unique<harness::test_window>(dpy(), o));
        windows_.back()->map();
        EXPECT_TRUE(harness::wait_viewable(dpy(), windows_.back()->id()));
        return windows_.back()->id();
    }

    // The indicator's place centred on a frame, as the manager computes it.
    bar_helpers::placed_window indicator_on(int x, int y, int width, int height) {
        bar_helpers::placed_window p;
        p.width = font_->width("Current Frame") + 2 * 4;
        p.height = font_->line_height();
        p.border = 1;
        p.x = x + width / 2 - p.width / 2;
        p.y = y + height / 2 - p.height / 2;
        return p;
    }

    // How many viewable top-level windows of `root` have the indicator's size.
    int indicators_up(Window root) {
        const bar_helpers::placed_window size = indicator_on(0, 0, 0, 0);
        int n = 0;
        for (const bar_helpers::placed_window& w : bar_helpers::viewable_top_windows(dpy(), root))
            if (w.width == size.width && w.height == size.height && w.border == size.border)
                ++n;
        return n;
    }

    std::unique_ptr<bar_helpers::bar_font> font_;
    std::vector<std::unique_ptr<harness::test_window>> windows_;
};

TEST_F(frame_changes, removing_a_frame_hides_its_window_and_the_one_left_beneath_it) {
    const Window c = open_window("c");
    const Window a = open_window("a");
    // 300x200 at most: `a` stays shown beneath it in the same frame.
    const Window small = open_window("small", 300, 200);
    ASSERT_TRUE(windows_helpers::is_viewable(dpy(), a));
    ASSERT_EQ(remote("hsplit"), no_text()); // the right frame takes the hidden c
    ASSERT_TRUE(windows_helpers::wait_geometry(dpy(), c, geometry{500, 0, 498, 698, 1}));

    ASSERT_EQ(remote("remove"), no_text());
    EXPECT_EQ(windows_helpers::geometry_of(dpy(), c), (geometry{0, 0, 998, 698, 1}));
    EXPECT_TRUE(windows_helpers::is_viewable(dpy(), c));
    EXPECT_EQ(windows_helpers::input_focus(dpy()), c);
    for (Window w : {small, a}) {
        EXPECT_FALSE(windows_helpers::is_viewable(dpy(), w)) << std::hex << w;
        EXPECT_EQ(windows_helpers::wm_state_of(dpy(), w), IconicState) << std::hex << w;
    }

    // Both come back with their frame.
    ASSERT_EQ(remote("undo"), no_text());
    EXPECT_TRUE(windows_helpers::wait_geometry(dpy(), c, geometry{500, 0, 498, 698, 1}));
}

TEST_F(frame_changes, the_indicator_follows_the_current_frame_and_is_up_once) {
    ASSERT_TRUE(font_->loaded());
    open_window("a");
    open_window("b");
    ASSERT_EQ(remote("hsplit 300"), no_text());
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), root(), indicator_on(0, 0, 300, 700)), None);

    ASSERT_EQ(remote("focus"), no_text());
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), root(), indicator_on(300, 0, 700, 700)), None);
    EXPECT_EQ(indicators_up(root()), 1);

    // remove shows it for the frame made current and once more for itself.
    ASSERT_EQ(remote("remove"), no_text());
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), root(), indicator_on(0, 0, 1000, 700)), None);
    EXPECT_EQ(indicators_up(root()), 1);
}

class frame_changes_two_screens : public frame_changes {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {harness::screen_size{1000, 700, 24}, harness::screen_size{800, 600, 24}};
        return o;
    }
};

TEST_F(frame_changes_two_screens, the_indicator_of_the_screen_left_behind_goes_down) {
    ASSERT_TRUE(font_->loaded());
    const Window second_root = RootWindow(dpy(), 1);
    ASSERT_EQ(remote("fselect 1"), harness::ok("1"));
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), second_root, indicator_on(0, 0, 800, 600)),
              None);

    ASSERT_EQ(remote("fselect 0"), harness::ok("0"));
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), root(), indicator_on(0, 0, 1000, 700)), None);
    EXPECT_EQ(indicators_up(second_root), 0);
    EXPECT_EQ(indicators_up(root()), 1);
}

} // namespace
