// Screens and Xinerama heads: what `sdump` reports for each kind of display,
// and how nextscreen, prevscreen and sselect move the current screen.
#include "harness.h"

using namespace harness;

namespace {

// The defaults stand for a single 1024x768 screen, which is what the cases below expect `sdump` to
// report as "0 0 0 1024 768 1".
const server_options one_screen{};
const server_options two_screens{{{1024, 768, 24}, {800, 600, 24}}};
const server_options three_screens{{{1024, 768, 24}, {800, 600, 24}, {640, 480, 24}}};
// The trailing `true` joins the two screens into one Xinerama display, so the second head is
// reported at x 1024 instead of at 0 like a separate X screen.
const server_options two_heads{{{1024, 768, 24}, {1024, 768, 24}}, true};
// Heads of different widths show where an offset comes from: the second head starts at 800, the
// width of the first, and not at its own width of 1024.
const server_options uneven_heads{{{800, 600, 24}, {1024, 768, 24}}, true};

// One step of a conversation with the manager and the reply it must give.
struct step {
    std::string command;
    remote_reply reply;
};

// Sends the steps in order to one manager, so a step starts from the screen that the earlier ones
// left current. A mismatch is recorded and the run goes on, which means one wrong move can make
// later `sdump` steps fail too; read the first failure first.
void run_steps(const std::function<std::optional<remote_reply>(std::string_view)>& send,
               const std::vector<step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].command);
        // A missing answer is an empty optional, which is unequal to any reply, so a time-out
        // fails the step as well.
        EXPECT_EQ(send(steps[i].command), steps[i].reply);
    }
}

} // namespace

struct layout_case {
    std::string name;
    server_options server;
    // Left empty, the manager gets no screen choice and takes all the screens.
    std::optional<int> screen; // -s
    // Entries are joined by commas and read as number, x, y, width, height and a current flag. "1
    // 1024 0 1024 768 0" is screen 1 at x 1024, y 0, sized 1024x768 and not current.
    std::string sdump;
    // Compared as the whole text, so an empty string demands that the manager wrote nothing to
    // stderr.
    std::string manager_stderr;
};
// Cases print as their names in test listings.
void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.name;
}

class screen_layout : public x_test, public ::testing::WithParamInterface<layout_case> {
  protected:
    server_options server_setup() const override { return GetParam().server; }
    void adjust_manager(manager_options& o) const override { o.screen = GetParam().screen; }
};

TEST_P(screen_layout, sdump_lists_each_screen_once) {
    // Asked before stderr is read: an answer shows that the manager is past its start-up, where it
    // handles the screen choice.
    EXPECT_EQ(remote("sdump"), ok(GetParam().sdump));
    EXPECT_EQ(wm().stderr_text(), GetParam().manager_stderr);
}

// A screen picked alone keeps its X number and becomes the current one: `only_screen_1` reports "1
// 0 0 800 600 1", not number 0.
INSTANTIATE_TEST_SUITE_P(
    displays, screen_layout,
    ::testing::Values(
        layout_case{"one_screen", one_screen, {}, "0 0 0 1024 768 1", ""},
        layout_case{"two_screens", two_screens, {}, "0 0 0 1024 768 1,1 0 0 800 600 0", ""},
        layout_case{"only_screen_0", two_screens, 0, "0 0 0 1024 768 1", ""},
        layout_case{"only_screen_1", two_screens, 1, "1 0 0 800 600 1", ""},
        layout_case{"two_heads", two_heads, {}, "0 0 0 1024 768 1,1 1024 0 1024 768 0", ""},
        layout_case{"uneven_heads", uneven_heads, {}, "0 0 0 800 600 1,1 800 0 1024 768 0", ""},
        // -s turns Xinerama off: the one X screen spans both heads.
        layout_case{"heads_with_s", two_heads, 0, "0 0 0 2048 768 1",
                    "Warning: selecting a specific Xinerama screen is not implemented.\n"}),
    [](const auto& info) { return info.param.name; });

struct switching_case {
    std::string name;
    server_options server;
    std::vector<step> steps;
};
// Cases print as their names in test listings.
void PrintTo(const switching_case& c, std::ostream* os) {
    *os << c.name;
}

class screen_switching : public x_test, public ::testing::WithParamInterface<switching_case> {
  protected:
    server_options server_setup() const override { return GetParam().server; }
};

// The moves reply with no text, so the tables put an `sdump` after them to see which screen became
// current.
TEST_P(screen_switching, moves_the_current_screen) {
    run_steps([this](std::string_view c) { return remote(c); }, GetParam().steps);
}

