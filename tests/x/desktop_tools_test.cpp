// The desktop hints as the tools people run see them: wmctrl, xdotool,
// rofi, tint2 and a Java Swing window, each skipped when it is not
// installed; and the environment that tells Java which manager runs.
#include <algorithm>
#include <sstream>

#include "bar_helpers.h"
#include "hints_helpers.h"
#include "input_helpers.h"
#include "keys_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace hints_helpers;
using namespace windows_helpers;

namespace {

// GTEST_SKIP returns from the function it stands in, so this works only directly in a test body or
// another function returning void; inside a helper it would end just the helper. The do/while
// makes it one statement that takes a semicolon.
#define REQUIRE_PROGRAM(name)                                                                      \
    do {                                                                                           \
        if (!installed(name))                                                                      \
            GTEST_SKIP() << name << " is not installed (scripts/deps.sh installs it)";             \
    } while (0)

class desktop_tools : public window_test {
  protected:
    // Each new window is expected to take the focus, so calls in a row leave the last one focused.
    // The reference stays valid as more are added: the vector moves the pointers, not the windows.
    // A missed focus is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    test_window& add(const std::string& name) {
        window_options o;
        o.name = name;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        test_window& w = *windows_.back();
        w.map();
        EXPECT_TRUE(wait_focused(dpy(), w.id())) << name;
        // The hints follow the focus within the same turn of the manager's
        // loop: once it answers, they are written.
        barrier();
        return w;
    }
    // HOME is the fixture's directory, so the settings a tool looks up under it are not those of
    // the user running the tests. The run is limited to 10 seconds.
    program_result tool(std::vector<std::string> argv) {
        return run_program(std::move(argv), 10s,
                           {{"DISPLAY", server().name()}, {"HOME", home_.path().string()}});
    }
    // The first viewable top-level window whose WM_NAME or WM_CLASS holds `text`.
    Window find_top_level(const std::string& text) {
        // Set by the lambda through its reference capture and still None if nothing matched within
        // 20 seconds, so callers must compare the result with None before using it.
        Window found = None;
        wait_until(
            dpy(),
            [&] {
                // XQueryTree gives the direct children of the root in stacking order from the
                // bottom, so with several matches the lowest one is returned.
                Window root_return = None, parent = None;
                Window* children = nullptr;
                unsigned int n = 0;
                if (!XQueryTree(dpy(), root(), &root_return, &parent, &children, &n))
                    return false;
                // A match ends the loop through its condition and not by a return, so that the
                // list is still freed below.
                for (unsigned int i = 0; i < n && found == None; ++i) {
                    if (!is_viewable(dpy(), children[i]))
                        continue;
                    std::string names;
                    char* name = nullptr;
                    if (XFetchName(dpy(), children[i], &name) && name) {
                        names += name;
                        XFree(name);
                    }
                    XClassHint hint{};
                    if (XGetClassHint(dpy(), children[i], &hint)) {
                        names += std::string(" ") + hint.res_name + " " + hint.res_class;
                        XFree(hint.res_name);
                        XFree(hint.res_class);
                    }
                    if (names.find(text) != std::string::npos)
                        found = children[i];
                }
                if (children)
                    XFree(children);
                return found != None;
            },
            20s);
        return found;
    }
    // The windows were made on the display of the base fixture, so they go before its teardown.
    void TearDown() override {
        windows_.clear();
        window_test::TearDown();
    }
    temp_dir home_;
    std::vector<std::unique_ptr<test_window>> windows_;
};

// alpha and beta are made in the first group and gamma in a second one, which `gnew` also selects,
// so the groups show up as desktops 0 and 1. Activating alpha from there has to change the group
// as well as the focus.
TEST_F(desktop_tools, wmctrl_names_the_manager_lists_the_windows_and_activates_one) {
    REQUIRE_PROGRAM("wmctrl");
    const Window a = add("alpha").id();
    const Window b = add("beta").id();
    ASSERT_EQ(command("gnew two"), no_text());
    const Window c = add("gamma").id();

    program_result m = tool({"wmctrl", "-m"});
    EXPECT_EQ(m.exit_code(), 0) << ::testing::PrintToString(m);
    EXPECT_NE(m.out.find("Name: paneward"), std::string::npos) << m.out;

    program_result l = tool({"wmctrl", "-l"});
    ASSERT_EQ(l.exit_code(), 0) << ::testing::PrintToString(l);
    // "<id> <desktop> <host> <title>", one window a line, in mapping order.
    std::istringstream lines(l.out);
    std::vector<std::tuple<Window, long, std::string>> listed;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, host, title;
        // A line that stops after the id leaves this untouched, and -9 matches no expected row; 0
        // would look like the group of alpha and beta.
        long desktop = -9;
        fields >> id >> desktop >> host >> title;
        // wmctrl writes ids in hexadecimal, and base 16 accepts the leading 0x. The host is read
        // just to step over it.
        listed.emplace_back(std::stoul(id, nullptr, 16), desktop, title);
    }
    const std::vector<std::tuple<Window, long, std::string>> expected = {
        {a, 0, "alpha"}, {b, 0, "beta"}, {c, 1, "gamma"}};
    EXPECT_EQ(listed, expected) << l.out;

    program_result act = tool({"wmctrl", "-a", "alpha"});
    EXPECT_EQ(act.exit_code(), 0) << ::testing::PrintToString(act);
    EXPECT_TRUE(wait_focused(dpy(), a));
    EXPECT_TRUE(wait_viewable(dpy(), a));
    EXPECT_EQ(command("groups"), ok("0*default\n1-two"));
    // gamma is not listed: the list covers the selected group, which is the default one again.
    EXPECT_EQ(window_list("%s%t"), "*alpha\n+beta");
}

