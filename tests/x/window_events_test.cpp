// What clients ask of the manager through events: new and returning windows
// under the rudeness flags, raise requests, unmapping and destroying,
// WM_CHANGE_STATE, configure requests and property changes.
#include "bar_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

window_options named(const std::string& name, Window transient_for = None) {
    window_options o;
    o.name = name;
    o.x = 20;
    o.y = 30;
    o.width = 200;
    o.height = 100;
    o.transient_for = transient_for;
    return o;
}

using bar_helpers::bar_shows;

// ---------------------------------------------------------------------------
// The rudeness flags

TEST_F(window_test, rudeness_is_one_level_of_four_flags) {
    EXPECT_EQ(command("rudeness"), ok("15"));
    EXPECT_EQ(command("rudeness 5"), no_text());
    EXPECT_EQ(command("rudeness"), ok("5"));
    EXPECT_EQ(command("rudeness 16"), fail("rudeness: invalid level '16'"));
    EXPECT_EQ(command("rudeness -1"), fail("rudeness: invalid level '-1'"));
    EXPECT_EQ(command("rudeness"), ok("5"));
}

struct transient_case {
    std::string name;
    int rudeness;
    bool shown;
};

void PrintTo(const transient_case& c, std::ostream* os) {
    *os << c.name;
}

class new_transient : public window_test, public ::testing::WithParamInterface<transient_case> {};

TEST_P(new_transient, is_shown_or_announced_by_the_rudeness) {
    test_window main(dpy(), named("main"));
    main.map();
    ASSERT_TRUE(wait_focused(dpy(), main.id()));
    ASSERT_EQ(command("rudeness " + std::to_string(GetParam().rudeness)), no_text());

    test_window dialog(dpy(), named("dialog", main.id()));
    dialog.map();
    barrier();
    if (GetParam().shown) {
        EXPECT_TRUE(wait_focused(dpy(), dialog.id()));
        EXPECT_TRUE(wait_wm_state(dpy(), dialog.id(), NormalState));
        EXPECT_TRUE(wait_geometry(dpy(), dialog.id(), {299, 249, 200, 100, 1}));
        // A transient does not hide the window it covers.
        EXPECT_TRUE(is_viewable(dpy(), main.id()));
        EXPECT_EQ(wm_state_of(dpy(), main.id()), NormalState);
    } else {
        EXPECT_TRUE(bar_shows(dpy(), root(), "New transient window 1 (dialog)"));
        EXPECT_EQ(wm_state_of(dpy(), dialog.id()), IconicState);
        EXPECT_FALSE(is_viewable(dpy(), dialog.id()));
        EXPECT_EQ(input_focus(dpy()), main.id());

        // Never focused, it asks again: the same flags decide, silently.
        dialog.map();
        barrier();
        EXPECT_EQ(wm_state_of(dpy(), dialog.id()), IconicState);
        ASSERT_EQ(command("rudeness 15"), no_text());
        dialog.map();
        EXPECT_TRUE(wait_focused(dpy(), dialog.id()));
        EXPECT_TRUE(wait_wm_state(dpy(), dialog.id(), NormalState));
    }
    EXPECT_EQ(window_list("%n%t"), "0main\n1dialog");
}

