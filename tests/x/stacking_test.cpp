// What is on top and what has the focus: the manager's windows stay below
// the overlays of other programs (screen savers, lockers, menus), the focus
// comes back when it went to the root, dialogs keep their minimum size, and
// splash screens are shown unmanaged.
#include <functional>

#include "hints_helpers.h"
#include "keys_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

class stacking_test : public window_test {
  protected:
    // An override-redirect window over the whole screen, as a screen saver
    // or a locker puts up.
    std::unique_ptr<test_window> overlay(bool take_focus = false, int revert = RevertToParent) {
        window_options o;
        o.name = "overlay";
        o.width = 800;
        o.height = 600;
        o.override_redirect = true;
        auto w = std::make_unique<test_window>(dpy(), o);
        w->map();
        EXPECT_TRUE(wait_viewable(dpy(), w->id()));
        if (take_focus) {
            XSetInputFocus(dpy(), w->id(), revert, CurrentTime);
            XSync(dpy(), False);
        }
        return w;
    }

    // No viewable window is stacked above `top`.
    ::testing::AssertionResult on_top(Window top) {
        const std::vector<Window> order = stacking_order(dpy(), root());
        auto at = std::find(order.begin(), order.end(), top);
        if (at == order.end())
            return ::testing::AssertionFailure() << "the overlay is not a child of the root";
        for (auto it = std::next(at); it != order.end(); ++it)
            if (is_viewable(dpy(), *it))
                return ::testing::AssertionFailure()
                       << "0x" << std::hex << *it << " is above the overlay";
        return ::testing::AssertionSuccess();
    }

    // The manager's viewable windows other than the clients: the bar, the
    // input window, the labels (the key window is 1 x 1 at the corner).
    std::vector<Window> own_viewable(std::initializer_list<Window> clients) {
        std::vector<Window> found;
        for (Window c : stacking_order(dpy(), root()))
            if (std::find(clients.begin(), clients.end(), c) == clients.end() &&
                is_viewable(dpy(), c) && geometry_of(dpy(), c)->width > 1)
                found.push_back(c);
        return found;
    }

    // `paneward -i -c <command>`, waited for until the manager holds the keyboard.
    std::unique_ptr<running_program> modal(const std::string& command) {
        auto p = std::make_unique<running_program>(std::vector<std::string>{
            paneward_binary(), "-d", server().name(), "-i", "-c", command});
        EXPECT_TRUE(keys::wait_keyboard_grab(dpy())) << command;
        return p;
    }
    void end_modal(std::unique_ptr<running_program>& p, KeySym key = XK_Escape) {
        keys::tap(dpy(), key);
        EXPECT_FALSE(p->finish(10s).timed_out());
        EXPECT_TRUE(keys::wait_keyboard_grab(dpy(), false));
    }
};

