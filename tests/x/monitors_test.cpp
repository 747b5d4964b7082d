// Monitors that change while the manager runs: a screen resized with RandR,
// and heads that are unplugged and plugged back (Xorg's dummy driver).
#include "bar_helpers.h"
#include "frame_helpers.h"
#include "keys_helpers.h"
#include "windows_helpers.h"

#include <string>
#include <vector>

using namespace harness;
using namespace frame_helpers;

namespace {

// Every frame of `before` scaled by wn/wd across and hn/hd down.
std::vector<box> scaled(const std::vector<box>& before, int wn, int wd, int hn, int hd) {
    std::vector<box> out;
    for (const box& b : before) {
        const int left = b.x * wn / wd;
        const int top = b.y * hn / hd;
        out.push_back(
            box{left, top, (b.x + b.width) * wn / wd - left, (b.y + b.height) * hn / hd - top});
    }
    return out;
}

class monitors_fixture : public frames_fixture {
  protected:
    // xrandr on the test's server; the change is complete when it returns.
    void xrandr(std::vector<std::string> args) {
        args.insert(args.begin(), "xrandr");
        program_result r = run_program(args, 10s, {{"DISPLAY", server().name()}});
        ASSERT_EQ(r.exit_code(), 0) << r.err;
    }

    std::string text_of(const std::string& command) {
        std::optional<remote_reply> r = remote(command);
        EXPECT_TRUE(r && r->success) << command;
        return r ? r->text : std::string();
    }

    // Every window sits in the frame of the dump that names it, `left` being
    // the screen's left edge.
    void expect_windows_in(const std::vector<dumped_frame>& frames, int left) {
        for (const dumped_frame& f : frames) {
            if (!f.window)
                continue;
            window_place expected = filling(f);
            expected.x += left;
            EXPECT_EQ(place_of(dpy(), f.window), expected) << f;
        }
    }
};

// ---------------------------------------------------------------------------
// One screen that changes size

class resized_screen : public monitors_fixture {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{1024, 768, 24}};
        o.resizeable = true;
        return o;
    }
    std::optional<std::string> startup_file() const override {
        return std::string("addhook screenchange setenv SCREENS changed\n");
    }
};

TEST_F(resized_screen, layout_windows_and_bar_follow_each_size) {
    open_window("left");
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("focus"), no_text());
    open_window("right");
    ASSERT_EQ(remote("vsplit"), no_text());
    const std::vector<dumped_frame> start = dump();
    ASSERT_EQ(start.size(), 3u);
    const std::vector<box> start_boxes = boxes_of(start);

    bar_helpers::bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    struct size_step {
        int width, height;
    };
    for (const size_step& step : {size_step{800, 600}, size_step{1024, 768}}) {
        const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
        SCOPED_TRACE(size);
        ASSERT_NO_FATAL_FAILURE(xrandr({"-s", size}));
        EXPECT_EQ(remote("sdump"), ok("0 0 0 " + size.substr(0, size.find('x')) + " " +
                                      size.substr(size.find('x') + 1) + " 1"));
        const std::vector<dumped_frame> now = dump();
        EXPECT_EQ(boxes_of(now), scaled(start_boxes, step.width, 1024, step.height, 768));
        expect_windows_in(now, 0);
        // The bar at the new right edge, where a message can be read.
        ASSERT_EQ(remote("echo moved"), no_text());
        bar_helpers::wait_for_window_at(
            dpy(), root(), bar_helpers::northeast(font.bar_for({"moved"}), 0, step.width));
    }
    EXPECT_EQ(remote("getenv SCREENS"), ok("changed"));
    // Back at the first size, the layout is the first one exactly.
    EXPECT_EQ(boxes_of(dump()), start_boxes);

    // What undo brings back was scaled along: the layout before the
    // vsplit, at the size the screen has now.
    ASSERT_NO_FATAL_FAILURE(xrandr({"-s", "800x600"}));
    ASSERT_EQ(remote("undo"), no_text());
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, 400, 600}, {400, 0, 400, 600}}));
}