INSTANTIATE_TEST_SUITE_P(levels, new_transient,
                         ::testing::Values(transient_case{"rudeness_11_announces", 11, false},
                                           transient_case{"rudeness_15_shows", 15, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(window_test, new_normal_window_without_show_flag_is_announced) {
    ASSERT_EQ(command("rudeness 7"), no_text());
    test_window w(dpy(), named("xterm"));
    w.map();
    EXPECT_TRUE(bar_shows(dpy(), root(), "New window 0 (xterm)"));
    EXPECT_EQ(wm_state_of(dpy(), w.id()), IconicState);
    EXPECT_FALSE(is_viewable(dpy(), w.id()));
}

// A hidden window that has had the focus asks to be raised, by mapping
// itself again or by a restack request.
struct raise_case {
    std::string name;
    int rudeness;
    bool by_restack;
    bool obeyed;
};

void PrintTo(const raise_case& c, std::ostream* os) {
    *os << c.name;
}

class raise_request : public window_test, public ::testing::WithParamInterface<raise_case> {};

TEST_P(raise_request, follows_the_rudeness) {
    test_window first(dpy(), named("first"));
    first.map();
    ASSERT_TRUE(wait_focused(dpy(), first.id()));
    test_window second(dpy(), named("second"));
    second.map();
    ASSERT_TRUE(wait_focused(dpy(), second.id()));
    ASSERT_TRUE(wait_wm_state(dpy(), first.id(), IconicState));
    ASSERT_EQ(command("rudeness " + std::to_string(GetParam().rudeness)), no_text());

    if (GetParam().by_restack)
        XRaiseWindow(dpy(), first.id());
    else
        first.map();
    barrier();
    if (GetParam().obeyed) {
        EXPECT_TRUE(wait_focused(dpy(), first.id()));
        EXPECT_TRUE(wait_wm_state(dpy(), first.id(), NormalState));
        EXPECT_TRUE(wait_wm_state(dpy(), second.id(), IconicState));
    } else {
        EXPECT_TRUE(bar_shows(dpy(), root(), "Raise request from window 0 (first)"));
        EXPECT_EQ(wm_state_of(dpy(), first.id()), IconicState);
        EXPECT_FALSE(is_viewable(dpy(), first.id()));
        EXPECT_EQ(input_focus(dpy()), second.id());
    }
}

INSTANTIATE_TEST_SUITE_P(
    levels, raise_request,
    ::testing::Values(raise_case{"map_with_rudeness_12_is_refused", 12, false, false},
                      raise_case{"restack_with_rudeness_12_is_refused", 12, true, false},
                      raise_case{"map_with_rudeness_15_is_obeyed", 15, false, true},
                      raise_case{"restack_with_rudeness_15_is_obeyed", 15, true, true}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Leaving

TEST_F(window_test, a_shown_window_that_goes_frees_its_frame_for_the_last_hidden_one) {
    test_window a(dpy(), named("a"));
    test_window b(dpy(), named("b"));
    test_window c(dpy(), named("c"));
    for (test_window* w : {&a, &b, &c}) {
        w->map();
        ASSERT_TRUE(wait_focused(dpy(), w->id()));
    }
    c.unmap(); // b was focused more recently than a
    EXPECT_TRUE(wait_focused(dpy(), b.id()));
    EXPECT_TRUE(wait_wm_state(dpy(), b.id(), NormalState));
    EXPECT_TRUE(wait_wm_state(dpy(), c.id(), WithdrawnState));
    EXPECT_TRUE(wait_geometry(dpy(), b.id(), {0, 0, 798, 598, 1}));
    EXPECT_EQ(window_list("%n%t"), "0a\n1b");

    b.destroy();
    EXPECT_TRUE(wait_focused(dpy(), a.id()));
    EXPECT_TRUE(wait_wm_state(dpy(), a.id(), NormalState));
    EXPECT_EQ(window_list("%n%t"), "0a");

    a.unmap();
    barrier();
    EXPECT_EQ(window_list("%n%t"), "No managed windows");
    EXPECT_EQ(wm_state_of(dpy(), a.id()), WithdrawnState);
    EXPECT_NE(input_focus(dpy()), a.id());

    // Mapped again, a window gets the lowest free number and the frame.
    c.map();
    EXPECT_TRUE(wait_focused(dpy(), c.id()));
    EXPECT_EQ(window_list("%n%t"), "0c");
}

TEST_F(window_test, a_hidden_window_is_withdrawn_only_by_its_client) {
    test_window a(dpy(), named("a"));
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    test_window b(dpy(), named("b"));
    b.map();
    ASSERT_TRUE(wait_focused(dpy(), b.id()));
    // The manager's own unmap of a hides it, nothing more.
    ASSERT_TRUE(wait_wm_state(dpy(), a.id(), IconicState));
    barrier();
    EXPECT_EQ(window_list("%n%t"), "0a\n1b");

    // The client's withdrawal of a window that is not mapped.
    send_synthetic_unmap(dpy(), root(), a.id());
    EXPECT_TRUE(wait_wm_state(dpy(), a.id(), WithdrawnState));
    EXPECT_EQ(window_list("%n%t"), "1b");
    EXPECT_EQ(input_focus(dpy()), b.id());

    // A hidden window that is destroyed is simply gone.
    test_window c(dpy(), named("c"));
    c.map();
    ASSERT_TRUE(wait_focused(dpy(), c.id()));
    b.destroy();
    barrier();
    EXPECT_EQ(window_list("%n%t"), "0c");
    EXPECT_EQ(input_focus(dpy()), c.id());
}

TEST_F(window_test, change_state_iconifies_a_shown_window) {
    test_window a(dpy(), named("a"));
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    test_window b(dpy(), named("b"));
    b.map();
    ASSERT_TRUE(wait_focused(dpy(), b.id()));

    send_change_state(dpy(), root(), b.id(), 32, IconicState);
    EXPECT_TRUE(wait_focused(dpy(), a.id()));
    EXPECT_TRUE(wait_wm_state(dpy(), b.id(), IconicState));
    EXPECT_TRUE(wait_wm_state(dpy(), a.id(), NormalState));

    // From a hidden window: nothing changes.
    send_change_state(dpy(), root(), b.id(), 32, IconicState);
    barrier();
    EXPECT_EQ(input_focus(dpy()), a.id());
    EXPECT_EQ(wm_state_of(dpy(), a.id()), NormalState);

    // The wrong format is reported and ignored.
    send_change_state(dpy(), root(), a.id(), 8, IconicState);
    send_change_state(dpy(), root(), a.id(), 32, NormalState);
    barrier();
    EXPECT_EQ(wm_state_of(dpy(), a.id()), NormalState);
    std::string out = wm().stdout_text();
    std::string line = "error: Non-standard WM_CHANGE_STATE format\n";
    std::size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(line, first + 1), std::string::npos) << "one line per message:\n" << out;
    EXPECT_EQ(out.rfind("paneward:events:", first), out.rfind('\n', first) + 1) << out;

    // With no other hidden window the frame is left empty.
    b.destroy();
    send_change_state(dpy(), root(), a.id(), 32, IconicState);
    EXPECT_TRUE(wait_wm_state(dpy(), a.id(), IconicState));
    EXPECT_FALSE(is_viewable(dpy(), a.id()));
    barrier();
    EXPECT_NE(input_focus(dpy()), a.id());
    EXPECT_EQ(window_list("%n%s%t"), "0+a");
}

// ---------------------------------------------------------------------------
// Configure requests and property changes

TEST_F(window_test, configure_requests_of_foreign_windows_are_granted_as_asked) {
    // Created override-redirect, so the manager keeps no record of it, then
    // made an ordinary window whose requests are redirected.
    window_options o = named("foreign");
    o.override_redirect = true;
    test_window w(dpy(), o);
    barrier();
    XSetWindowAttributes attrs{};
    attrs.override_redirect = False;
    XChangeWindowAttributes(dpy(), w.id(), CWOverrideRedirect, &attrs);
    XWindowChanges c{};
    c.x = 11;
    c.y = 12;
    c.width = 130;
    c.height = 140;
    c.border_width = 3;
    XConfigureWindow(dpy(), w.id(), CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {11, 12, 130, 140, 3}));
    c.width = 150;
    XConfigureWindow(dpy(), w.id(), CWWidth, &c);
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {11, 12, 150, 140, 3}));
    // Its map request is granted too, without managing it.
    w.map();
    EXPECT_TRUE(wait_viewable(dpy(), w.id()));
    EXPECT_EQ(window_list("%t"), "No managed windows");
}

TEST_F(window_test, configure_requests_of_managed_windows_keep_them_in_their_frame) {
    test_window main(dpy(), named("main"));
    main.map();
    ASSERT_TRUE(wait_focused(dpy(), main.id()));
    XMoveResizeWindow(dpy(), main.id(), 50, 60, 100, 110);
    barrier();
    EXPECT_TRUE(wait_geometry(dpy(), main.id(), {0, 0, 798, 598, 1}));

    // A hidden dialog's request is stored and decides its size once shown.
    ASSERT_EQ(command("rudeness 11"), no_text());
    test_window dialog(dpy(), named("dialog", main.id()));
    dialog.map();
    barrier();
    ASSERT_EQ(wm_state_of(dpy(), dialog.id()), IconicState);
    XResizeWindow(dpy(), dialog.id(), 300, 150);
    barrier();
    ASSERT_EQ(command("rudeness 15"), no_text());
    dialog.map();
    EXPECT_TRUE(wait_focused(dpy(), dialog.id()));
    EXPECT_TRUE(wait_geometry(dpy(), dialog.id(), {249, 224, 300, 150, 1}));
}

// A client whose request the frame refuses still hears its geometry as it
// stays in a ConfigureNotify (real or synthetic), and hears it last.
TEST_F(window_test, refused_configure_requests_are_answered_with_the_geometry_kept) {
    test_window w(dpy(), named("tiled"));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    const geometry fitted{0, 0, 798, 598, 1};
    ASSERT_TRUE(wait_geometry(dpy(), w.id(), fitted));
    struct request {
        const char* what;
        unsigned mask;
        XWindowChanges changes;
    };
    const request requests[] = {
        {"another size and place", CWX | CWY | CWWidth | CWHeight, {50, 60, 100, 110, 0, 0, 0}},
        {"only a width", CWWidth, {0, 0, 300, 0, 0, 0, 0}},
        {"a border", CWBorderWidth, {0, 0, 0, 0, 7, 0, 0}},
        {"the geometry it has",
         CWX | CWY | CWWidth | CWHeight | CWBorderWidth,
         {0, 0, 798, 598, 1, 0, 0}},
    };
    for (const request& r : requests) {
        SCOPED_TRACE(r.what);
        barrier();
        XEvent e;
        while (XCheckTypedWindowEvent(dpy(), w.id(), ConfigureNotify, &e)) {
        }
        XWindowChanges c = r.changes;
        XConfigureWindow(dpy(), w.id(), r.mask, &c);
        barrier();
        std::optional<geometry> last;
        while (XCheckTypedWindowEvent(dpy(), w.id(), ConfigureNotify, &e))
            last = geometry{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height,
                            e.xconfigure.border_width};
        EXPECT_EQ(last, fitted);
        EXPECT_EQ(geometry_of(dpy(), w.id()), fitted);
    }
}

TEST_F(window_test, property_changes_update_names_and_sizes) {
    test_window w(dpy(), named("before"));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    XStoreName(dpy(), w.id(), "after");
    barrier();
    EXPECT_EQ(window_list("%t"), "after");

    XSizeHints h = max_size(300, 200);
    XSetWMNormalHints(dpy(), w.id(), &h);
    // The gravity was chosen when the window was mapped; only the size follows.
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {0, 0, 300, 200, 1}));

    // A window that becomes a transient is fitted as one from then on.
    XSetTransientForHint(dpy(), w.id(), root());
    h.flags = 0;
    XSetWMNormalHints(dpy(), w.id(), &h);
    barrier();
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {0, 0, 300, 200, 1}));
}

