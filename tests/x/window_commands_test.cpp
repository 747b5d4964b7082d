// The commands on single windows against a real server: choosing a window
// (by key, by number, by name, by class), closing, describing, renaming and
// renumbering it, its gravity, and the names that are never managed.
#include "windows_helpers.h"

#include <X11/keysym.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "keys_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

// Positions, size without the border, then the border itself. Half of the 800x600 screen is 400
// pixels wide, and a border of 1 on both sides leaves 400 - 2 = 398 by 600 - 2 = 598. The right
// half starts at x = 400.
const geometry left_half{0, 0, 398, 598, 1};
const geometry right_half{400, 0, 398, 598, 1};

// One command line, what it answers and the window current after it.
struct step {
    const char* line;
    // Compared as a whole, so a step that expects a failure also fixes the exact wording of the
    // error.
    remote_reply reply;
    // For a step that fails this names the window that has to stay current. It is looked up by
    // WM_NAME, so it must be a name given to add().
    const char* shown; // the window current afterwards
};

// Fixture that keeps the test's windows in the order they were added. The manager's view is
// checked from two sides: by what a command answers, and by focus and WM_STATE read from the X
// server.
class window_commands : public window_test {
  protected:
    // Runs the steps in order, each after the one before.
    void run_steps(std::span<const step> steps) {
        for (const step& s : steps) {
            // A mismatch is recorded and the run goes on. As each step starts from the window the
            // last one left, one wrong step can make later ones fail too; look at the first
            // failure.
            EXPECT_EQ(command(s.line), s.reply) << s.line;
            EXPECT_TRUE(shows(s.shown)) << "after " << s.line;
        }
    }

    void TearDown() override {
        // Left to the member's destructor, the windows would outlive the base class's teardown,
        // although they were created on the fixture's display connection.
        windows_.clear();
        window_test::TearDown();
    }

    // Maps a window of the test's own and waits until the manager shows it
    // (new windows take the focus with the default rudeness).
    test_window& add(const std::string& name, const std::string& klass = "",
                     window_options o = {}) {
        o.name = name;
        // Without a class, instance and class stay as they came in the options. The class commands
        // test depends on this for its window without WM_CLASS.
        if (!klass.empty()) {
            o.instance = name;
            o.klass = klass;
        }
        // Held by pointer so that the reference returned below stays valid when a later add()
        // makes the vector grow.
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        test_window& w = *windows_.back();
        w.map();
        // Waiting here before the next window is mapped makes the manager meet them one at a time.
        // Tests count on this for member numbers: the first window added is 0, the second 1.
        EXPECT_TRUE(wait_focused(dpy(), w.id())) << name;
        EXPECT_TRUE(wait_wm_state(dpy(), w.id(), NormalState)) << name;
        return w;
    }

    // The name of the window that has the focus, or "(none)".
    std::string focused_name() {
        const Window focus = input_focus(dpy());
        // The id is matched first and the name then taken from the same index, which works because
        // names_of_added() gives one entry per window in the same order.
        for (std::size_t i = 0; i < windows_.size(); ++i)
            if (windows_[i]->id() == focus)
                return names_of_added()[i];
        return "(none)";
    }

    // The named window has the focus and is shown (NormalState).
    ::testing::AssertionResult shows(const std::string& name) {
        test_window* w = by_name(name);
        if (!w)
            return ::testing::AssertionFailure() << "no window " << name;
        // The wait's own failure text is kept and extended with the window that has the focus
        // instead, so a failed step shows where the focus went.
        if (auto f = wait_focused(dpy(), w->id()); !f)
            return f << " (" << name << "; " << focused_name() << " has it)";
        if (auto s = wait_wm_state(dpy(), w->id(), NormalState); !s)
            return s << " (" << name << ")";
        return ::testing::AssertionSuccess();
    }

    // Looks up the name the window has on the server now, not the one it was added with. With
    // duplicates the earliest added wins. The window stays owned by windows_; an unknown name
    // gives null.
    test_window* by_name(const std::string& name) {
        std::vector<std::string> names = names_of_added();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return windows_[i].get();
        return nullptr;
    }