// Every step that raises one of the manager's windows, with the overlay that
// must stay above them all: savers, lockers and menus stay on top until they go.
TEST_F(stacking_test, an_overlay_stays_above_the_windows_the_manager_raises) {
    auto a = shown("a");
    auto b = shown("b");
    auto cover = overlay();
    const Window top = cover->id();

    // Made after the overlay, a window starts above it: it is put below.
    auto c = shown("c");
    EXPECT_TRUE(on_top(top)) << "a new window";
    EXPECT_TRUE(stacked_above(dpy(), root(), c->id(), b->id()));

    EXPECT_EQ(command("next"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(on_top(top)) << "next";

    EXPECT_EQ(command("select 1"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), b->id()));
    EXPECT_TRUE(on_top(top)) << "select";
    // Among its own windows the manager stacks as ever.
    EXPECT_TRUE(stacked_above(dpy(), root(), b->id(), a->id()));
    EXPECT_TRUE(stacked_above(dpy(), root(), b->id(), c->id()));

    send_request(dpy(), root(), c->id(), "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
    EXPECT_TRUE(wait_focused(dpy(), c->id()));
    EXPECT_TRUE(on_top(top)) << "_NET_ACTIVE_WINDOW from a pager";

    EXPECT_EQ(command("echo hello"), no_text());
    const std::vector<Window> bar = own_viewable({a->id(), b->id(), c->id(), top});
    ASSERT_EQ(bar.size(), 1u) << "the bar shows";
    EXPECT_TRUE(stacked_above(dpy(), root(), bar[0], c->id())) << "the bar over the windows";
    EXPECT_TRUE(on_top(top)) << "echo";

    for (const char* command : {"colon", "fselect", "help"}) {
        auto p = modal(command);
        EXPECT_FALSE(own_viewable({a->id(), b->id(), c->id(), top}).empty()) << command;
        EXPECT_TRUE(on_top(top)) << command;
        end_modal(p);
    }

    send_net_wm_state(dpy(), root(), c->id(), 1, "_NET_WM_STATE_FULLSCREEN");
    EXPECT_TRUE(wait_geometry(dpy(), c->id(), {0, 0, 800, 600, 0}));
    barrier();
    EXPECT_TRUE(on_top(top)) << "a fullscreen request";

    // Once it goes, the windows are raised as ever.
    cover->destroy();
    EXPECT_EQ(command("select 0"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(stacked_above(dpy(), root(), a->id(), b->id()));
}

TEST_F(stacking_test, xscreensaver_stays_on_top_while_it_blanks) {
    if (!installed("xscreensaver") || !installed("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed (scripts/deps.sh installs it)";
    auto a = shown("a");
    auto b = shown("b");
    temp_dir home;
    write_file(home / ".xscreensaver", "mode: blank\nlock: False\nfade: False\nunfade: False\n"
                                       "splash: False\ntimeout: 1:00:00\n");
    const std::vector<env_change> env = {{"DISPLAY", server().name()},
                                         {"HOME", home.path().string()}};
    spawn_options o;
    o.argv = {"xscreensaver", "-no-splash"};
    o.env = env;
    process saver(o);
    // The daemon answers once it is up.
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            return run_program({"xscreensaver-command", "-activate"}, 5s, env).exit_code() == 0;
        },
        10s))
        << "xscreensaver never answered";
    // Its blanking window: override-redirect, over the whole screen.
    Window blank = None;
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            for (Window w : stacking_order(dpy(), root())) {
                XWindowAttributes attr;
                if (XGetWindowAttributes(dpy(), w, &attr) && attr.override_redirect &&
                    attr.map_state == IsViewable && attr.width == 800 && attr.height == 600)
                    blank = w;
            }
            return blank != None;
        },
        10s))
        << "xscreensaver never blanked the screen";

    auto c = shown("c");
    EXPECT_TRUE(on_top(blank)) << "a new window";
    EXPECT_EQ(command("next"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(on_top(blank)) << "next";
    EXPECT_EQ(command("select 1"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), b->id()));
    EXPECT_TRUE(on_top(blank)) << "select";
    send_request(dpy(), root(), c->id(), "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
    EXPECT_TRUE(wait_focused(dpy(), c->id()));
    EXPECT_TRUE(on_top(blank)) << "_NET_ACTIVE_WINDOW";
    EXPECT_EQ(command("echo hello"), no_text());
    EXPECT_TRUE(on_top(blank)) << "echo";
    // xscreensaver holds the keyboard: the prompt cannot have it and gives up.
    EXPECT_EQ(command("colon", true), no_text());
    EXPECT_TRUE(on_top(blank)) << "the prompt";
    send_net_wm_state(dpy(), root(), c->id(), 1, "_NET_WM_STATE_FULLSCREEN");
    EXPECT_TRUE(wait_geometry(dpy(), c->id(), {0, 0, 800, 600, 0}));
    barrier();
    EXPECT_TRUE(on_top(blank)) << "a fullscreen request";
    EXPECT_TRUE(is_viewable(dpy(), blank)) << "still blanking";
    run_program({"xscreensaver-command", "-exit"}, 5s, env);
}

// The focus that went to the root comes back to the current window, however
// the overlay that took it went and whatever it asked the focus to revert to.
TEST_F(stacking_test, the_focus_comes_back_after_an_overlay_that_took_it) {
    auto a = shown("a");
    // A client that gives the focus away to the root or to nothing.
    for (Window to : {static_cast<Window>(PointerRoot), static_cast<Window>(None), root()}) {
        XSetInputFocus(dpy(), to, RevertToPointerRoot, CurrentTime);
        XSync(dpy(), False);
        EXPECT_TRUE(wait_focused(dpy(), a->id())) << "given to 0x" << std::hex << to;
    }
    struct way {
        const char* what;
        int revert;
        bool destroy; // else unmapped
    };
    const way ways[] = {
        {"reverting to the parent, destroyed", RevertToParent, true},
        {"reverting to PointerRoot, destroyed", RevertToPointerRoot, true},
        {"reverting to nothing, destroyed", RevertToNone, true},
        {"reverting to the parent, unmapped", RevertToParent, false},
        {"reverting to nothing, unmapped", RevertToNone, false},
    };
    for (const way& w : ways) {
        auto cover = overlay(true, w.revert);
        EXPECT_TRUE(wait_focused(dpy(), cover->id())) << w.what;
        if (w.destroy)
            cover->destroy();
        else
            cover->unmap();
        EXPECT_TRUE(wait_focused(dpy(), a->id())) << w.what;
    }
    // The window that had it went away: its frame's next window has it.
    auto b = shown("b");
    b->destroy();
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
}

TEST_F(stacking_test, an_empty_frame_gets_the_focus_back_on_its_key_window) {
    auto a = shown("a");
    ASSERT_EQ(command("hsplit"), no_text());
    ASSERT_EQ(command("focusright"), no_text());
    const Window key = keys::key_window(dpy());
    ASSERT_TRUE(wait_focused(dpy(), key));
    auto cover = overlay(true);
    EXPECT_TRUE(wait_focused(dpy(), cover->id()));
    cover->destroy();
    EXPECT_TRUE(wait_focused(dpy(), key));
}

TEST_F(stacking_test, the_focus_waits_for_the_prompt_that_holds_the_keyboard) {
    auto a = shown("a");
    auto p = modal("colon");
    auto cover = overlay(true);
    ASSERT_TRUE(wait_focused(dpy(), cover->id()));
    cover->destroy();
    XSync(dpy(), False);
    EXPECT_NE(input_focus(dpy()), a->id()) << "the manager reads the prompt's keys only";
    end_modal(p);
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
}

// A client that gives the focus away each time it gets it gets it back only
// a few times; a focus the user asks for starts the count again.
TEST_F(stacking_test, a_client_that_keeps_giving_the_focus_away_is_not_chased) {
    auto other = shown("other");
    window_options o;
    o.name = "restless";
    test_window restless(dpy(), o);
    restless.map();
    int focused = 0;
    // Each round: answer every FocusIn the manager caused, then wait until
    // the manager has done what that caused in turn.
    for (int round = 0; round < 10; ++round) {
        barrier();
        bool got = false;
        while (XPending(dpy())) {
            XEvent e;
            XNextEvent(dpy(), &e);
            // Not the reports of the focus following the pointer (PointerRoot).
            if (e.type == FocusIn && e.xfocus.window == restless.id() &&
                e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer) {
                ++focused;
                got = true;
                XSetInputFocus(dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
            }
        }
        if (!got)
            break;
    }
    EXPECT_GE(focused, 2) << "given back at least once";
    EXPECT_LE(focused, 4) << "the first focus and at most three returns";
    EXPECT_EQ(input_focus(dpy()), static_cast<Window>(PointerRoot));
    EXPECT_EQ(command("select 0"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), other->id()));
    XSetInputFocus(dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy(), False);
    EXPECT_TRUE(wait_focused(dpy(), other->id())) << "the count starts again";
}

// A dialog larger than its frame keeps its minimum size, as far as its head
// has room, placed by `transgravity` on its frame and kept inside the head.
class dialog_test : public stacking_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{1022, 768, 24}};
        return o;
    }
};