TEST_F(desktop_tools, xdotool_activates_windows_and_selects_desktops) {
    REQUIRE_PROGRAM("xdotool");
    const Window a = add("alpha").id();
    const Window b = add("beta").id();
    // `gnewbg` makes the group without selecting it, so the later move to desktop 1 is a real
    // change.
    ASSERT_EQ(command("gnewbg two"), no_text());

    program_result act = tool({"xdotool", "windowactivate", std::to_string(a)});
    EXPECT_EQ(act.exit_code(), 0) << ::testing::PrintToString(act);
    EXPECT_TRUE(wait_focused(dpy(), a));
    program_result active = tool({"xdotool", "getactivewindow"});
    EXPECT_EQ(active.out, std::to_string(a) + "\n") << ::testing::PrintToString(active);
    EXPECT_EQ(tool({"xdotool", "get_num_desktops"}).out, "2\n");

    program_result desk = tool({"xdotool", "set_desktop", "1"});
    EXPECT_EQ(desk.exit_code(), 0) << ::testing::PrintToString(desk);
    // The tool may end before the manager has handled its request, so the property is waited for
    // and not read once.
    EXPECT_TRUE(wait_longs(dpy(), root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{1}));
    EXPECT_EQ(command("groups"), ok("0-default\n1*two"));
    EXPECT_EQ(tool({"xdotool", "get_desktop"}).out, "1\n");
    // Selecting a group keeps what the frames show.
    EXPECT_TRUE(is_viewable(dpy(), a));
    EXPECT_FALSE(is_viewable(dpy(), b));
}

TEST_F(desktop_tools, rofi_lists_the_windows_and_switches_to_the_one_chosen) {
    REQUIRE_PROGRAM("rofi");
    const Window a = add("alpha").id();
    // beta takes the focus from alpha; otherwise the wait for alpha below would succeed before
    // rofi had done anything.
    add("beta");
    // The choice comes with the command line, not typed: keys typed while
    // rofi still sets up its entry are lost (its text stays empty), however
    // long the test waits for its grab. With the one window the filter
    // leaves, rofi switches by itself.
    running_program rofi({"rofi", "-show", "window", "-filter", "alpha", "-auto-select"},
                         {{"DISPLAY", server().name()}, {"HOME", home_.path().string()}});
    EXPECT_TRUE(wait_focused(dpy(), a, 10s));
    EXPECT_TRUE(wait_viewable(dpy(), a));
    program_result r = rofi.finish(10s);
    EXPECT_FALSE(r.timed_out()) << ::testing::PrintToString(r);
}

TEST_F(desktop_tools, tint2_finds_the_desktops_it_waits_for_and_maps) {
    REQUIRE_PROGRAM("tint2");
    const auto config = home_ / "tint2rc";
    write_file(config, "panel_items = TC\npanel_position = top center horizontal\n");
    running_program panel({"tint2", "-c", config.string()},
                          {{"DISPLAY", server().name()}, {"HOME", home_.path().string()}});
    EXPECT_NE(find_top_level("tint2"), static_cast<Window>(None)) << "tint2 never mapped";
    // A panel runs until it is stopped, so it gets no time to end by itself and its result is not
    // looked at.
    panel.finish(0ms);
}