    std::vector<std::string> names_of_added() {
        std::vector<std::string> names;
        for (const auto& w : windows_) {
            char* name = nullptr;
            XFetchName(dpy(), w->id(), &name);
            // A window without a name gets an empty entry instead of being left out, which would
            // shift the later indices away from windows_.
            names.emplace_back(name ? name : "");
            if (name)
                XFree(name);
        }
        return names;
    }

    std::vector<std::unique_ptr<test_window>> windows_;
};

// A user with two xterms types Control-t n and sees the other one.
TEST_F(window_commands, control_t_n_switches_between_two_xterms) {
    std::vector<process> xterms;
    std::vector<Window> ids;
    for (const char* title : {"first", "second"}) {
        spawn_options o;
        o.argv = {"xterm", "-title", title};
        o.env = {{"DISPLAY", server().name()}};
        xterms.emplace_back(o);
        Window id = None;
        ASSERT_TRUE(wait_until(
            dpy(),
            [&] {
                // Each poll overwrites id, so after success it holds the window that carried the
                // title. None and PointerRoot are focus values but not windows, and asking for
                // their name would be an X error.
                id = input_focus(dpy());
                char* name = nullptr;
                bool named = id != None && id != PointerRoot && XFetchName(dpy(), id, &name) &&
                             name && std::string(name) == title;
                if (name)
                    XFree(name);
                return named;
            },
            10s))
            << "xterm " << title << " never got the focus";
        ids.push_back(id);
    }
    ASSERT_EQ(command("windows %n%t"), ok("0first\n1second"));

    // The second xterm was opened last and has the focus, so the first Control-t n must lead to
    // ids[0], the next to ids[1], and the third back again.
    for (Window want : {ids[0], ids[1], ids[0]}) {
        ASSERT_TRUE(keys::prefix_then(dpy(), XK_n));
        EXPECT_TRUE(keys::wait_keyboard_grab(dpy(), false));
        EXPECT_TRUE(wait_focused(dpy(), want));
        EXPECT_TRUE(wait_wm_state(dpy(), want, NormalState));
        EXPECT_TRUE(wait_viewable(dpy(), want));
        // The window left behind must be iconic and unmapped, which tells a real switch from a
        // mere change of focus.
        const Window hidden = want == ids[0] ? ids[1] : ids[0];
        EXPECT_TRUE(wait_wm_state(dpy(), hidden, IconicState));
        EXPECT_FALSE(is_viewable(dpy(), hidden));
    }
    for (process& p : xterms)
        p.stop();
}

TEST_F(window_commands, next_prev_and_other_cycle_through_the_hidden_windows) {
    // With no window at all the two commands word their failure differently; with one window they
    // agree.
    EXPECT_EQ(command("next"), fail("No managed windows"));
    EXPECT_EQ(command("other"), fail("No other window"));
    add("a");
    EXPECT_EQ(command("next"), fail("No other window"));
    EXPECT_EQ(command("prev"), fail("No other window"));
    EXPECT_EQ(command("other"), fail("No other window"));
    add("b");
    add("c");
    const step steps[] = {
        {"next", no_text(), "a"}, {"next", no_text(), "b"},  {"prev", no_text(), "a"},
        {"prev", no_text(), "c"}, {"other", no_text(), "a"}, {"other", no_text(), "c"},
    };
    // From c (member 2) next wraps to a (0), then goes to b. Going back, prev gives a and wraps to
    // c. The window shown before c was a, so other goes to a, and from there back to c.
    run_steps(steps);
    EXPECT_EQ(command("select -"), no_text());
    // The frame is empty now: its window is hidden, the focus is the manager's.
    EXPECT_TRUE(wait_wm_state(dpy(), by_name("c")->id(), IconicState));
    EXPECT_FALSE(is_viewable(dpy(), by_name("c")->id()));
    EXPECT_TRUE(wait_focused(dpy(), keys::key_window(dpy())));
    // Without a window the size is that of the frame, the full 800x600, and is written with a
    // space after the comma; with a window there is none.
    EXPECT_EQ(command("info"), ok("(800, 600) No window"));
    // Without a current window, next takes the most recently used hidden one.
    EXPECT_EQ(command("next"), no_text());
    EXPECT_TRUE(shows("c"));
}

