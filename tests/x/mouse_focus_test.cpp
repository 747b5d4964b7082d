// Focus by the pointer: real clicks and moves through XTest under each
// mousefocus setting, the clicks reaching the programs all the same, and
// the fullscreen window that gives way to the focus.
// gtest first (through the helpers): the X headers define None and Bool as macros.
#include "bar_helpers.h"
#include "frame_helpers.h"
#include "hints_helpers.h"
#include "keys_helpers.h"
#include "stream_helpers.h"

#include <X11/extensions/XTest.h>

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;
using bar_helpers::bar_font;
using bar_helpers::placed_window;
using stream_helpers::event_client;

namespace {

using lines = std::vector<std::string>;
const std::vector<std::string> fullscreen_state{"FULLSCREEN"};
const std::vector<std::string> no_state{};

class pointer_test : public window_test {
  protected:
    void TearDown() override {
        windows_.clear();
        window_test::TearDown();
    }

    // A window that hears its own clicks, shown by the manager in the
    // current frame (which `head` selects first, when given).
    Window open(const std::string& name, int head = -1) {
        if (head >= 0) {
            EXPECT_EQ(command("sselect " + std::to_string(head)), no_text());
        }
        window_options o;
        o.name = name;
        o.event_mask |= ButtonPressMask | ButtonReleaseMask;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        windows_.back()->map();
        EXPECT_TRUE(wait_focused(dpy(), windows_.back()->id()));
        return windows_.back()->id();
    }

    void move_to(int x, int y) {
        XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), x, y, CurrentTime);
        // Xephyr keeps XTest's motion on the head the pointer is on: a warp
        // of the test's own takes it to the other one.
        Window root_return = None, child = None;
        int at_x = 0, at_y = 0, win_x = 0, win_y = 0;
        unsigned mask = 0;
        XQueryPointer(dpy(), root(), &root_return, &child, &at_x, &at_y, &win_x, &win_y, &mask);
        if (at_x != x || at_y != y)
            XWarpPointer(dpy(), None, root(), 0, 0, 0, 0, x, y);
        XSync(dpy(), False);
    }

    void click(int x, int y, unsigned button = 1) {
        move_to(x, y);
        XTestFakeButtonEvent(dpy(), button, True, CurrentTime);
        XTestFakeButtonEvent(dpy(), button, False, CurrentTime);
        XSync(dpy(), False);
    }

    // The press and then the release of `button`, as the program gets them.
    ::testing::AssertionResult gets_click(Window w, unsigned button = 1) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent ev;
            if (!wait_for_event(
                    dpy(),
                    [&](const XEvent& e) {
                        return e.type == type && e.xbutton.window == w &&
                               e.xbutton.button == button;
                    },
                    &ev, 5s))
                return ::testing::AssertionFailure()
                       << "no " << (type == ButtonPress ? "press" : "release") << " of button "
                       << button << " on 0x" << std::hex << w;
        }
        return ::testing::AssertionSuccess();
    }

    // A command that succeeds, with or without text (fselect names its frame).
    void run(const std::string& line) {
        const remote_reply r = command(line);
        EXPECT_TRUE(!r.has_text || r.success) << line << ": " << r.text;
    }

    int current_frame() {
        return frame_helpers::current_of(frame_helpers::parse_layout(command("fdump").text));
    }

    ::testing::AssertionResult wait_current_frame(int number) {
        int seen = -1;
        if (wait_until(
                dpy(),
                [&] {
                    seen = current_frame();
                    return seen == number;
                },
                5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the current frame is " << seen << ", not " << number;
    }

    // The flag of the current head in sdump ("head x y width height current").
    bool head_is_current(int head) {
        const std::string text = command("sdump").text;
        const std::string mark = std::to_string(head) + " ";
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find(',', at), text.size());
            const std::string entry = text.substr(at, end - at);
            if (entry.rfind(mark, 0) == 0)
                return entry.back() == '1';
            at = end + 1;
        }
        return false;
    }

    std::vector<std::unique_ptr<test_window>> windows_;
};

// Two frames side by side: `a` left, `b` right with the focus.
class clicks_on_two_frames : public pointer_test {
  protected:
    void SetUp() override {
        pointer_test::SetUp();
        if (HasFatalFailure())
            return;
        a_ = open("a");
        ASSERT_EQ(command("hsplit"), no_text());
        ASSERT_EQ(command("focusright"), no_text());
        b_ = open("b");
        barrier();
    }
    Window a_ = None;
    Window b_ = None;
};

