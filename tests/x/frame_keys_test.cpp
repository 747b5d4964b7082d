// Frame commands that read keys, driven by real key presses through XTest:
// the interactive resize and choosing a frame by its label.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "frame_helpers.h"
#include "harness.h"
#include "keys_helpers.h"

namespace {

using namespace std::chrono_literals;
using namespace frame_helpers;
using harness::fail;
using harness::no_text;
using harness::ok;
using harness::remote_reply;

class frame_keys : public frames_fixture {
  protected:
    ::testing::AssertionResult windows_fill_frames(const std::vector<dumped_frame>& layout) {
        for (const dumped_frame& f : layout) {
            if (!f.window)
                continue;
            window_place p = place_of(dpy(), f.window);
            if (p != filling(f))
                return ::testing::AssertionFailure() << "window is " << p << " in " << f;
        }
        return ::testing::AssertionSuccess();
    }

    // Runs an interactive command that reads keys: sends it, waits until the
    // manager holds the keyboard, types the keys and returns the reply.
    std::optional<remote_reply> with_keys(const std::string& command,
                                          const std::function<void()>& before_keys,
                                          std::initializer_list<std::vector<KeySym>> keys) {
        harness::remote_request request(dpy(), root(), command, true);
        EXPECT_TRUE(keys::wait_keyboard_grab(dpy())) << command;
        if (before_keys)
            before_keys();
        for (const std::vector<KeySym>& k : keys) {
            if (k.size() == 2)
                keys::tap(dpy(), k[1], {k[0]});
            else
                keys::tap(dpy(), k[0]);
        }
        std::optional<remote_reply> reply = request.wait_reply();
        EXPECT_TRUE(keys::wait_keyboard_grab(dpy(), false)) << command;
        return reply;
    }
};

TEST_F(frame_keys, interactive_resize_keeps_with_return_and_goes_back_with_escape_or_control_g) {
    open_window("a");
    open_window("b");
    ASSERT_EQ(remote("vsplit"), no_text());
    bar_helpers::bar_font font(dpy());
    ASSERT_TRUE(font.loaded());

    // While it runs, "Resize frame" sits on the middle of the current frame.
    auto indicator_on_top_frame = [&] {
        bar_helpers::placed_window expected;
        expected.width = font.width("Resize frame") + 2 * 4;
        expected.height = font.line_height();
        expected.border = 1;
        expected.x = 500 - expected.width / 2;
        expected.y = 350 / 2 - expected.height / 2;
        EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), root(), expected), None);
    };
    // j and Down grow the height by resizeunit; upper-case J matches no
    // entry; h shrinks the width, which spans the whole area and stays.
    EXPECT_EQ(with_keys("resize", indicator_on_top_frame,
                        {{XK_j}, {XK_Shift_L, XK_j}, {XK_Down}, {XK_h}, {XK_Return}}),
              no_text());
    const std::vector<box> grown = {{0, 0, 1000, 370}, {0, 370, 1000, 330}};
    std::vector<dumped_frame> layout = dump();
    EXPECT_EQ(boxes_of(layout), grown);
    EXPECT_TRUE(windows_fill_frames(layout));

    EXPECT_EQ(with_keys("resize", nullptr, {{XK_k}, {XK_Up}, {XK_Up}, {XK_Escape}}), no_text());
    layout = dump();
    EXPECT_EQ(boxes_of(layout), grown) << "Escape goes back to where the resize started";
    EXPECT_TRUE(windows_fill_frames(layout));

    EXPECT_EQ(with_keys("resize", nullptr, {{XK_Control_L, XK_n}, {XK_Control_L, XK_g}}),
              no_text());
    EXPECT_EQ(boxes_of(dump()), grown) << "C-g aborts as Escape does";

    EXPECT_EQ(with_keys("resize", nullptr, {{XK_Control_L, XK_p}, {XK_k}, {XK_Return}}), no_text());
    layout = dump();
    EXPECT_EQ(boxes_of(layout), (std::vector<box>{{0, 0, 1000, 350}, {0, 350, 1000, 350}}));
    EXPECT_TRUE(windows_fill_frames(layout));

    // With one frame there is nothing to resize and no key is read.
    ASSERT_EQ(remote("only"), no_text());
    EXPECT_EQ(remote("resize", true), harness::remote_reply{});
}

class frame_selection : public frame_keys {
  protected:
    // Five frames side by side, numbered 0..4, frame 0 current.
    void make_five_frames() {
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(remote("hsplit"), no_text());
        std::vector<dumped_frame> layout = dump();
        ASSERT_EQ(layout.size(), 5u);
        ASSERT_EQ(current_of(layout), 0);
    }

    // The override-redirect windows now viewable: the labels.
    std::vector<bar_helpers::placed_window> labels() {
        std::vector<bar_helpers::placed_window> out;
        for (Window w : keys::viewable_children(dpy(), [](Window, const XWindowAttributes& a) {
                 return a.override_redirect == True;
             })) {
            XWindowAttributes a;
            XGetWindowAttributes(dpy(), w, &a);
            out.push_back({w, a.x, a.y, a.width, a.height, a.border_width});
        }
        return out;
    }

    // fselect without a number, answered by one key.
    int choose_with(KeySym key, const std::function<void()>& check_labels = nullptr) {
        EXPECT_EQ(with_keys("fselect", check_labels, {{key}}), no_text());
        EXPECT_TRUE(labels().empty()) << "the labels go once the key is read";
        return current_of(dump());
    }
};

TEST_F(frame_selection, a_digit_chooses_its_frame_and_other_keys_choose_nothing) {
    make_five_frames();
    bar_helpers::bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    // The manager answers nothing while it waits for the key: the frames are read first.
    const std::vector<dumped_frame> layout = dump();
    auto five_labels_at_the_corners = [&] {
        std::vector<bar_helpers::placed_window> seen;
        harness::wait_until(
            dpy(), [&] { return (seen = labels()).size() == 5; }, 5s);
        ASSERT_EQ(seen.size(), 5u) << bar_helpers::describe(seen);
        for (const dumped_frame& f : layout) {
            const std::string label = " " + std::to_string(f.number) + " ";
            bool found = false;
            for (const bar_helpers::placed_window& w : seen)
                found |= w.x == f.x && w.y == f.y && w.border == 1 &&
                         w.width == font.width(label) + 2 * 4 && w.height == font.line_height();
            EXPECT_TRUE(found) << "no label '" << label << "' at " << f
                               << bar_helpers::describe(seen);
        }
    };
    EXPECT_EQ(choose_with(XK_4, five_labels_at_the_corners), 4);
    EXPECT_EQ(choose_with(XK_F1), 4) << "a key without text chooses nothing";
    EXPECT_EQ(choose_with(XK_a), 4) << "no framesels: letters choose nothing";
    EXPECT_EQ(choose_with(XK_0), 0);
    EXPECT_EQ(choose_with(XK_7), 0) << "no frame 7";
}

TEST_F(frame_selection, framesels_labels_the_first_frames_and_digits_take_the_rest) {
    ASSERT_EQ(remote("set framesels asdf"), no_text());
    make_five_frames();
    EXPECT_EQ(choose_with(XK_f), 3);
    EXPECT_EQ(choose_with(XK_2), 3) << "digits below the length of framesels choose nothing";
    EXPECT_EQ(choose_with(XK_4), 4) << "frame 4 has no letter and is chosen by its digit";
    EXPECT_EQ(choose_with(XK_a), 0);
}

} // namespace