TEST_F(window_commands, select_takes_member_numbers_names_and_the_dash) {
    add("alpha");
    add("beta");
    add("12abcdef");
    add("gamma");
    const step steps[] = {
        {"select 1", no_text(), "beta"},
        {"select 002", no_text(), "12abcdef"},
        {"select ALP", no_text(), "alpha"},
        {"select 12abc", no_text(), "12abcdef"}, // a name, not member 12
        {"select 3", no_text(), "gamma"},
        {"select nope", fail("select: unknown window 'nope'"), "gamma"},
        {"select 1%s", fail("select: unknown window '1%s'"), "gamma"},
        {"select 99999999999999999999", no_text(), "gamma"},
        {"select 3", no_text(), "gamma"},
    };
    // "002" is read as member 2, and ALP finds alpha by its beginning, whatever the case. The
    // twenty nines exceed 64 bits and count as a number no window has: no error, and gamma stays.
    // "1%s" is no number, and its percent sign must come back unformatted.
    run_steps(steps);
}

TEST_F(window_commands, selecting_a_missing_number_shows_the_window_list) {
    add("alpha");
    add("beta");
    bar_helpers::bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    // The welcome message is still up: the list takes its place.
    EXPECT_EQ(command("select 7"), no_text());

    // A number nobody has is not an error: the reply is empty, the current window stays, and the
    // list appears in the bar at the top right, with the star on beta.
    EXPECT_TRUE(shows("beta"));
    // One entry a line, the default list style.
    EXPECT_NE(
        bar_helpers::wait_for_window_at(
            dpy(), root(), bar_helpers::northeast(font.bar_for({"0-alpha", "1*beta"}), 0, 800)),
        static_cast<Window>(None));
}

TEST_F(window_commands, selecting_a_window_shown_in_another_frame_goes_to_that_frame) {
    add("a");
    add("b");
    ASSERT_EQ(command("hsplit"), no_text()); // the new right frame takes the hidden a
    ASSERT_TRUE(wait_geometry(dpy(), by_name("a")->id(), right_half));
    ASSERT_TRUE(wait_geometry(dpy(), by_name("b")->id(), left_half));
    EXPECT_EQ(command("select a"), no_text());
    EXPECT_TRUE(shows("a"));
    // The focus goes back and forth; the windows stay where they are.
    for (const char* name : {"b", "a", "b"}) {
        // Checked before this round's select, so each round verifies that the previous one moved
        // no window.
        EXPECT_EQ(geometry_of(dpy(), by_name("a")->id()), right_half) << name;
        EXPECT_EQ(geometry_of(dpy(), by_name("b")->id()), left_half) << name;
        EXPECT_TRUE(is_viewable(dpy(), by_name("a")->id())) << name;
        EXPECT_TRUE(is_viewable(dpy(), by_name("b")->id())) << name;
        EXPECT_EQ(command(std::string("select ") + name), no_text());
        EXPECT_TRUE(shows(name));
    }
}

// Members are x0 to x2 as 0 to 2, e3 as 3 and plain as 4. From x0, cnext passes x1 and x2 and
// reaches e3. cprev passes plain as well, so a window without a class does not count as one of
// another class. From plain, inext wraps from 4 to 0.
TEST_F(window_commands, class_commands_go_to_other_or_same_classes) {
    add("x0", "XTerm");
    add("x1", "XTerm");
    add("x2", "XTerm");
    add("e3", "Emacs");
    add("plain"); // no WM_CLASS
    // Each pair starts again from a selected window; the window shown before
    // it is then the most recently used hidden one.
    const step steps[] = {
        {"select 0", no_text(), "x0"},
        {"cnext", no_text(), "e3"},
        {"select 0", no_text(), "x0"},
        {"inext", no_text(), "x1"},
        {"select 0", no_text(), "x0"},
        {"cprev", no_text(), "e3"},
        {"select 0", no_text(), "x0"},
        {"iprev", no_text(), "x2"},
        {"select 0", no_text(), "x0"},
        {"iother", no_text(), "x2"},
        {"select 0", no_text(), "x0"},
        {"cother", no_text(), "e3"},
        {"select e3", no_text(), "e3"},
        {"inext", fail("No other window"), "e3"},
        {"iother", fail("No other window"), "e3"},
        // Without a class the commands are the plain ones.
        {"select plain", no_text(), "plain"},
        {"cprev", no_text(), "e3"},
        {"select plain", no_text(), "plain"},
        {"inext", no_text(), "x0"},
        {"select plain", no_text(), "plain"},
        {"iother", no_text(), "x0"},
    };
    run_steps(steps);
}