TEST_F(window_test, start_up_greets_with_the_prefix_and_help_keys) {
    EXPECT_TRUE(bar_shows(dpy(), root(), "Welcome to paneward! Hit `C-t ?' for help."));
    EXPECT_NE(input_focus(dpy()), PointerRoot) << "the key window has the focus";
}

TEST_F(window_test, groups_lists_the_default_group) {
    EXPECT_EQ(command("groups"), ok("0*default"));
    EXPECT_EQ(command("groups", true), no_text());
    EXPECT_TRUE(bar_shows(dpy(), root(), "0*default"));
}

} // namespace

TEST_F(window_test, wm_state_is_written_only_when_it_changes) {
    // The WM_STATE values written on a window, in order, from its
    // PropertyNotify events (already consumed events are not seen twice).
    const Atom wm_state = XInternAtom(dpy(), "WM_STATE", False);
    auto writes = [&](const test_window& w) {
        int count = 0;
        XEvent e;
        while (XCheckTypedWindowEvent(dpy(), w.id(), PropertyNotify, &e))
            if (e.xproperty.atom == wm_state && e.xproperty.state == PropertyNewValue)
                ++count;
        return count;
    };
    test_window first(dpy(), named("first"));
    first.map();
    ASSERT_TRUE(wait_wm_state(dpy(), first.id(), NormalState));
    barrier();
    // Shown at once: NormalState is the one value it ever had.
    EXPECT_EQ(writes(first), 1);

    test_window second(dpy(), named("second"));
    second.map();
    ASSERT_TRUE(wait_wm_state(dpy(), first.id(), IconicState));
    barrier();
    EXPECT_EQ(writes(second), 1);
    EXPECT_EQ(writes(first), 1);

    // Selecting the window shown changes nothing; switching back changes
    // each window's state once.
    ASSERT_EQ(command("select 1"), no_text());
    barrier();
    EXPECT_EQ(writes(first), 0);
    EXPECT_EQ(writes(second), 0);
    ASSERT_EQ(command("other"), no_text());
    barrier();
    EXPECT_EQ(wm_state_of(dpy(), first.id()), NormalState);
    EXPECT_EQ(writes(first), 1);
    EXPECT_EQ(writes(second), 1);
}
