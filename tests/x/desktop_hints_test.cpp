// The desktop hints against a real server: the identity, the client lists,
// the active window, groups as desktops, the hints on managed windows, every
// request with good and bad data, the focus model and urgency.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "bar_helpers.h"
#include "hints_helpers.h"
#include "keys_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace hints_helpers;
using namespace windows_helpers;

namespace {

// Runs a window manager on a real X server and checks the desktop hints it publishes as properties
// on the root and client windows. A test maps windows, changes something by command or client
// message, and then compares what it reads back through a second connection. Changes that must
// appear are polled for; where nothing may change, barrier() first gets the manager past the
// request, so that an unchanged state means something. The windows stay in windows_ in creation
// order, and tests reach them there by index. The derived fixtures change the server's screens,
// the startup file or the test parameter and reuse the same helpers.
class desktop_hints : public window_test {
  protected:
    // Maps a window and waits until the manager shows it with the focus.
    test_window& add(const std::string& name) {
        test_window& w = make(name);
        w.map();
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a reference. A window that is not meant to get the focus has
        // to go through make() and map() instead, or this wait fails.
        EXPECT_TRUE(wait_focused(dpy(), w.id())) << name;
        // The hints are written once the manager has handled the map.
        barrier();
        return w;
    }
    test_window& make(const std::string& name) {
        window_options o;
        o.name = name;
        // Held by pointer so that a reference handed out earlier stays valid when the vector
        // grows.
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        return *windows_.back();
    }
    // Reads once, without waiting; use root_is() when the manager may still be about to write the
    // value.
    std::optional<longs> root_longs(const char* name, Atom type) {
        return read_longs(dpy(), root(), name, type);
    }
    ::testing::AssertionResult root_is(const char* name, Atom type,
                                       const std::optional<longs>& want) {
        return wait_longs(dpy(), root(), name, type, want);
    }
    // The default format is the right one for these messages. Tests pass 8 or 16 to send otherwise
    // good data in a form the manager has to ignore.
    void request(Window w, const char* type, std::array<long, 5> data, int format = 32) {
        send_request(dpy(), root(), w, type, data, format);
    }
    // None stands for a missing property as well as for one that holds anything but a single
    // window, so callers compare with None before they use the result.
    Window check_window() {
        std::optional<longs> v = root_longs("_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return v && v->size() == 1 ? static_cast<Window>(v->front()) : None;
    }
    // Xlib passes format 32 property data as longs, even where a long has 64 bits, so atoms are
    // widened here to go straight into such lists.
    long atom(const char* name) { return static_cast<long>(intern(dpy(), name)); }
    void TearDown() override {
        // The windows were made on dpy(), so they go before the base class tears down; left to the
        // member's destructor they would go after it.
        windows_.clear();
        window_test::TearDown();
    }
    std::vector<std::unique_ptr<test_window>> windows_;
};

// ---------------------------------------------------------------------------
// Identity

TEST_F(desktop_hints, identity_names_the_manager_and_lists_exactly_what_it_honours) {
    const Window check = check_window();
    ASSERT_NE(check, None);
    // The check window has to name itself in the same property. That is how a client tells a
    // living manager from a root property left behind by a dead one.
    EXPECT_EQ(read_longs(dpy(), check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW), ids({check}));
    EXPECT_EQ(read_utf8(dpy(), check, "_NET_WM_NAME"), "paneward");

    std::set<std::string> supported;
    // A missing property gives an empty list, so the comparison below fails with the full
    // difference in its message.
    for (long a : root_longs("_NET_SUPPORTED", XA_ATOM).value_or(longs{})) {
        char* name = XGetAtomName(dpy(), static_cast<Atom>(a));
        supported.insert(name ? name : "?");
        if (name)
            XFree(name);
    }
    // The whole sets are compared: a hint the manager starts or stops announcing must be added or
    // removed here too. Order and repeated entries do not matter, as a set drops both.
    const std::set<std::string> expected = {
        "_NET_SUPPORTED",
        "_NET_SUPPORTING_WM_CHECK",
        "_NET_WM_NAME",
        "_NET_WM_VISIBLE_NAME",
        "_NET_CLIENT_LIST",
        "_NET_CLIENT_LIST_STACKING",
        "_NET_ACTIVE_WINDOW",
        "_NET_NUMBER_OF_DESKTOPS",
        "_NET_DESKTOP_NAMES",
        "_NET_CURRENT_DESKTOP",
        "_NET_DESKTOP_VIEWPORT",
        "_NET_DESKTOP_GEOMETRY",
        "_NET_WORKAREA",
        "_NET_WM_DESKTOP",
        "_NET_CLOSE_WINDOW",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_FRAME_EXTENTS",
        "_NET_REQUEST_FRAME_EXTENTS",
        "_NET_WM_STATE",
        "_NET_WM_STATE_DEMANDS_ATTENTION",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STRUT",
        "_NET_WM_STRUT_PARTIAL",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DESKTOP",
        "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_TOOLBAR",
        "_NET_WM_WINDOW_TYPE_MENU",
        "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU",
        "_NET_WM_WINDOW_TYPE_TOOLTIP",
        "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_WINDOW_TYPE_DND",
        "_NET_WM_WINDOW_TYPE_NORMAL",
    };
    EXPECT_EQ(supported, expected);
}

TEST_F(desktop_hints, identity_goes_at_quit) {
    ASSERT_NE(check_window(), None);
    expect_manager_exit();
    remote("quit", false, 2s);
    ASSERT_TRUE(wm().wait_exit(10s));
    // The properties must be gone, not merely empty: nullopt stands for a missing property, while
    // longs{} would be one that exists without values.
    EXPECT_TRUE(root_is("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, std::nullopt));
    EXPECT_TRUE(root_is("_NET_SUPPORTED", XA_ATOM, std::nullopt));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, std::nullopt));
}

// The temporary manager finds no identity of ours; once it is gone it is back.
TEST_F(desktop_hints, identity_is_handed_over_to_tmpwm_and_taken_back) {
    // The shell's own lookup exits with a nonzero status when the program is missing, and the test
    // is then skipped and not failed.
    if (run_program({"sh", "-c", "command -v xprop"}).exit_code() != 0)
        GTEST_SKIP() << "xprop (x11-utils) is not installed";
    add("one");
    const auto seen = wm().scratch() / "seen";
    // The shell redirection below creates the file but not its directory.
    std::filesystem::create_directories(wm().scratch());
    ASSERT_EQ(
        remote("tmpwm xprop -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST > " + seen.string(),
               false, 10s),
        no_text());
    const std::string text = read_file(seen);
    // xprop ran while the temporary manager was in charge, so its report shows the root as another
    // manager would find it.
    EXPECT_NE(text.find("_NET_SUPPORTING_WM_CHECK:  not found"), std::string::npos) << text;
    EXPECT_NE(text.find("_NET_CLIENT_LIST:  not found"), std::string::npos) << text;
    // Read once, without a wait: the identity has to be back by the time the reply to tmpwm has
    // arrived.
    EXPECT_NE(check_window(), None);
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({windows_[0]->id()})));
}

