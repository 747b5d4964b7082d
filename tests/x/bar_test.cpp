// The message bar and the window list on a real server: placement, size,
// the time-out, `lastmsg`, the highlighted entry and `windows`.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "harness.h"

namespace {

using namespace std::chrono_literals;
using namespace bar_helpers;
using harness::no_text;
using harness::ok;
using harness::steady;

class bar_test : public harness::x_test {
  protected:
    void SetUp() override {
        x_test::SetUp();
        if (HasFatalFailure())
            return;
        font_ = std::make_unique<bar_font>(dpy());
        ASSERT_TRUE(font_->loaded()) << "the test cannot load the font 9x15bold";
        screen_width_ = DisplayWidth(dpy(), DefaultScreen(dpy()));
        white_ = WhitePixel(dpy(), DefaultScreen(dpy()));
        black_ = BlackPixel(dpy(), DefaultScreen(dpy()));
    }
    void TearDown() override {
        font_.reset();
        x_test::TearDown();
    }

    // Waits for the bar showing `lines` in the top-right corner of the screen.
    Window wait_for_bar(const std::vector<std::string>& lines) {
        return wait_for_window_at(dpy(), root(),
                                  northeast(font_->bar_for(lines), 0, screen_width_));
    }

    // Waits, with a time-out, until the bar is unmapped.
    ::testing::AssertionResult wait_unmapped(Window bar, std::chrono::milliseconds timeout) {
        XSelectInput(dpy(), bar, StructureNotifyMask);
        XSync(dpy(), False);
        if (!viewable(dpy(), bar))
            return ::testing::AssertionSuccess();
        XEvent e;
        if (harness::wait_for_event(
                dpy(),
                [bar](const XEvent& ev) {
                    return ev.type == UnmapNotify && ev.xunmap.window == bar;
                },
                &e, timeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the bar was still up after " << timeout.count() << " ms";
    }

    std::unique_ptr<bar_font> font_;
    int screen_width_ = 0;
    unsigned long white_ = 0;
    unsigned long black_ = 0;
};

// The tests that wait for the bar to go have it stay up for milliseconds
// instead of msgwait's seconds.
template <class base> class short_msgwait : public base {
  protected:
    static constexpr auto msgwait = std::chrono::milliseconds(500);
    void adjust_manager(harness::manager_options& options) const override {
        options.env.emplace_back("PANEWARD_MSGWAIT_MS", std::to_string(msgwait.count()));
    }
};

using bar_timeout_test = short_msgwait<bar_test>;

TEST_F(bar_timeout_test,
       echo_shows_the_text_top_right_until_msgwait_passes_and_lastmsg_brings_it_back) {
    const auto sent = steady::now();
    EXPECT_EQ(remote("echo hello"), no_text()); // the text goes to the bar, not to the client
    Window bar = wait_for_bar({"hello"});
    ASSERT_NE(bar, None);

    // Black text on white, no highlight: the padding columns stay white and
    // the text has ink.
    const placed_window size = font_->bar_for({"hello"});
    {
        window_image image(dpy(), bar, size.width, size.height);
        ASSERT_TRUE(image.valid());
        int ink = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x : {0, 3, size.width - 4, size.width - 1})
                EXPECT_EQ(image.pixel(x, y), white_) << "padding at " << x << "," << y;
            for (int x = 4; x < size.width - 4; ++x)
                ink += image.pixel(x, y) == black_;
        }
        EXPECT_GT(ink, 0);
    }

    // The alarm is set as the text is drawn, after the request was sent, and
    // never rings early.
    ASSERT_TRUE(wait_unmapped(bar, msgwait + 4s));
    const auto up_for = steady::now() - sent;
    EXPECT_GE(up_for, msgwait);