// With -s the manager keeps to the X screen, which still changes size.
class resized_chosen_screen : public resized_screen {
  protected:
    void adjust_manager(manager_options& o) const override { o.screen = 0; }
};

TEST_F(resized_chosen_screen, the_chosen_x_screen_follows_its_size) {
    ASSERT_NO_FATAL_FAILURE(xrandr({"-s", "800x600"}));
    EXPECT_EQ(remote("sdump"), ok("0 0 0 800 600 1"));
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, 800, 600}}));
}

// ---------------------------------------------------------------------------
// Heads that come and go, with names

class named_heads : public monitors_fixture {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.dummy_driver = true;
        return o;
    }
    void SetUp() override {
        if (std::optional<std::string> missing = dummy_driver_missing())
            GTEST_SKIP() << *missing;
        monitors_fixture::SetUp();
    }

    void plug(const std::string& output, const std::string& mode, int x) {
        xrandr({"--addmode", output, mode});
        xrandr({"--output", output, "--mode", mode, "--pos", std::to_string(x) + "x0"});
    }
    void unplug(const std::string& output) { xrandr({"--output", output, "--off"}); }

    // Three frames on screen 1 (DUMMY1, right of DUMMY0), each with its window.
    std::vector<dumped_frame> three_frames_on_second_head() {
        plug("DUMMY1", "1024x768", 1024);
        EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 1024 768 0"));
        EXPECT_EQ(remote("sselect 1"), no_text());
        for (const char* name : {"alpha", "beta", "gamma"})
            open_window(name);
        EXPECT_EQ(remote("hsplit"), no_text());
        EXPECT_EQ(remote("focus"), no_text());
        EXPECT_EQ(remote("vsplit"), no_text());
        std::vector<dumped_frame> frames = dump("fdump 1");
        EXPECT_EQ(frames.size(), 3u);
        for (const dumped_frame& f : frames)
            EXPECT_NE(f.window, 0u) << f;
        return frames;
    }
};