// ---------------------------------------------------------------------------
// Client lists and the active window

TEST_F(desktop_hints, client_lists_and_active_window_follow_every_change) {
    // Before any window is mapped the list exists and is empty, and the active window exists and
    // holds None; neither property is absent.
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, longs{}));
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({None})));
    // The ids are kept by value because two of the windows are unmapped or destroyed further down,
    // and the lists are still compared with them.
    const Window a = add("a").id();
    const Window b = add("b").id();
    const Window c = add("c").id();
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({a, b, c})));
    // The stacking list runs from bottom to top. Each new window was shown above the last, so here
    // it equals the mapping order.
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST_STACKING", XA_WINDOW, ids({a, b, c})));
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({c})));

    // Selecting raises: the mapping order stays.
    ASSERT_EQ(command("select 0"), no_text());
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({a, b, c})));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST_STACKING", XA_WINDOW, ids({b, c, a})));
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({a})));

    // An empty frame: no managed window has the focus.
    ASSERT_EQ(command("select -"), no_text());
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({None})));
    ASSERT_EQ(command("select 1"), no_text());
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({b})));

    // Withdrawn by its client (shown: a plain unmap), and destroyed (hidden).
    windows_[1]->unmap();
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({a, c})));
    // A withdrawn window loses its desktop hint, so that a later mapping does not start from an
    // old value.
    EXPECT_TRUE(wait_longs(dpy(), b, "_NET_WM_DESKTOP", XA_CARDINAL, std::nullopt));
    windows_[0]->destroy();
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({c})));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST_STACKING", XA_WINDOW, ids({c})));

    // Mapped again, it comes last.
    windows_[1]->map();
    EXPECT_TRUE(wait_focused(dpy(), b));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({c, b})));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST_STACKING", XA_WINDOW, ids({c, b})));
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({b})));
}