// An xterm that marks itself urgent at a bell, rung once another window has
// taken its place.
TEST_F(desktop_tools, an_xterm_with_bell_is_urgent_is_shown_urgent_and_urgent_brings_it) {
    REQUIRE_PROGRAM("xterm");
    // The shell in the xterm polls for this file every 0.05 seconds and rings when it appears, so
    // the test decides the moment of the bell. The sleep after it keeps the window open for the
    // checks that follow.
    const auto ring = home_ / "ring";
    harness::spawn_options o;
    o.argv = {"xterm",
              "-xrm",
              "XTerm*bellIsUrgent: true",
              "-title",
              "belly",
              "-e",
              "sh",
              "-c",
              "while [ ! -e " + ring.string() + " ]; do sleep 0.05; done; printf '\\a'; sleep 60"};
    o.env = {{"DISPLAY", server().name()}};
    harness::process xterm(o);
    const Window term = find_top_level("belly");
    ASSERT_NE(term, static_cast<Window>(None)) << "xterm never mapped";
    // The xterm must have the focus before `other` is mapped, so that `other` takes it away and
    // the bell rings in an unfocused window.
    ASSERT_TRUE(wait_focused(dpy(), term, 10s));
    add("other");
    write_file(ring, "");
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return window_list("%u%t") == "!belly\nother"; }, 10s))
        << window_list("%u%t");
    ASSERT_EQ(command("urgent"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), term));
    // A window without hints counts as not urgent.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return !(wm_hints_flags(dpy(), term).value_or(0) & XUrgencyHint); }, 5s));
    EXPECT_EQ(window_list("%u%t"), "belly\nother");
}

// Swing draws its contents only when it knows that the manager does not
// reparent; programs started by exec are told so.
TEST_F(desktop_tools, a_java_swing_window_started_by_exec_paints_its_contents) {
    REQUIRE_PROGRAM("javac");
    REQUIRE_PROGRAM("java");
    const auto source = home_ / "RedPanel.java";
    write_file(source, R"(import javax.swing.*;
import java.awt.*;
public class RedPanel {
    public static void main(String[] args) {
        SwingUtilities.invokeLater(() -> {
            JFrame f = new JFrame("redpanel");
            f.add(new JPanel() {
                protected void paintComponent(Graphics g) {
                    g.setColor(Color.RED);
                    g.fillRect(0, 0, getWidth(), getHeight());
                }
            });
            f.setSize(300, 200);
            f.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            f.setVisible(true);
        });
        // Whatever becomes of the test, the program ends.
        new Timer(60000, e -> System.exit(0)).start();
    }
}
)");
    program_result built =
        run_program({"javac", "-d", home_.path().string(), source.string()}, 60s);
    ASSERT_EQ(built.exit_code(), 0) << ::testing::PrintToString(built);
    // Started by the manager and not by the test, since what matters here is the environment that
    // `exec` gives to programs.
    ASSERT_EQ(command("exec java -cp " + home_.path().string() + " RedPanel"), no_text());
    const Window w = find_top_level("redpanel");
    ASSERT_NE(w, static_cast<Window>(None)) << "the Swing window never mapped";
    bool red = false;
    wait_until(
        dpy(),
        [&] {
            // The window may be resized between two looks, so size and image are fetched anew each
            // time. The panel fills itself with one colour, so a single pixel is enough: at 300 x
            // 200 the one at 150, 100.
            std::optional<geometry> g = geometry_of(dpy(), w);
            if (!g)
                return false;
            bar_helpers::window_image image(dpy(), w, g->width, g->height);
            red = image.valid() && image.pixel(g->width / 2, g->height / 2) == 0xff0000;
            return red;
        },
        20s);
    EXPECT_TRUE(red) << "the Swing window stayed unpainted";
    // Closed, it exits; it would also end with its X server.
    command("delete");
}

// ---------------------------------------------------------------------------
// What started programs are told

struct java_case {
    // The value in the manager's own environment; nullopt leaves the variable unset there.
    std::optional<std::string> users_value;
    const char* command;
    const char* seen;
    const char* name;
};

class java_environment : public window_test, public ::testing::WithParamInterface<java_case> {
  protected:
    // Programs get their environment through the manager, so the user's value has to be in place
    // when the manager starts.
    void adjust_manager(manager_options& o) const override {
        o.env.push_back({"_JAVA_AWT_WM_NONREPARENTING", GetParam().users_value});
    }
    temp_dir dir_;
};

TEST_P(java_environment, is_set_for_programs_unless_the_user_set_it) {
    const auto out = dir_ / "seen";
    // `${...-unset}` prints "unset" only for a variable that does not exist, so an empty one would
    // be told apart. The text goes to a .part file first and is then renamed: once `seen` exists
    // it is complete.
    const std::string probe = "sh -c 'printf %s \"${_JAVA_AWT_WM_NONREPARENTING-unset}\" > " +
                              out.string() + ".part; mv " + out.string() + ".part " + out.string() +
                              "'";
    ASSERT_EQ(command(std::string(GetParam().command) + " " + probe), no_text());
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return std::filesystem::exists(out); }, 10s));
    EXPECT_EQ(read_file(out), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    cases, java_environment,
    ::testing::Values(java_case{std::nullopt, "exec", "1", "exec_sets_it"},
                      java_case{"0", "exec", "0", "exec_keeps_the_users_value"},
                      // Another manager may well reparent.
                      java_case{std::nullopt, "tmpwm", "unset", "tmpwm_leaves_it_out"}),
    [](const ::testing::TestParamInfo<java_case>& info) { return info.param.name; });

} // namespace