TEST_F(window_commands, delete_asks_the_client_and_kill_ends_it) {
    test_window& polite = add("polite");
    XEvent ev{};
    EXPECT_EQ(command("delete"), no_text());
    ASSERT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& e) { return e.type == ClientMessage && e.xclient.window == polite.id(); },
        &ev, 5s));
    EXPECT_EQ(ev.xclient.message_type, intern(dpy(), "WM_PROTOCOLS"));
    EXPECT_EQ(ev.xclient.format, 32);
    EXPECT_EQ(static_cast<Atom>(ev.xclient.data.l[0]), intern(dpy(), "WM_DELETE_WINDOW"));
    EXPECT_EQ(ev.xclient.data.l[1], CurrentTime);
    // The test window does not react to the message, so it must still be on screen; a manager that
    // closed it by force would fail here.
    EXPECT_TRUE(is_viewable(dpy(), polite.id())) << "asking is all delete does";

    spawn_options o;
    o.argv = {"xterm", "-title", "doomed"};
    o.env = {{"DISPLAY", server().name()}};
    process doomed(o);
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return command("windows %t") == ok("polite\ndoomed"); }, 10s));
    // Being listed is not enough: kill acts on the current window, so the xterm must be current
    // first or polite would be hit. info prints the title in parentheses.
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return command("info").text.find("(doomed)") != std::string::npos; }, 10s));
    EXPECT_EQ(command("kill"), no_text());
    EXPECT_TRUE(doomed.wait(5s).has_value()) << "the killed client goes away";
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return command("windows %t") == ok("polite"); }, 5s));

    // With an empty frame neither has a window to act on.
    EXPECT_EQ(command("select -"), no_text());
    EXPECT_EQ(command("delete"), no_text());
    EXPECT_EQ(command("kill"), no_text());
    // The check below does not block. The round trip first brings in events the server has already
    // sent, so that a stray second request to close would be found.
    XSync(dpy(), False);
    EXPECT_FALSE(XCheckTypedWindowEvent(dpy(), polite.id(), ClientMessage, &ev));
    EXPECT_TRUE(geometry_of(dpy(), polite.id()).has_value());
    EXPECT_EQ(command("windows %t"), ok("polite"));
}

TEST_F(window_commands, title_names_the_window_for_good) {
    // The class differs from every title used here, so if "set winname class" took over, the list
    // would show it.
    add("client name", "Client");
    EXPECT_EQ(command("title my %s title"), no_text());
    EXPECT_EQ(command("windows %t"), ok("my %s title"));
    // The client renaming itself does not undo the user's title.
    XStoreName(dpy(), windows_[0]->id(), "renamed");
    XSync(dpy(), False);
    // An unchanged title proves something only once the manager has had the chance to see the new
    // name, hence the sync and the barrier before asking.
    barrier();
    EXPECT_EQ(command("windows %t"), ok("my %s title"));
    EXPECT_EQ(command("set winname class"), no_text());
    EXPECT_EQ(command("windows %t"), ok("my %s title")) << "the setting no longer decides";
    // The user's title is also what select matches, by its beginning and with the percent sign
    // taken literally.
    EXPECT_EQ(command("select my %"), no_text());
    EXPECT_EQ(command("select -"), no_text());
    // With the frame empty there is no window to rename: the command answers without text and the
    // hidden window keeps its title.
    EXPECT_EQ(command("title lost"), no_text());
    EXPECT_EQ(command("windows %t"), ok("my %s title"));
}

TEST_F(window_commands, number_exchanges_or_frees_member_numbers) {
    for (const char* n : {"a", "b", "c", "d"})
        add(n);
    const struct {
        const char* line;
        const char* list;
    } steps[] = {
        {"number 0", "0d\n1b\n2c\n3a"},   // d (member 3) and a (member 0) exchange
        {"number 5", "1b\n2c\n3a\n5d"},   // 0 is free now
        {"number 2 1", "1c\n2b\n3a\n5d"}, // member 1 (b) takes 2 from c
        {"number -1", "1c\n2b\n3a\n5d"},  {"number 4 8", "1c\n2b\n3a\n5d"},
    };
    // The first argument is the new number, the optional second the member to change; without it
    // the current window d is meant. A negative number, or a member that does not exist such as 8,
    // changes nothing and gives no error.
    for (const auto& s : steps) {
        EXPECT_EQ(command(s.line), no_text()) << s.line;
        EXPECT_EQ(command("windows %n%t"), ok(s.list)) << s.line;
    }
    add("e");
    // Both 0 and 4 are free at this point, and the new window gets the lower one.
    EXPECT_EQ(command("windows %n%t"), ok("0e\n1c\n2b\n3a\n5d")) << "the freed 0 is taken";
    EXPECT_EQ(command("info"), ok("(798,598) 0(e)"));
    EXPECT_EQ(command("number"), fail("not enough arguments."));
}