TEST_F(dialog_test, a_dialog_is_never_cut_below_its_minimum_size) {
    auto owner = shown("owner");
    ASSERT_EQ(command("hsplit"), no_text()); // two frames of 511 pixels
    struct dialog_case {
        const char* what;
        bool right; // in the right frame, else the left
        int min_width, min_height;
        bool transient;
        geometry want;
    };
    // Centred on a frame, 796 x 485 starts 144 pixels left of it and 141
    // pixels down.
    const dialog_case cases[] = {
        {"moved right into the head", false, 796, 485, true, {0, 141, 796, 485, 1}},
        {"moved left into the head", true, 796, 485, true, {1022 - 798, 141, 796, 485, 1}},
        {"larger than the head: cut to it", false, 1100, 900, true, {0, 0, 1020, 766, 1}},
        {"a normal window fits its frame", false, 796, 485, false, {0, 0, 509, 766, 1}},
    };
    for (const dialog_case& c : cases) {
        ASSERT_EQ(command(c.right ? "focusright" : "focusleft"), no_text());
        window_options o;
        o.name = c.what;
        o.width = static_cast<unsigned>(c.min_width);
        o.height = static_cast<unsigned>(c.min_height);
        XSizeHints h{};
        h.flags = PMinSize;
        h.min_width = c.min_width;
        h.min_height = c.min_height;
        o.size_hints = h;
        if (c.transient)
            o.transient_for = owner->id();
        test_window w(dpy(), o);
        w.map();
        EXPECT_TRUE(wait_geometry(dpy(), w.id(), c.want)) << c.what;
    }
}

TEST_F(stacking_test, a_splash_screen_is_shown_unmanaged_above_the_windows) {
    auto a = shown("a");
    window_options o;
    o.name = "splash";
    o.width = 300;
    o.height = 200;
    o.x = 7;
    o.y = 9;
    test_window splash(dpy(), o);
    set_window_type(dpy(), splash.id(), {"SPLASH"});
    splash.map();
    EXPECT_TRUE(wait_geometry(dpy(), splash.id(), {250, 200, 300, 200, 0})) << "centred";
    barrier();
    EXPECT_EQ(input_focus(dpy()), a->id()) << "the focus stays";
    EXPECT_EQ(window_list("%n%t"), "0a") << "no number";
    // The windows shown meanwhile go below it.
    auto b = shown("b");
    EXPECT_TRUE(stacked_above(dpy(), root(), splash.id(), b->id()));
    EXPECT_EQ(command("next"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(stacked_above(dpy(), root(), splash.id(), a->id()));
    EXPECT_EQ(window_list("%n%t"), "0a\n1b");
}

} // namespace