    EXPECT_EQ(remote("lastmsg"), no_text());
    EXPECT_EQ(wait_for_bar({"hello"}), bar);
}

TEST_F(bar_test, a_text_of_several_lines_gets_one_line_height_per_line) {
    EXPECT_EQ(remote("echo short\na longer line"), no_text());
    EXPECT_NE(wait_for_bar({"short", "a longer line"}), static_cast<Window>(None));

    // A trailing newline is one more, empty, line.
    EXPECT_EQ(remote("echo short\n"), no_text());
    EXPECT_NE(wait_for_bar({"short", ""}), static_cast<Window>(None));
}

TEST_F(bar_test, a_message_text_is_never_taken_as_a_format) {
    EXPECT_EQ(remote("echo %s%n%x"), no_text());
    EXPECT_NE(wait_for_bar({"%s%n%x"}), static_cast<Window>(None));
}

TEST_F(bar_test, an_empty_group_has_no_managed_windows) {
    EXPECT_EQ(remote("windows"), ok("No managed windows"));
    EXPECT_EQ(remote("windows", true), no_text());
    EXPECT_NE(wait_for_bar({"No managed windows"}), static_cast<Window>(None));
}

// Two clients: "one" mapped first and then hidden by "two", which becomes the
// current window; "one" is the window `other` would choose.
class window_list_test : public bar_test {
  protected:
    void SetUp() override {
        bar_test::SetUp();
        if (HasFatalFailure())
            return;
        one_ = std::make_unique<harness::test_window>(dpy(), named("one"));
        one_->map();
        ASSERT_TRUE(harness::wait_focused(dpy(), one_->id()));
        two_ = std::make_unique<harness::test_window>(dpy(), named("two"));
        two_->map();
        ASSERT_TRUE(harness::wait_focused(dpy(), two_->id()));
    }
    void TearDown() override {
        two_.reset();
        one_.reset();
        bar_test::TearDown();
    }
    static harness::window_options named(const char* name) {
        harness::window_options o;
        o.name = name;
        return o;
    }
    std::unique_ptr<harness::test_window> one_;
    std::unique_ptr<harness::test_window> two_;
};

TEST_F(window_list_test, windows_returns_the_list_in_column_form) {
    EXPECT_EQ(remote("windows"), ok("0+one\n1*two"));
    // The argument replaces winfmt for this one list.
    EXPECT_EQ(remote("windows %n:%t|%a|%c|%%|%q"),
              ok("0:one|None|None|%|%q\n1:two|None|None|%|%q"));
    EXPECT_EQ(remote("windows %i"),
              ok(std::to_string(one_->id()) + "\n" + std::to_string(two_->id())));
}

// The current window's line is drawn in inverse video from the bar's left
// side to its right side. The padding columns carry no ink, so they show the
// plain background on the other line and the inverted one on that line.
void expect_second_line_marked(Display* dpy, Window bar, const placed_window& size, int lh,
                               unsigned long white, unsigned long black) {
    window_image image(dpy, bar, size.width, size.height);
    ASSERT_TRUE(image.valid());
    int inverted_ink = 0;
    for (int y = 0; y < size.height; ++y) {
        const bool marked = y >= lh;
        for (int x : {0, 3, size.width - 4, size.width - 1})
            EXPECT_EQ(image.pixel(x, y), marked ? black : white) << "at " << x << "," << y;
        if (marked)
            for (int x = 4; x < size.width - 4; ++x)
                inverted_ink += image.pixel(x, y) == white;
    }
    EXPECT_GT(inverted_ink, 0) << "the marked text should show white on black";
}

using window_list_timeout_test = short_msgwait<window_list_test>;

TEST_F(window_list_timeout_test, the_bar_highlights_the_current_window_across_its_whole_width) {
    EXPECT_EQ(remote("windows", true), no_text());
    const std::vector<std::string> lines{"0+one", "1*two"};
    Window bar = wait_for_bar(lines);
    ASSERT_NE(bar, None);
    const placed_window size = font_->bar_for(lines);
    expect_second_line_marked(dpy(), bar, size, font_->line_height(), white_, black_);

    // Once the list has gone, `lastmsg` shows its text again, with the highlight.
    ASSERT_TRUE(wait_unmapped(bar, msgwait + 4s));
    EXPECT_EQ(remote("lastmsg"), no_text());
    ASSERT_EQ(wait_for_bar(lines), bar);
    expect_second_line_marked(dpy(), bar, size, font_->line_height(), white_, black_);
}

// Two Xinerama heads side by side: each bar sits against its own head's edges.
class xinerama_bar_test : public bar_test {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {{640, 480, 24}, {640, 480, 24}};
        o.xinerama = true;
        return o;
    }
};

TEST_F(xinerama_bar_test, the_bar_goes_to_the_corner_of_the_current_head) {
    EXPECT_EQ(remote("echo left head"), no_text());
    EXPECT_NE(wait_for_window_at(dpy(), root(), northeast(font_->bar_for({"left head"}), 0, 640)),
              static_cast<Window>(None));

    EXPECT_EQ(remote("sselect 1"), no_text());
    EXPECT_EQ(remote("echo right head"), no_text());
    EXPECT_NE(
        wait_for_window_at(dpy(), root(), northeast(font_->bar_for({"right head"}), 640, 640)),
        static_cast<Window>(None));
}

} // namespace