TEST_F(clicks_on_two_frames, a_click_focuses_as_focusleft_does_and_the_program_gets_it) {
    ASSERT_EQ(command("addhook switchframe echo switched"), no_text());
    event_client events(server().name());
    events.lines_until("ready");

    click(200, 300);
    EXPECT_TRUE(gets_click(a_));
    EXPECT_TRUE(wait_focused(dpy(), a_));
    EXPECT_EQ(current_frame(), 0);
    // The pointer is where the user looks: no indicator says so.
    bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    const int indicator_width = font.width("Current Frame") + 2 * 4;
    for (const placed_window& w : bar_helpers::viewable_top_windows(dpy(), root()))
        EXPECT_FALSE(w.width == indicator_width && w.height == font.line_height()) << w;
    const lines by_click = events.lines_until("message\tswitched");
    EXPECT_EQ(by_click, (lines{"window_focused\t" + std::to_string(a_),
                               "frame_current\t0\t0\t" + std::to_string(a_), "message\tswitched"}));

    // The keyboard's way tells the stream the same.
    ASSERT_EQ(command("focusright"), no_text());
    events.lines_until("message\tswitched");
    ASSERT_EQ(command("focusleft"), no_text());
    EXPECT_EQ(events.lines_until("message\tswitched"), by_click);

    // On the focused window the click is the program's alone.
    click(100, 100);
    EXPECT_TRUE(gets_click(a_));
    ASSERT_EQ(command("echo end"), no_text());
    EXPECT_EQ(events.lines_until("message\tend"), lines{"message\tend"});
    EXPECT_EQ(input_focus(dpy()), a_);
}

TEST_F(clicks_on_two_frames, each_button_focuses_and_reaches_the_program) {
    for (unsigned button : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "button " << button);
        ASSERT_EQ(command("focusright"), no_text());
        ASSERT_TRUE(wait_focused(dpy(), b_));
        barrier();
        click(200, 300, button);
        EXPECT_TRUE(gets_click(a_, button));
        EXPECT_TRUE(wait_focused(dpy(), a_));
        EXPECT_TRUE(wait_current_frame(0));
    }
    // Caps Lock does not hide a click from the grab.
    ASSERT_EQ(command("focusright"), no_text());
    barrier();
    const KeyCode caps = XKeysymToKeycode(dpy(), XK_Caps_Lock);
    keys::tap_code(dpy(), caps);
    click(200, 300);
    keys::tap_code(dpy(), caps);
    EXPECT_TRUE(gets_click(a_));
    EXPECT_TRUE(wait_focused(dpy(), a_));
}

TEST_F(clicks_on_two_frames, a_click_on_an_empty_frame_makes_it_current) {
    ASSERT_EQ(command("select -"), no_text());
    ASSERT_EQ(command("focusleft"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), a_));
    barrier();
    click(600, 300);
    EXPECT_TRUE(wait_current_frame(1));
    EXPECT_NE(input_focus(dpy()), a_);
    // And back by a click on the window.
    click(200, 300);
    EXPECT_TRUE(gets_click(a_));
    EXPECT_TRUE(wait_focused(dpy(), a_));
    EXPECT_EQ(current_frame(), 0);
}

TEST_F(clicks_on_two_frames, none_keeps_the_focus_and_passes_the_click_on) {
    ASSERT_EQ(command("set mousefocus none"), no_text());
    ASSERT_EQ(command("select -"), no_text());
    ASSERT_EQ(command("focusleft"), no_text());
    ASSERT_EQ(command("hsplit"), no_text());
    ASSERT_EQ(command("focusright"), no_text());
    ASSERT_EQ(command("select 1"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), b_));
    // a in 0 (0-200), b in 2 (200-400), 1 (400-800) empty; b has the focus.
    barrier();
    click(100, 300);
    EXPECT_TRUE(gets_click(a_));
    move_to(600, 300);
    click(600, 300);
    move_to(100, 300);
    barrier();
    EXPECT_EQ(input_focus(dpy()), b_);
    EXPECT_EQ(current_frame(), 2);

    // Back to clicks: the grabs come back with the setting.
    ASSERT_EQ(command("set mousefocus click"), no_text());
    barrier();
    click(100, 300);
    EXPECT_TRUE(gets_click(a_));
    EXPECT_TRUE(wait_focused(dpy(), a_));
}

// Another client that takes the presses on the root (a root menu) keeps
// them: the manager says so and goes on, the clicks on windows still focus.
class root_presses_taken : public clicks_on_two_frames {
  protected:
    std::optional<std::string> startup_file() const override {
        return std::string("set mousefocus none\n");
    }
};

TEST_F(root_presses_taken, the_manager_goes_on_without_them) {
    XSelectInput(dpy(), root(), ButtonPressMask);
    barrier();
    ASSERT_EQ(command("set mousefocus click"), no_text());
    barrier();
    EXPECT_TRUE(wait_until(
        dpy(),
        [&] {
            return wm().stderr_text().find("another client takes the pointer's presses") !=
                   std::string::npos;
        },
        5s))
        << wm().stderr_text();
    click(200, 300);
    EXPECT_TRUE(gets_click(a_));
    EXPECT_TRUE(wait_focused(dpy(), a_));
    EXPECT_TRUE(wm().alive());
}