TEST_F(named_heads, an_unplugged_head_keeps_its_windows_and_gets_its_frames_back) {
    const std::vector<dumped_frame> before = three_frames_on_second_head();
    ASSERT_FALSE(HasFailure());

    unplug("DUMMY1");
    // The current screen moved to the head that remains.
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
    const std::string listed = text_of("windows");
    for (const char* name : {"alpha", "beta", "gamma"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << " in:\n" << listed;
    for (const dumped_frame& f : before)
        EXPECT_EQ(windows_helpers::wm_state_of(dpy(), f.window), IconicState) << f;
    // Reachable: shown on the remaining head, then put away again.
    ASSERT_EQ(remote("select beta"), no_text());
    EXPECT_TRUE(wait_viewable(dpy(), windows_[1]->id()));
    EXPECT_LT(place_of(dpy(), windows_[1]->id()).x, 1024);
    ASSERT_EQ(remote("select -"), no_text());

    plug("DUMMY1", "1024x768", 1024);
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 1024 768 0"));
    const std::vector<dumped_frame> after = dump("fdump 1");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(box_of(after[i]), box_of(before[i]));
        EXPECT_EQ(after[i].window, before[i].window);
    }
    expect_windows_in(after, 1024);
}

TEST_F(named_heads, a_head_back_at_another_size_gets_its_layout_scaled) {
    const std::vector<dumped_frame> before = three_frames_on_second_head();
    ASSERT_FALSE(HasFailure());
    unplug("DUMMY1");
    plug("DUMMY1", "800x600", 1024);
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 800 600 0"));
    const std::vector<dumped_frame> after = dump("fdump 1");
    EXPECT_EQ(boxes_of(after), scaled(boxes_of(before), 800, 1024, 600, 768));
    expect_windows_in(after, 1024);
}

TEST_F(named_heads, a_returning_head_fills_the_frames_of_windows_that_went_or_moved) {
    const std::vector<dumped_frame> before = three_frames_on_second_head();
    ASSERT_FALSE(HasFailure());
    unplug("DUMMY1");
    // alpha goes for good, gamma is shown on the first head.
    windows_[0]->destroy();
    ASSERT_EQ(remote("select gamma"), no_text());
    ASSERT_TRUE(wait_viewable(dpy(), windows_[2]->id()));

    plug("DUMMY1", "1024x768", 1024);
    const std::vector<dumped_frame> after = dump("fdump 1");
    ASSERT_EQ(boxes_of(after), boxes_of(before));
    const Window beta = windows_[1]->id();
    const Window gamma = windows_[2]->id();
    int beta_frames = 0;
    for (const dumped_frame& f : after) {
        EXPECT_NE(f.window, gamma) << "gamma stays on the first head";
        beta_frames += f.window == beta;
    }
    EXPECT_EQ(beta_frames, 1);
    EXPECT_EQ(parse_layout(text_of("fdump 0")).front().window, gamma);
    EXPECT_LT(place_of(dpy(), gamma).x, 1024);
}

TEST_F(named_heads, a_new_head_gets_one_frame_and_the_current_head_stays_current) {
    plug("DUMMY2", "800x600", 1024);
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 800 600 0"));
    EXPECT_EQ(boxes_of(dump("fdump 1")), (std::vector<box>{{0, 0, 800, 600}}));
    ASSERT_EQ(remote("sselect 1"), no_text());
    // The first head goes: the current one stays current as screen 0.
    // (xrandr moves the head left to the origin.)
    unplug("DUMMY0");
    EXPECT_EQ(remote("sdump"), ok("0 0 0 800 600 1"));
    EXPECT_EQ(remote("nextscreen"), fail("nextscreen: no other screen"));
    xrandr({"--output", "DUMMY2", "--pos", "1024x0", "--output", "DUMMY0", "--mode", "1024x768",
            "--pos", "0x0"});
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 0,1 1024 0 800 600 1"));
    EXPECT_EQ(remote("prevscreen"), no_text());
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 800 600 0"));
}

TEST_F(named_heads, a_burst_of_changes_ends_in_the_last_state) {
    const std::vector<dumped_frame> before = three_frames_on_second_head();
    ASSERT_FALSE(HasFailure());
    // Changes one after the other, nobody asking in between.
    for (int i = 0; i < 3; ++i) {
        unplug("DUMMY1");
        plug("DUMMY1", "1024x768", 1024);
    }
    unplug("DUMMY1");
    xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--pos", "1024x0"});
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 1024 768 0"));
    EXPECT_EQ(boxes_of(dump("fdump 1")), boxes_of(before));
    const std::string listed = text_of("windows");
    for (const char* name : {"alpha", "beta", "gamma"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << " in:\n" << listed;
}

TEST_F(named_heads, a_monitor_of_no_size_is_no_screen) {
    xrandr({"--setmonitor", "EMPTY", "0/0x0/0+0+0", "none"});
    plug("DUMMY1", "1024x768", 1024);
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1,1 1024 0 1024 768 0"));
    unplug("DUMMY1");
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
}

TEST_F(named_heads, changes_while_a_command_waits_are_followed_after_it) {
    const std::vector<dumped_frame> before = three_frames_on_second_head();
    ASSERT_FALSE(HasFailure());
    // readkey holds the keyboard, and the command, until a key comes.
    remote_request waiting(dpy(), root(), "readkey root");
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    unplug("DUMMY1");
    plug("DUMMY1", "1024x768", 1024);
    unplug("DUMMY1");
    keys::tap(dpy(), XK_F12);
    EXPECT_TRUE(waiting.wait_reply().has_value());
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
    plug("DUMMY1", "1024x768", 1024);
    EXPECT_EQ(boxes_of(dump("fdump 1")), boxes_of(before));
}

} // namespace