// Each hint is written only when its value changes: a map or a focus
// change writes each hint it changed once, and nothing else.
TEST_F(desktop_hints, a_map_or_a_focus_change_writes_only_what_it_changed) {
    add("a");
    add("b");
    barrier();
    // Counts the hint writes one change causes: it selects property events on the root, empties
    // the queue, makes the change, waits for the manager, and tallies what came in. Only the root
    // is selected here, so the client counts rely on the test windows having asked for property
    // events themselves.
    auto writes = [&](const std::function<void()>& change) {
        XSelectInput(dpy(), root(), PropertyChangeMask);
        XSync(dpy(), False);
        // Events from the setup would otherwise be counted as part of the change.
        while (XPending(dpy()) > 0) {
            XEvent drop;
            XNextEvent(dpy(), &drop);
        }
        change();
        // Without this the queue could be read before the manager has written everything, and a
        // late write would be missed.
        barrier();
        std::map<std::string, int> written;
        while (XPending(dpy()) > 0) {
            XEvent e;
            XNextEvent(dpy(), &e);
            if (e.type != PropertyNotify)
                continue;
            char* name = XGetAtomName(dpy(), e.xproperty.atom);
            const std::string text = name ? name : "?";
            if (name)
                XFree(name);
            // WM_STATE and the remote channel's properties are no desktop hints.
            if (text.rfind("_NET_", 0) == 0)
                ++written[(e.xproperty.window == root() ? "root " : "client ") + text];
        }
        // Property events are turned off again so that they do not pile up between measurements.
        XSelectInput(dpy(), root(), NoEventMask);
        return written;
    };
    using counts = std::map<std::string, int>;
    // _NET_WM_STATE twice: once on each of the two windows, the one hidden
    // (HIDDEN) and the one shown (no state).
    EXPECT_EQ(writes([&] { ASSERT_EQ(command("other"), no_text()); }),
              (counts{{"root _NET_ACTIVE_WINDOW", 1},
                      {"root _NET_CLIENT_LIST_STACKING", 1},
                      {"client _NET_WM_STATE", 2}}));
    // The new window names itself in WM_NAME only: its title is published
    // as its visible name too.
    EXPECT_EQ(writes([&] { add("c"); }), (counts{{"root _NET_ACTIVE_WINDOW", 1},
                                                 {"root _NET_CLIENT_LIST", 1},
                                                 {"root _NET_CLIENT_LIST_STACKING", 1},
                                                 {"client _NET_WM_DESKTOP", 1},
                                                 {"client _NET_WM_ALLOWED_ACTIONS", 1},
                                                 {"client _NET_FRAME_EXTENTS", 1},
                                                 {"client _NET_WM_STATE", 2},
                                                 {"client _NET_WM_VISIBLE_NAME", 1}}));
    // The control case: a command goes through the remote channel but changes no hint, so the
    // tally has to be empty.
    EXPECT_EQ(writes([&] { ASSERT_EQ(command("echo nothing"), no_text()); }), counts{});
}

// ---------------------------------------------------------------------------
// Groups as desktops

TEST_F(desktop_hints, groups_are_the_desktops_in_the_order_groups_lists_them) {
    auto names = [&] { return read_utf8(dpy(), root(), "_NET_DESKTOP_NAMES"); };
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, longs{1}));
    // The length is given because the names are null-terminated inside one string and a plain
    // literal would stop at the first null: 7 letters and a null make 8. With "two" it is 8 + 4 =
    // 12, with "three" 8 + 6 = 14.
    EXPECT_EQ(names(), std::string("default\0", 8));
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{0}));
    EXPECT_TRUE(root_is("_NET_DESKTOP_VIEWPORT", XA_CARDINAL, longs{0, 0}));
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", XA_CARDINAL, longs{800, 600}));
    EXPECT_TRUE(root_is("_NET_WORKAREA", XA_CARDINAL, longs{0, 0, 800, 600}));
    const Window w = add("w").id();
    // Published after the map is handled, which may be just after the focus moved.
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{0}));

    // The usable area: the screen less padding (left, top, right, bottom).
    ASSERT_EQ(command("set padding 10 20 30 40"), no_text());
    // Left 10 and right 30 leave 800 - 40 = 760 in width; top 20 and bottom 40 leave 600 - 60 =
    // 540 in height.
    EXPECT_TRUE(root_is("_NET_WORKAREA", XA_CARDINAL, longs{10, 20, 760, 540}));

    ASSERT_EQ(command("gnew two"), no_text());
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, longs{2}));
    EXPECT_EQ(names(), std::string("default\0two\0", 12));
    // gnew also selects the group it makes, unlike gnewbg below.
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{1}));
    // The viewport has one pair for each desktop and the work area four values for each, so both
    // lists grow with the number of groups.
    EXPECT_TRUE(root_is("_NET_DESKTOP_VIEWPORT", XA_CARDINAL, longs{0, 0, 0, 0}));
    EXPECT_TRUE(root_is("_NET_WORKAREA", XA_CARDINAL, longs{10, 20, 760, 540, 10, 20, 760, 540}));

    // The frame still shows w, which gmove moves to this group.
    ASSERT_EQ(command("gmove two"), no_text());
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{1}));
    ASSERT_EQ(command("gselect default"), no_text());
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{0}));

    // A group before w's goes: w's index moves up.
    ASSERT_EQ(command("gnewbg three"), no_text());
    ASSERT_EQ(command("gselect three"), no_text());
    ASSERT_EQ(command("gmove three"), no_text());
    // The groups are now default, two and three, so w in three has index 2. Deleting two closes
    // the gap, and both w and the current desktop drop to 1.
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{2}));
    ASSERT_EQ(command("gdelete two"), no_text());
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, longs{2}));
    EXPECT_EQ(names(), std::string("default\0three\0", 14));
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{1}));
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{1}));

    // Merged into default, and three deleted.
    ASSERT_EQ(command("gselect default"), no_text());
    ASSERT_EQ(command("gmerge three"), no_text());
    // gmerge brings the windows of the named group into the current one, which is default with
    // index 0. The group three is left empty and can then be deleted.
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{0}));
    ASSERT_EQ(command("gdelete three"), no_text());
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, longs{1}));
}

