// Real programs that rely on window types, struts and fullscreen: a bar
// (lemonbar), an image viewer in fullscreen (feh -F) and a command-line
// tool that asks for fullscreen (wmctrl). Each test is skipped when its
// program is not installed (scripts/deps.sh installs them).
#include "hints_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

// A lone window on the 800x600 screen: the one-pixel border on both sides leaves 800 - 2 = 798 by
// 600 - 2 = 598.
const geometry maximised{0, 0, 798, 598, 1};

class desktop_programs : public window_test {
  protected:
    process start(std::vector<std::string> argv) {
        spawn_options o;
        o.argv = std::move(argv);
        o.env = {{"DISPLAY", server().name()}};
        return process(o);
    }
};

TEST_F(desktop_programs, lemonbar_is_a_dock_whose_strut_the_frames_keep_clear) {
    if (!installed("lemonbar"))
        GTEST_SKIP() << "lemonbar is not installed";
    auto w = shown("w");
    process bar = start({"lemonbar", "-g", "800x24"});
    // The 24 pixels of the bar leave 600 - 24 = 576 for the frame, and the window's two border
    // rows leave 574. The bar needs time to start, hence the longer wait.
    EXPECT_TRUE(wait_geometry(dpy(), w->id(), {0, 24, 798, 574, 1}, 10s));
    // The frame itself has shrunk, not just the window in it.
    EXPECT_NE(command("fdump").text.find(":x 0 :y 24 :width 800 :height 576"), std::string::npos);
    EXPECT_EQ(window_list("%n%t"), "0w") << "the bar is no managed window";
    EXPECT_EQ(command("next"), fail("No other window"));
    EXPECT_EQ(input_focus(dpy()), w->id());
    bar.stop();
    EXPECT_TRUE(wait_geometry(dpy(), w->id(), maximised));
}

TEST_F(desktop_programs, feh_in_fullscreen_covers_the_screen_and_gives_it_back) {
    if (!installed("feh"))
        GTEST_SKIP() << "feh is not installed";
    // feh bypasses the manager (override-redirect) unless the server knows
    // the atom of the decoration hints it then sets.
    XInternAtom(dpy(), "_MOTIF_WM_HINTS", False);
    temp_dir dir;
    // Binary PPM: the header gives 64 by 48 pixels with values up to 255, then three bytes follow
    // for each pixel. None of the three is zero, so appending them as a C string loses nothing.
    std::string ppm = "P6 64 48 255\n";
    for (int i = 0; i < 64 * 48; ++i)
        ppm += "\xc8\x1e\x1e";
    write_file(dir / "image.ppm", ppm);
    auto w = shown("w");
    process feh = start({"feh", "-F", (dir / "image.ppm").string()});
    Window viewer = None;
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            // The focus can also be None (0) or PointerRoot (1), which are no windows; asking
            // whether they are viewable would be an X error.
            viewer = input_focus(dpy());
            return viewer != w->id() && viewer > PointerRoot && is_viewable(dpy(), viewer);
        },
        10s))
        << "feh never took the focus";
    EXPECT_TRUE(wait_geometry(dpy(), viewer, {0, 0, 800, 600, 0}));
    EXPECT_TRUE(wait_net_wm_state(dpy(), viewer, std::vector<std::string>{"FULLSCREEN"}));
    feh.stop();
    EXPECT_TRUE(wait_focused(dpy(), w->id()));
    EXPECT_TRUE(wait_geometry(dpy(), w->id(), maximised));
}

TEST_F(desktop_programs, wmctrl_adds_toggles_and_removes_fullscreen) {
    if (!installed("wmctrl"))
        GTEST_SKIP() << "wmctrl is not installed";
    auto w = shown("w");
    const std::string id = std::to_string(w->id());
    struct step {
        std::string action;
        geometry then;
    };
    // Each step starts from the state the one before left, so the order matters: the first toggle
    // has to switch fullscreen off and the second on again. Fullscreen also takes the border away,
    // hence 800x600 with border 0.
    for (const step& s : {step{"add", {0, 0, 800, 600, 0}}, step{"toggle", maximised},
                          step{"toggle", {0, 0, 800, 600, 0}}, step{"remove", maximised}}) {
        program_result r = run_program({"wmctrl", "-i", "-r", id, "-b", s.action + ",fullscreen"},
                                       10s, {{"DISPLAY", server().name()}});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_TRUE(wait_geometry(dpy(), w->id(), s.then)) << s.action;
    }
}

} // namespace