// Four frames: a top left, b top right, the bottom two empty.
class sloppy_quarters : public pointer_test {
  protected:
    void SetUp() override {
        pointer_test::SetUp();
        if (HasFatalFailure())
            return;
        a_ = open("a");
        b_ = open("b");
        auto frame = [](int number, int x, int y, Window w) {
            frame_helpers::dumped_frame f;
            f.number = number;
            f.x = x;
            f.y = y;
            f.width = 400;
            f.height = 300;
            f.window = w;
            return f;
        };
        ASSERT_EQ(command("frestore " + frame_helpers::layout_text(
                                            {frame(0, 0, 0, a_), frame(1, 400, 0, b_),
                                             frame(2, 0, 300, None), frame(3, 400, 300, None)})),
                  no_text());
        ASSERT_EQ(command("set mousefocus sloppy"), no_text());
        run("fselect 1");
        ASSERT_TRUE(wait_focused(dpy(), b_));
        barrier();
    }
    Window a_ = None;
    Window b_ = None;
};

TEST_F(sloppy_quarters, the_focus_follows_the_pointer_into_windows_and_empty_frames) {
    move_to(200, 150);
    EXPECT_TRUE(wait_focused(dpy(), a_));
    EXPECT_TRUE(wait_current_frame(0));
    move_to(600, 150);
    EXPECT_TRUE(wait_focused(dpy(), b_));
    move_to(200, 450);
    EXPECT_TRUE(wait_current_frame(2));
    // From one empty frame into the next: over the root all the way.
    move_to(600, 450);
    EXPECT_TRUE(wait_current_frame(3));
    move_to(650, 500);
    move_to(200, 450);
    EXPECT_TRUE(wait_current_frame(2));
    move_to(200, 150);
    EXPECT_TRUE(wait_focused(dpy(), a_));
    // Clicks still count too.
    click(600, 450);
    EXPECT_TRUE(wait_current_frame(3));
}

TEST_F(sloppy_quarters, the_managers_own_pointer_moves_leave_the_focus) {
    move_to(200, 150);
    ASSERT_TRUE(wait_focused(dpy(), a_));
    for (const char* line : {"ratwarp 600 150", "ratwarp 600 450", "ratrelwarp -400 0", "banish"}) {
        SCOPED_TRACE(line);
        run(line);
        barrier();
        EXPECT_EQ(input_focus(dpy()), a_);
        EXPECT_EQ(current_frame(), 0);
    }
    // With `warp` the push puts the pointer where the window that gets
    // the focus last had it: over the empty frame 3 for a, and wherever for
    // b, whose place was never taken.
    ASSERT_EQ(command("warp on"), no_text());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        run("fselect 1");
        barrier();
        EXPECT_EQ(input_focus(dpy()), b_);
        EXPECT_EQ(current_frame(), 1);
        run("fselect 0");
        barrier();
        EXPECT_EQ(input_focus(dpy()), a_);
        EXPECT_EQ(current_frame(), 0);
    }
    ASSERT_EQ(command("warp off"), no_text());

    // The user's own moves still count afterwards.
    ASSERT_EQ(command("ratwarp 600 450"), no_text());
    barrier();
    move_to(200, 450);
    EXPECT_TRUE(wait_current_frame(2));
    move_to(200, 150);
    EXPECT_TRUE(wait_focused(dpy(), a_));
}

TEST_F(sloppy_quarters, a_window_shown_under_the_pointer_takes_no_focus) {
    // The pointer rests on the empty frame 3 while the keyboard works on.
    move_to(600, 450);
    ASSERT_TRUE(wait_current_frame(3));
    run("fselect 0");
    ASSERT_TRUE(wait_focused(dpy(), a_));
    // b comes into frame 3, under the pointer; frame 0 stays current.
    std::vector<frame_helpers::dumped_frame> layout =
        frame_helpers::parse_layout(command("fdump").text);
    ASSERT_EQ(layout.size(), 4u);
    for (frame_helpers::dumped_frame& f : layout) {
        if (f.number == 1)
            f.window = 0;
        if (f.number == 3)
            f.window = b_;
    }
    ASSERT_EQ(command("frestore " + frame_helpers::layout_text(layout)), no_text());
    ASSERT_TRUE(wait_geometry(dpy(), b_, {400, 300, 398, 298, 1}));
    barrier();
    EXPECT_EQ(input_focus(dpy()), a_);
    EXPECT_EQ(current_frame(), 0);
    // The user's next move into it counts.
    move_to(200, 450);
    EXPECT_TRUE(wait_current_frame(2));
    move_to(600, 450);
    EXPECT_TRUE(wait_focused(dpy(), b_));
    EXPECT_EQ(current_frame(), 3);
}