// Two heads side by side on one X screen: one rectangle cannot describe the
// usable area of each, so the work area is the whole X screen.
class desktop_hints_on_heads : public desktop_hints {
  protected:
    server_options server_setup() const override {
        server_options o;
        // Xinerama joins the two screens into one root window of 640 + 640 = 1280 by 480.
        o.screens = {{640, 480, 24}, {640, 480, 24}};
        o.xinerama = true;
        return o;
    }
};

TEST_F(desktop_hints_on_heads, one_rectangle_is_the_whole_x_screen) {
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", XA_CARDINAL, longs{1280, 480}));
    EXPECT_TRUE(root_is("_NET_WORKAREA", XA_CARDINAL, longs{0, 0, 1280, 480}));
    ASSERT_EQ(command("set padding 10 10 10 10"), no_text());
    ASSERT_EQ(command("gnewbg two"), no_text());
    // The padding that shrinks the area on a single head has no effect here. Eight values can only
    // appear once gnewbg has been handled, and it was sent after the padding, so an area shrunk by
    // the padding would show.
    EXPECT_TRUE(root_is("_NET_WORKAREA", XA_CARDINAL, longs{0, 0, 1280, 480, 0, 0, 1280, 480}));
}

// Two X screens: each root has its own identity and lists its own windows.
class desktop_hints_on_screens : public desktop_hints {
  protected:
    server_options server_setup() const override {
        server_options o;
        // Without Xinerama these stay two X screens, each with a root window of its own.
        o.screens = {{640, 480, 24}, {320, 240, 24}};
        return o;
    }
};

TEST_F(desktop_hints_on_screens, each_root_has_its_identity_and_its_own_windows) {
    const Window root1 = RootWindow(dpy(), 1);
    const Window check0 = check_window();
    std::optional<longs> check1 = read_longs(dpy(), root1, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    ASSERT_NE(check0, None);
    ASSERT_TRUE(check1 && check1->size() == 1);
    // One check window shared by both roots would not do: each screen announces its own.
    EXPECT_NE(static_cast<Window>(check1->front()), check0);
    EXPECT_TRUE(wait_longs(dpy(), root1, "_NET_DESKTOP_GEOMETRY", XA_CARDINAL, longs{320, 240}));

    const Window here = add("here").id();
    window_options o;
    o.name = "there";
    o.parent = root1;
    // Built by hand because make() has no way to choose another parent; it is stored in windows_
    // all the same, so that TearDown() removes it.
    windows_.push_back(std::make_unique<test_window>(dpy(), o));
    windows_.back()->map();
    const Window there = windows_.back()->id();
    ASSERT_TRUE(wait_focused(dpy(), there));
    EXPECT_TRUE(root_is("_NET_CLIENT_LIST", XA_WINDOW, ids({here})));
    EXPECT_TRUE(wait_longs(dpy(), root1, "_NET_CLIENT_LIST", XA_WINDOW, ids({there})));
    // The focus is on the second screen now.
    EXPECT_TRUE(wait_longs(dpy(), root1, "_NET_ACTIVE_WINDOW", XA_WINDOW, ids({there})));
    // One window has the focus across both screens, so the root that lost it must go back to None
    // and not keep naming its own window.
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({None})));
}

// ---------------------------------------------------------------------------
// Requests, each with data that must change nothing

TEST_F(desktop_hints, current_desktop_request_selects_that_group_and_nothing_else) {
    ASSERT_EQ(command("gnewbg two"), no_text());
    // With two groups only 0 and 1 are valid. The values 2, -1 and the largest 32-bit one fail on
    // range, while the index 1 in formats 8 and 16 is good and fails on the format alone.
    for (auto [data, format] : {std::pair{std::array<long, 5>{2}, 32},
                                {{-1}, 32},
                                {{1}, 8},
                                {{1}, 16},
                                {{0x7fffffff}, 32}}) {
        request(None, "_NET_CURRENT_DESKTOP", data, format);
        barrier();
        EXPECT_EQ(command("groups"), ok("0*default\n1-two")) << data[0] << " format " << format;
    }
    // The same index in the right format is obeyed, which shows that the requests above were
    // refused and not simply lost on the way.
    request(None, "_NET_CURRENT_DESKTOP", {1});
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", XA_CARDINAL, longs{1}));
    EXPECT_EQ(command("groups"), ok("0-default\n1*two"));
}