// In `three_screens` two steps forward go 0, 1, 2, the third wraps to 0, and one step back returns
// to 2. After a refused `sselect 2` on two screens, `sdump` shows that the current screen has
// stayed where it was.
INSTANTIATE_TEST_SUITE_P(
    displays, screen_switching,
    ::testing::Values(
        switching_case{"one_screen",
                       one_screen,
                       {
                           {"nextscreen", fail("nextscreen: no other screen")},
                           {"prevscreen", fail("prevscreen: no other screen")},
                           {"sselect 1", fail("sselect: out of range")},
                           {"sselect -1", fail("sselect: out of range")},
                           {"sselect 0", no_text()},
                           {"sdump", ok("0 0 0 1024 768 1")},
                       }},
        switching_case{"two_screens",
                       two_screens,
                       {
                           {"sselect 1", no_text()},
                           {"sdump", ok("0 0 0 1024 768 0,1 0 0 800 600 1")},
                           {"nextscreen", no_text()}, // wraps from the last to the first
                           {"sdump", ok("0 0 0 1024 768 1,1 0 0 800 600 0")},
                           {"prevscreen", no_text()}, // wraps from the first to the last
                           {"sdump", ok("0 0 0 1024 768 0,1 0 0 800 600 1")},
                           {"sselect 2", fail("sselect: out of range")},
                           {"sdump", ok("0 0 0 1024 768 0,1 0 0 800 600 1")},
                           // A number argument reads the word's leading digits.
                           {"sselect 0abc", no_text()},
                           {"sdump", ok("0 0 0 1024 768 1,1 0 0 800 600 0")},
                           {"sselect abc", no_text()},
                           {"sselect", fail("not enough arguments.")},
                           {"sselect 0 1", fail("too many arguments.")},
                       }},
        switching_case{"three_screens",
                       three_screens,
                       {
                           {"nextscreen", no_text()},
                           {"nextscreen", no_text()},
                           {"sdump", ok("0 0 0 1024 768 0,1 0 0 800 600 0,2 0 0 640 480 1")},
                           {"nextscreen", no_text()},
                           {"sdump", ok("0 0 0 1024 768 1,1 0 0 800 600 0,2 0 0 640 480 0")},
                           {"prevscreen", no_text()},
                           {"sdump", ok("0 0 0 1024 768 0,1 0 0 800 600 0,2 0 0 640 480 1")},
                           {"sselect 3", fail("sselect: out of range")},
                       }},
        switching_case{"two_heads",
                       two_heads,
                       {
                           {"nextscreen", no_text()},
                           {"sdump", ok("0 0 0 1024 768 0,1 1024 0 1024 768 1")},
                           {"nextscreen", no_text()},
                           {"sdump", ok("0 0 0 1024 768 1,1 1024 0 1024 768 0")},
                           {"sselect 1", no_text()},
                           {"sdump", ok("0 0 0 1024 768 0,1 1024 0 1024 768 1")},
                           {"sselect 2", fail("sselect: out of range")},
                       }}),
    [](const auto& info) { return info.param.name; });

class screen_clients : public x_test {
  protected:
    server_options server_setup() const override { return two_screens; }
};

// Only the root that carries the request changes with `-s 1`. The current flag stays on screen 0,
// so the option does not select a screen in the manager.
TEST_F(screen_clients, a_client_with_s_talks_to_that_screens_root) {
    // The manager manages both screens, so either root reaches it.
    program_result r = client({"-s", "1", "-c", "sdump"});
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.out, "0 0 0 1024 768 1,1 0 0 800 600 0\n");
    EXPECT_EQ(r.err, "");
}

class single_screen_manager : public x_test {
  protected:
    server_options server_setup() const override { return two_screens; }
    // Screen 1 is chosen because its X number differs from its place, 0, in the manager's own
    // list.
    void adjust_manager(manager_options& o) const override { o.screen = 1; }
};

// `sselect` counts the managed screens from 0 while `sdump` prints X numbers. So `sselect 0`
// reaches the screen printed as 1, and `sselect 1` is out of range.
TEST_F(single_screen_manager, commands_see_only_its_screen) {
    run_steps([this](std::string_view c) { return remote(c); },
              {
                  {"nextscreen", fail("nextscreen: no other screen")},
                  {"sselect 0", no_text()},
                  {"sselect 1", fail("sselect: out of range")},
                  {"sdump", ok("1 0 0 800 600 1")},
              });
    // Screen 0 is not managed: a request there finds nobody.
    EXPECT_EQ(remote_command(dpy(), RootWindow(dpy(), 0), "sdump", false, 300ms), std::nullopt);
}