// Two Xinerama heads side by side, 800 x 600 each.
class clicks_on_two_heads : public pointer_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {{800, 600, 24}, {800, 600, 24}};
        o.xinerama = true;
        return o;
    }
};

TEST_F(clicks_on_two_heads, a_click_on_the_other_head_makes_it_current) {
    const Window a = open("a", 0);
    const Window b = open("b", 1);
    barrier();
    ASSERT_TRUE(head_is_current(1));
    click(400, 300);
    EXPECT_TRUE(gets_click(a));
    EXPECT_TRUE(wait_focused(dpy(), a));
    EXPECT_TRUE(head_is_current(0));
    click(1200, 300, 3);
    EXPECT_TRUE(gets_click(b, 3));
    EXPECT_TRUE(wait_focused(dpy(), b));
    EXPECT_TRUE(head_is_current(1));
}

const geometry whole_left_head{0, 0, 800, 600, 0};

TEST_F(clicks_on_two_heads, a_fullscreen_window_stays_while_the_focus_is_on_the_other_head) {
    const Window f = open("f", 0);
    const Window b = open("b", 1);
    ASSERT_EQ(command("sselect 0"), no_text());
    ASSERT_EQ(command("fullscreen"), no_text());
    ASSERT_TRUE(wait_geometry(dpy(), f, whole_left_head));
    barrier();
    // By a click, then by a command.
    click(1200, 300);
    EXPECT_TRUE(gets_click(b));
    EXPECT_TRUE(wait_focused(dpy(), b));
    ASSERT_EQ(command("sselect 0"), no_text());
    ASSERT_EQ(command("sselect 1"), no_text());
    barrier();
    EXPECT_EQ(geometry_of(dpy(), f), whole_left_head);
    EXPECT_TRUE(wait_net_wm_state(dpy(), f, fullscreen_state));
    // A click on its head can only meet it: it gets the focus, on top.
    click(400, 300);
    EXPECT_TRUE(gets_click(f));
    EXPECT_TRUE(wait_focused(dpy(), f));
    EXPECT_EQ(geometry_of(dpy(), f), whole_left_head);
    EXPECT_TRUE(stacked_above(dpy(), root(), f, b));
}

// `a` in the left frame, `f` fullscreen from the right one.
class fullscreen_beside : public clicks_on_two_frames {
  protected:
    void go_fullscreen() {
        run("fselect 1");
        ASSERT_TRUE(wait_focused(dpy(), b_));
        ASSERT_EQ(command("fullscreen"), no_text());
        ASSERT_TRUE(wait_geometry(dpy(), b_, {0, 0, 800, 600, 0}));
        barrier();
    }

    // b back in its frame; `focused` has the focus, and b covers it nowhere.
    void expect_uncovered(Window focused) {
        EXPECT_TRUE(wait_geometry(dpy(), b_, {400, 0, 398, 598, 1}));
        EXPECT_TRUE(wait_net_wm_state(dpy(), b_, no_state));
        EXPECT_TRUE(wait_focused(dpy(), focused));
        EXPECT_TRUE(is_viewable(dpy(), focused));
    }
};

TEST_F(fullscreen_beside, a_command_that_focuses_the_other_frame_ends_fullscreen) {
    for (const char* line : {"focusleft", "focus", "select 0", "fselect 0", "focuslast"}) {
        SCOPED_TRACE(line);
        go_fullscreen();
        run(line);
        expect_uncovered(a_);
        EXPECT_EQ(current_frame(), 0);
    }
    // An empty frame behind it would take the keys unseen as well.
    run("fselect 0");
    ASSERT_EQ(command("select -"), no_text());
    go_fullscreen();
    ASSERT_EQ(command("focusleft"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), b_, {400, 0, 398, 598, 1}));
    EXPECT_TRUE(wait_net_wm_state(dpy(), b_, no_state));
    EXPECT_EQ(current_frame(), 0);
    EXPECT_NE(input_focus(dpy()), b_);
}

TEST_F(fullscreen_beside, the_fullscreen_window_itself_keeps_it) {
    go_fullscreen();
    // Asked again for the window that has it, and clicked on.
    ASSERT_EQ(command("select 1"), no_text());
    click(200, 300);
    EXPECT_TRUE(gets_click(b_));
    barrier();
    EXPECT_EQ(geometry_of(dpy(), b_), (geometry{0, 0, 800, 600, 0}));
    EXPECT_EQ(input_focus(dpy()), b_);
}

} // namespace