TEST_F(desktop_hints, window_desktop_request_moves_the_window_as_gmove_does) {
    const Window w = add("w").id();
    ASSERT_EQ(command("gnewbg two"), no_text());
    const Window bogus = static_cast<Window>(0x7ffffff);
    // The first two cases have an index outside the two groups, the third a wrong format, and the
    // last two a target that is not a managed window: an id of no window, and the root.
    for (auto [target, index, format] :
         {std::tuple{w, 2L, 32}, {w, -1L, 32}, {w, 1L, 8}, {bogus, 1L, 32}, {root(), 1L, 32}}) {
        request(target, "_NET_WM_DESKTOP", {index, 2}, format);
        barrier();
        EXPECT_EQ(window_list("%n%t"), "0w") << index << " format " << format;
    }
    request(w, "_NET_WM_DESKTOP", {1, 2});
    EXPECT_TRUE(wait_longs(dpy(), w, "_NET_WM_DESKTOP", XA_CARDINAL, longs{1}));
    // The list covers the current group, so w vanishing from it shows both that w has moved and
    // that the request did not select the other group.
    EXPECT_EQ(window_list("%n%t"), "No managed windows");
    ASSERT_EQ(command("gselect two"), no_text());
    EXPECT_EQ(window_list("%n%t"), "0w");
}

TEST_F(desktop_hints, active_window_request_from_a_pager_shows_the_window_in_its_group) {
    const Window a = add("a").id();
    const Window b = add("b").id();
    // This makes the group of a and b no longer current, so that the good request below has to
    // change the group as well as the focus.
    ASSERT_EQ(command("gnew two"), no_text());
    const Window bogus = static_cast<Window>(0x7ffffff);
    // An unknown window, the manager's own key window, and a managed window asked for in the wrong
    // format: none of them may move the focus away from b.
    for (auto [target, format] : {std::pair{bogus, 32}, {keys::key_window(dpy()), 32}, {a, 8}}) {
        request(target, "_NET_ACTIVE_WINDOW", {2, 0, 0}, format);
        barrier();
        EXPECT_EQ(input_focus(dpy()), b) << "format " << format;
    }
    request(a, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    EXPECT_TRUE(wait_focused(dpy(), a));
    EXPECT_TRUE(wait_viewable(dpy(), a));
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({a})));
    // Its group became the current one.
    EXPECT_EQ(command("groups"), ok("0*default\n1-two"));
}

struct application_case {
    // Sent as the first value of the request: 1 is an application, 2 a pager, and 0 a client that
    // does not say, which is treated here like an application.
    long source;
    // The values used, 15 and 13, differ just in the bit worth 2, so the two outcomes show that
    // this bit decides.
    int rudeness;
    bool obeyed;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second copy of the
// test base class beside the one from desktop_hints.
class application_activation : public desktop_hints,
                               public ::testing::WithParamInterface<application_case> {};

// An application asking for itself gets what a raise request would get.
TEST_P(application_activation, follows_the_rudeness_as_a_raise_request) {
    const application_case& c = GetParam();
    const Window a = add("a").id();
    const Window b = add("b").id();
    // Set after both windows are mapped, since add() needs them to get the focus as they appear.
    ASSERT_EQ(command("rudeness " + std::to_string(c.rudeness)), no_text());
    request(a, "_NET_ACTIVE_WINDOW", {c.source, 0, 0});
    barrier();
    if (c.obeyed) {
        EXPECT_TRUE(wait_focused(dpy(), a));
        EXPECT_EQ(window_list("%n%u%t"), "0a\n1b");
    } else {
        // A refused request is not dropped: the user is told in the bar and the window is marked
        // urgent, which the ! in the list shows.
        EXPECT_TRUE(bar_helpers::bar_shows(dpy(), root(), "Raise request from window 0 (a)"));
        EXPECT_EQ(input_focus(dpy()), b);
        EXPECT_EQ(window_list("%n%u%t"), "0!a\n1b");
    }
}

INSTANTIATE_TEST_SUITE_P(sources, application_activation,
                         ::testing::Values(application_case{1, 15, true},
                                           application_case{0, 15, true},
                                           application_case{1, 13, false},
                                           application_case{0, 13, false},
                                           // A pager is always obeyed.
                                           application_case{2, 13, true}));

TEST_F(desktop_hints, close_request_asks_the_client_to_delete_the_window) {
    test_window& w = add("w");
    Atom protocols[] = {intern(dpy(), "WM_DELETE_WINDOW")};
    // The window has to announce that it understands the delete message before a manager may send
    // it.
    XSetWMProtocols(dpy(), w.id(), protocols, 1);
    // The first request names the manager's key window, which is no client, and the second has the
    // wrong format; the third is the good one.
    request(keys::key_window(dpy()), "_NET_CLOSE_WINDOW", {0, 2});
    request(w.id(), "_NET_CLOSE_WINDOW", {0, 2}, 8);
    request(w.id(), "_NET_CLOSE_WINDOW", {0, 2});
    XEvent e{};
    ASSERT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& ev) { return ev.type == ClientMessage && ev.xclient.window == w.id(); },
        &e, 5s));
    EXPECT_EQ(e.xclient.message_type, intern(dpy(), "WM_PROTOCOLS"));
    EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), intern(dpy(), "WM_DELETE_WINDOW"));
    // Only the good request was answered: the manager has handled all three
    // once it answers a command sent after them, and a second message would
    // be queued here by then.
    barrier();
    // A timeout of zero looks just at what is already queued.
    EXPECT_FALSE(wait_for_event(
        dpy(), [&](const XEvent& ev) { return ev.type == ClientMessage; }, &e, 0ms));
}