TEST_F(window_commands, info_describes_the_current_window) {
    EXPECT_EQ(command("info"), ok("(800, 600) No window"));
    test_window& xterm = add("xterm");
    // The window's own size without its border: 800 - 2 by 600 - 2.
    EXPECT_EQ(command("info"), ok("(798,598) 0(xterm)"));
    window_options o;
    o.transient_for = xterm.id();
    add("dialog", "", o);
    // The transient window keeps its 200x100 instead of being stretched to the frame like the one
    // before.
    EXPECT_EQ(command("info"), ok("(200,100) 1(dialog) Transient"));
    EXPECT_EQ(command("info", true), ok("(200,100) 1(dialog) Transient"));
}

TEST_F(window_commands, gravity_names_and_moves_the_window_in_its_frame) {
    EXPECT_EQ(command("gravity", true), no_text()) << "no window: a failure without text";
    add("normal");
    EXPECT_EQ(command("gravity", true), ok("nw")) << "interactively there is no prompt";
    EXPECT_EQ(command("gravity"), fail("not enough arguments."));
    window_options o;
    o.size_hints = max_size(300, 200);
    test_window& small = add("small", "", o);
    // Centred with its border: (800 - 300 - 2) / 2 = 249 and (600 - 200 - 2) / 2 = 199. The size
    // limit keeps it from filling the frame, which makes its gravity visible.
    ASSERT_TRUE(wait_geometry(dpy(), small.id(), {249, 199, 300, 200, 1}));
    EXPECT_EQ(command("gravity", true), ok("c"));
    const struct {
        const char* line;
        remote_reply reply;
        geometry place;
    } steps[] = {
        {"gravity se", no_text(), {499, 399, 300, 200, 1}},
        {"gravity 7", no_text(), {0, 0, 300, 200, 1}},
        {"gravity South", no_text(), {249, 399, 300, 200, 1}},
        {"gravity bogus", fail("bad gravity 'bogus'"), {249, 399, 300, 200, 1}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(command(s.line), s.reply) << s.line;
        // The bad gravity must leave the window where South put it, centred across at 249 and low
        // at 399.
        EXPECT_TRUE(wait_geometry(dpy(), small.id(), s.place)) << s.line;
    }
    // The answer is the short form even though the gravity was set as "South", and the rejected
    // name has not replaced it.
    EXPECT_EQ(command("gravity", true), ok("s"));
}

TEST_F(window_commands, unmanaged_names_keep_later_windows_unmanaged) {
    add("kept");
    EXPECT_EQ(command("unmanage"), no_text()) << "no names yet";
    EXPECT_EQ(command("unmanage lonely"), no_text());
    // The name of a window that is already managed: it goes on the list but the window is not let
    // go, as the list of windows shows further down.
    EXPECT_EQ(command("unmanage kept"), no_text());
    EXPECT_EQ(command("unmanage"), ok("lonely\nkept"));

    window_options o;
    o.name = "lonely";
    // Made by hand because add() waits for the focus and for WM_STATE, and an unmanaged window is
    // expected to get no WM_STATE.
    test_window lonely(dpy(), o);
    lonely.map();
    EXPECT_TRUE(wait_viewable(dpy(), lonely.id())) << "mapped on the client's behalf";
    barrier();
    EXPECT_EQ(wm_state_of(dpy(), lonely.id()), std::nullopt);
    EXPECT_EQ(command("windows %t"), ok("kept")) << "the managed window stays managed";

    EXPECT_EQ(command("clrunmanaged"), no_text());
    // An empty list is answered without text, just as before the first name was added.
    EXPECT_EQ(command("unmanage"), no_text());
}

} // namespace