TEST_F(desktop_hints, frame_extents_follow_the_border_from_before_mapping_on) {
    test_window& early = make("early");
    // Clients ask this before they map, to learn the size of the border in advance, so the answer
    // has to come for a window the manager does not yet manage.
    request(early.id(), "_NET_REQUEST_FRAME_EXTENTS", {});
    EXPECT_TRUE(
        wait_longs(dpy(), early.id(), "_NET_FRAME_EXTENTS", XA_CARDINAL, longs{1, 1, 1, 1}));
    early.map();
    ASSERT_TRUE(wait_focused(dpy(), early.id()));
    EXPECT_TRUE(wait_longs(dpy(), early.id(), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM,
                           longs{atom("_NET_WM_ACTION_CLOSE"), atom("_NET_WM_ACTION_FULLSCREEN")}));
    const Window other = add("other").id();
    ASSERT_EQ(command("set border 4"), no_text());
    // The window early is hidden behind other by now, so this also checks that a border change
    // reaches windows that are not on show.
    for (Window w : {early.id(), other})
        EXPECT_TRUE(wait_longs(dpy(), w, "_NET_FRAME_EXTENTS", XA_CARDINAL, longs{4, 4, 4, 4}));
    // A window that is no top-level client of ours gets nothing.
    request(static_cast<Window>(0x7ffffff), "_NET_REQUEST_FRAME_EXTENTS", {});
    barrier();
}

TEST_F(desktop_hints, demands_attention_requests_add_remove_and_toggle_urgency) {
    const Window a = add("a").id();
    add("b");
    const long attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
    struct step {
        long action;
        // One message can name two states, with 0 for an unused place; the hint has to be found in
        // either.
        long first, second;
        int format;
        const char* list;
    };
    // The steps build on each other, as a is never reset. Add twice leaves it urgent, remove
    // clears it through the second place, toggle sets it again, the next three change nothing, and
    // the last toggle clears it. The window stays hidden behind b throughout, as a focused one
    // would lose its urgency at once.
    const step steps[] = {
        {1, attention, 0, 32, "0!a\n1b"},
        {1, attention, 0, 32, "0!a\n1b"},
        {0, 0, attention, 32, "0a\n1b"},
        {2, attention, 0, 32, "0!a\n1b"},
        {3, attention, 0, 32, "0!a\n1b"}, // no such action
        {0, attention, 0, 8, "0!a\n1b"},  // wrong format
        {0, atom("_NET_WM_STATE_FULLSCREEN"), 0, 32, "0!a\n1b"},
        {2, attention, 0, 32, "0a\n1b"},
    };
    for (const step& s : steps) {
        request(a, "_NET_WM_STATE", {s.action, s.first, s.second, 1}, s.format);
        barrier();
        EXPECT_EQ(window_list("%n%u%t"), s.list) << "action " << s.action;
    }
}

// ---------------------------------------------------------------------------
// The focus model: the input hint against WM_TAKE_FOCUS

enum class hints_kind { none, input_true, input_false, wrong_format, flags_only, two_items };

struct focus_case {
    hints_kind hints;
    bool take_focus;
    bool manager_sets_focus; // else the focus goes to the manager's key window or stays
    // Used as the end of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
};

class focus_model : public desktop_hints, public ::testing::WithParamInterface<focus_case> {};

TEST_P(focus_model, decides_who_sets_the_focus) {
    const focus_case& c = GetParam();
    const Window other = add("other").id();
    // Not add(): the hints must be in place before the window maps, and some cases never get the
    // focus add() waits for.
    test_window& t = make("target");
    switch (c.hints) {
    case hints_kind::none:
        break;
    case hints_kind::input_true:
        set_wm_hints(dpy(), t.id(), InputHint, 1);
        break;
    case hints_kind::input_false:
        set_wm_hints(dpy(), t.id(), InputHint, 0);
        break;
    case hints_kind::wrong_format: {
        // Input false, but as bytes: no hints at all.
        const char bytes[36] = {1};
        // Complete hints are nine 32-bit fields, also 36 bytes, so the size looks right and the
        // format alone gives the property away.
        XChangeProperty(dpy(), t.id(), XA_WM_HINTS, XA_WM_HINTS, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes), 36);
        break;
    }
    case hints_kind::flags_only: {
        // The flags word alone, InputHint without its field: no hints.
        long flags = InputHint;
        // Taking the missing field for zero would read as "no input" and keep the focus away; the
        // table expects the same result as without hints.
        XChangeProperty(dpy(), t.id(), XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&flags), 1);
        break;
    }
    case hints_kind::two_items: {
        // Input false, but too short to be hints at all.
        long items[2] = {InputHint, 0};
        // The input field is present this time, so the length of the property is the one thing
        // that can rule it out.
        XChangeProperty(dpy(), t.id(), XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(items), 2);
        break;
    }
    }
    if (c.take_focus) {
        Atom protocols[] = {intern(dpy(), "WM_TAKE_FOCUS")};
        XSetWMProtocols(dpy(), t.id(), protocols, 1);
    }
    t.map();
    // Waits for the window to be visible, not focused, because a window that refuses input is
    // shown without ever getting the focus.
    ASSERT_TRUE(wait_viewable(dpy(), t.id()));
    // Moves the focus back to other, so that the later `select 1` is a real change of focus.
    ASSERT_EQ(command("select 0"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), other));
    XSync(dpy(), False);
    // Drops the WM_TAKE_FOCUS the target was sent while mapping, which would otherwise be taken
    // for the answer to `select 1`.
    while (XPending(dpy()) > 0) {
        XEvent drop;
        XNextEvent(dpy(), &drop);
    }

    // The request's own PropertyNotify carries the time of the event that
    // makes the manager change the focus.
    XSelectInput(dpy(), root(), PropertyChangeMask);
    ASSERT_EQ(command("select 1"), no_text());
    XEvent e{};
    ASSERT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == root() &&
                   ev.xproperty.atom == intern(dpy(), "PW_COMMAND_REQUEST") &&
                   ev.xproperty.state == PropertyNewValue;
        },
        &e, 5s));
    // Saved now because the next wait writes into the same event.
    const Time request_time = e.xproperty.time;
    XSelectInput(dpy(), root(), NoEventMask);
    ASSERT_TRUE(wait_viewable(dpy(), t.id()));

    // Once the manager answers the next command it has done all `select 1`
    // asked of it: a WM_TAKE_FOCUS it sent is queued here by then.
    barrier();
    const bool got_message = wait_for_event(
        dpy(),
        [&](const XEvent& ev) {
            return ev.type == ClientMessage && ev.xclient.window == t.id() &&
                   ev.xclient.message_type == intern(dpy(), "WM_PROTOCOLS");
        },
        &e, c.take_focus ? 5s : 0ms);
    // Checked in both directions: a client that never announced WM_TAKE_FOCUS must not be sent it.
    EXPECT_EQ(got_message, c.take_focus);
    if (got_message) {
        EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), intern(dpy(), "WM_TAKE_FOCUS"));
        // The message has to carry the time of the event that caused it. Clients use it to set the
        // focus themselves, and CurrentTime would not let the server put late requests in order.
        EXPECT_EQ(static_cast<Time>(e.xclient.data.l[1]), request_time);
        EXPECT_NE(static_cast<Time>(e.xclient.data.l[1]), static_cast<Time>(CurrentTime));
    }
    const Window focus = input_focus(dpy());
    if (c.manager_sets_focus) {
        EXPECT_EQ(focus, t.id());
    } else {
        // With WM_TAKE_FOCUS the client is left to take the focus. The test window does not act on
        // the message, so all that can be said is that the manager did not set the focus for it.
        EXPECT_NE(focus, t.id());
    }
    if (!c.manager_sets_focus && !c.take_focus) {
        // A window that wants no keys and no message leaves the manager to hold the focus, so that
        // its key bindings still work.
        EXPECT_EQ(focus, keys::key_window(dpy()));
    }
    // Whoever holds the keys, the manager counts it as the active window.
    EXPECT_TRUE(root_is("_NET_ACTIVE_WINDOW", XA_WINDOW, ids({t.id()})));
}

// The first six rows pair each input hint, or none, with and without WM_TAKE_FOCUS. The last three
// are malformed hints and expect what no hints give.
INSTANTIATE_TEST_SUITE_P(
    table, focus_model,
    ::testing::Values(focus_case{hints_kind::none, false, true, "no_hints"},
                      focus_case{hints_kind::none, true, true, "no_hints_take_focus"},
                      focus_case{hints_kind::input_true, false, true, "input"},
                      focus_case{hints_kind::input_true, true, true, "input_take_focus"},
                      focus_case{hints_kind::input_false, false, false, "no_input"},
                      focus_case{hints_kind::input_false, true, false, "no_input_take_focus"},
                      focus_case{hints_kind::wrong_format, false, true, "wrong_format"},
                      focus_case{hints_kind::flags_only, false, true, "flags_only"},
                      focus_case{hints_kind::two_items, false, true, "two_items"}),
    [](const ::testing::TestParamInfo<focus_case>& info) { return info.param.name; });

// A window shown at once as it maps is told a real time too: the map
// request carries none, so the manager asks the server for one.
TEST_F(desktop_hints, take_focus_at_map_time_carries_the_servers_time) {
    test_window& t = make("target");
    Atom protocols[] = {intern(dpy(), "WM_TAKE_FOCUS")};
    XSetWMProtocols(dpy(), t.id(), protocols, 1);
    const Time before = keys::server_time(dpy());
    t.map();
    XEvent e{};
    ASSERT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& ev) { return ev.type == ClientMessage && ev.xclient.window == t.id(); },
        &e, 5s));
    const Time sent = static_cast<Time>(e.xclient.data.l[1]);
    // The time must lie between two readings of the server's clock, taken before the map and after
    // the message. This also rules out CurrentTime, which is 0.
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, keys::server_time(dpy()));
}

// ---------------------------------------------------------------------------
// Urgency

class urgency : public desktop_hints {
  protected:
    std::optional<std::string> startup_file() const override {
        // Each run of the hook appends one line to the file, so the number of lines is the number
        // of runs.
        return "addhook urgent exec echo x >> " + count_file_.string() + "\n";
    }
    int hook_runs() {
        // Before the first run the file does not exist; the stream then yields no characters and
        // the count is 0.
        std::ifstream f(count_file_);
        return static_cast<int>(
            std::count(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>(), '\n'));
    }
    ::testing::AssertionResult hook_ran(int times) {
        // The hook runs in a process of its own and may finish after the manager has answered, so
        // the count is polled. It must match exactly: one run too many never matches and fails
        // after the five seconds.
        if (wait_until(
                dpy(), [&] { return hook_runs() == times; }, 5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the urgent hook ran " << hook_runs() << " times";
    }
    // Declared before count_file_, whose initializer uses it; members are initialized in the order
    // of declaration.
    temp_dir dir_;
    std::filesystem::path count_file_ = dir_ / "hook";
};

TEST_F(urgency, the_urgency_hint_marks_a_hidden_window_until_it_is_focused) {
    const Window a = add("a").id();
    // A second window hides a, since urgency on the focused window would be cleared at once.
    add("b");
    EXPECT_EQ(command("urgent"), fail("No urgent window"));
    set_wm_hints(dpy(), a, XUrgencyHint);
    EXPECT_TRUE(bar_helpers::bar_shows(dpy(), root(), "Window 0 (a) wants attention"));
    EXPECT_EQ(window_list("%n%u%t"), "0!a\n1b");
    EXPECT_TRUE(hook_ran(1));

    ASSERT_EQ(command("urgent"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), a));
    EXPECT_EQ(window_list("%n%u%t"), "0a\n1b");
    // Acknowledged in the client's own hints.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return wm_hints_flags(dpy(), a) == 0L; }, 5s));
    // Focusing the window has used up its urgency, so the command finds nothing more to select.
    EXPECT_EQ(command("urgent"), fail("No urgent window"));

    // Urgent again later: the hook runs again.
    ASSERT_EQ(command("select 1"), no_text());
    set_wm_hints(dpy(), a, XUrgencyHint);
    EXPECT_TRUE(hook_ran(2));
}

TEST_F(urgency, the_most_recently_urgent_window_comes_first_and_a_client_may_take_it_back) {
    const Window a = add("a").id();
    const Window b = add("b").id();
    add("c");
    set_wm_hints(dpy(), a, XUrgencyHint);
    // Waiting for the first hook before setting the next hint makes sure that the manager sees a
    // and b become urgent in that order.
    EXPECT_TRUE(hook_ran(1));
    set_wm_hints(dpy(), b, XUrgencyHint);
    EXPECT_TRUE(hook_ran(2));
    EXPECT_EQ(window_list("%n%u%t"), "0!a\n1!b\n2c");
    // a's client clears its hint: no longer urgent.
    set_wm_hints(dpy(), a, 0);
    // Withdrawing a hint runs no hook and has no event to wait for, so the barrier is what gets
    // the manager past it.
    barrier();
    EXPECT_EQ(window_list("%n%u%t"), "0a\n1!b\n2c");
    ASSERT_EQ(command("urgent"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), b));
    EXPECT_EQ(command("urgent"), fail("No urgent window"));
}

TEST_F(urgency, the_focused_window_is_acknowledged_at_once) {
    const Window a = add("a").id();
    set_wm_hints(dpy(), a, XUrgencyHint);
    // XUrgencyHint was the one flag set, so the manager removing it leaves 0.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return wm_hints_flags(dpy(), a) == 0L; }, 5s));
    EXPECT_EQ(window_list("%n%u%t"), "0a");
    // The urgent hook is for windows that need pointing out; the one already in use does not
    // count.
    EXPECT_EQ(hook_runs(), 0);
}

TEST_F(urgency, a_window_mapped_demanding_attention_is_urgent_when_not_shown) {
    add("a");
    // With this setting the new window is not brought forward as it maps, so it stays hidden and
    // can be urgent. It is also why make() is used below and not add().
    ASSERT_EQ(command("rudeness 0"), no_text());
    test_window& late = make("late");
    long state[] = {atom("_NET_WM_STATE_DEMANDS_ATTENTION")};
    // A client may write this property itself as long as the window is not mapped; afterwards it
    // has to ask by message, as the test of the attention requests does.
    XChangeProperty(dpy(), late.id(), intern(dpy(), "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 1);
    late.map();
    EXPECT_TRUE(bar_helpers::bar_shows(dpy(), root(), "Window 1 (late) wants attention"));
    EXPECT_EQ(window_list("%n%u%t"), "0a\n1!late");
    EXPECT_TRUE(hook_ran(1));
    ASSERT_EQ(command("urgent"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), late.id()));
}

} // namespace
