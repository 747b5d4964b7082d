// Fullscreen and _NET_WM_STATE: by initial state, by client message, by the
// fullscreen command, and the states written after each change.
#include "hints_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

// Maps real windows under a running manager, changes them through initial properties,
// _NET_WM_STATE messages and the fullscreen command, and checks geometry, stacking and the
// published states. The manager works asynchronously, so an expected change is polled for with a
// wait_ helper, while the tests of refused requests call barrier() and then read once. The
// constants describe one 800x600 head: a framed window is 798x598 plus a one-pixel border on each
// side, a fullscreen one 800x600 with no border.
const geometry maximised{0, 0, 798, 598, 1};
const geometry whole_screen{0, 0, 800, 600, 0};
// An empty list means that the property exists and holds no atoms. The withdrawal test uses
// std::nullopt for the other case, where the property is absent.
const std::vector<std::string> none{};
const std::vector<std::string> fullscreen{"FULLSCREEN"};
const std::vector<std::string> hidden{"HIDDEN"};

// EWMH fixes these values for the action field of the message, so they cannot be renumbered. The
// malformed-request test uses their neighbours, 3 and -1, as actions that do not exist.
enum : long { remove_state = 0, add_state = 1, toggle_state = 2 };
const std::string fs_atom = "_NET_WM_STATE_FULLSCREEN";

class fullscreen_test : public window_test {};

TEST_F(fullscreen_test, the_initial_state_covers_the_screen_over_padding_and_docks) {
    ASSERT_EQ(command("set padding 0 30 0 0"), no_text());
    window_options d;
    d.name = "dock";
    d.height = 24;
    test_window dock(dpy(), d);
    set_window_type(dpy(), dock.id(), {"DOCK"});
    set_strut(dpy(), dock.id(), {0, 0, 24, 0});
    dock.map();
    auto other = shown("other");

    window_options o;
    o.name = "fs";
    test_window w(dpy(), o);
    // Written before the map, because that is how a client asks for an initial state. Once the
    // window is managed, the same wish has to be a client message to the root.
    set_raw_property(dpy(), w.id(), XInternAtom(dpy(), "_NET_WM_STATE", False), XA_ATOM, 32,
                     atoms_named(dpy(), {fs_atom}));
    w.map();
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), whole_screen));
    EXPECT_TRUE(wait_focused(dpy(), w.id()));
    EXPECT_TRUE(wait_net_wm_state(dpy(), w.id(), fullscreen));
    EXPECT_TRUE(wait_net_wm_state(dpy(), other->id(), hidden));
    EXPECT_TRUE(stacked_above(dpy(), root(), w.id(), dock.id()));

    // The message bar still shows above it.
    ASSERT_EQ(command("echo hello"), no_text());
    // The test does not know the bar's id, so it finds it by elimination: a viewable child of the
    // root that is none of the three windows made above. If several qualify, the last one listed
    // is kept.
    Window bar = None;
    for (Window c : stacking_order(dpy(), root()))
        if (c != w.id() && c != dock.id() && c != other->id() && is_viewable(dpy(), c))
            bar = c;
    ASSERT_NE(bar, None);
    EXPECT_TRUE(stacked_above(dpy(), root(), bar, w.id()));

    // Leaving puts it back into its frame, with its border, below the dock.
    ASSERT_EQ(command("fullscreen"), no_text());
    // The top padding of 30 gives y 30 and a height of 600 - 30 - 2 border pixels = 568. The
    // dock's 24 pixels lie within that padding and are not added to it, which would give y 54.
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {0, 30, 798, 568, 1}));
    EXPECT_TRUE(wait_net_wm_state(dpy(), w.id(), none));
    EXPECT_TRUE(stacked_above(dpy(), root(), dock.id(), w.id()));
}

// One request and what must hold after it. The steps share one window, so each starts from the
// state the previous one left, and reordering them changes what the toggles are expected to do.
struct request_case {
    long action;
    bool second_slot; // the state named in the second place of the message
    geometry then;
    std::vector<std::string> state;
};

TEST_F(fullscreen_test, each_request_action_changes_the_state) {
    auto w = shown("w");
    EXPECT_TRUE(wait_net_wm_state(dpy(), w->id(), none)) << "set even when empty";
    const std::vector<request_case> steps = {
        {add_state, false, whole_screen, fullscreen},
        {add_state, false, whole_screen, fullscreen}, // already
        {remove_state, false, maximised, none},
        {remove_state, false, maximised, none}, // already
        {toggle_state, false, whole_screen, fullscreen},
        {toggle_state, true, maximised, none},
        {add_state, true, whole_screen, fullscreen},
        {remove_state, true, maximised, none},
    };
    int step = 0;
    for (const request_case& c : steps) {
        // A message can name two states. With a different state in the first place, the step
        // passes only if the manager also reads the second.
        if (c.second_slot)
            send_net_wm_state(dpy(), root(), w->id(), c.action, "_NET_WM_STATE_ABOVE", fs_atom);
        else
            send_net_wm_state(dpy(), root(), w->id(), c.action, fs_atom);
        // In the repeated steps the expected state holds before the message is sent, so the waits
        // alone could succeed before the manager had looked at it.
        barrier();
        EXPECT_TRUE(wait_geometry(dpy(), w->id(), c.then)) << "step " << step;
        EXPECT_TRUE(wait_net_wm_state(dpy(), w->id(), c.state)) << "step " << step;
        ++step;
    }
    // The command toggles the same state that the messages set: the last step left the window
    // framed, so the first call enters fullscreen and the second leaves it.
    ASSERT_EQ(command("fullscreen"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), w->id(), whole_screen));
    ASSERT_EQ(command("fullscreen"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), w->id(), maximised));
}

TEST_F(fullscreen_test, malformed_requests_change_nothing) {
    auto w = shown("w");
    window_options o;
    o.name = "unmanaged";
    // Override-redirect windows are mapped without being managed, so the request that names this
    // one has nothing to act on.
    o.override_redirect = true;
    test_window loose(dpy(), o);
    loose.map();
    send_net_wm_state(dpy(), root(), w->id(), 3, fs_atom);                // no such action
    send_net_wm_state(dpy(), root(), w->id(), -1, fs_atom);               // no such action
    send_net_wm_state(dpy(), root(), w->id(), add_state, fs_atom, "", 8); // wrong format
    send_net_wm_state(dpy(), root(), w->id(), add_state, "_NET_WM_STATE_ABOVE");
    send_net_wm_state(dpy(), root(), w->id(), add_state, "");
    send_net_wm_state(dpy(), root(), loose.id(), add_state, fs_atom); // no managed window
    send_net_wm_state(dpy(), root(), root(), toggle_state, fs_atom);
    send_net_wm_state(dpy(), root(), 0x7fffff, toggle_state, fs_atom); // no window at all
    barrier();
    EXPECT_EQ(geometry_of(dpy(), w->id()), maximised);
    EXPECT_EQ(net_wm_state(dpy(), w->id()), none);
    EXPECT_EQ(geometry_of(dpy(), loose.id()), (geometry{0, 0, 200, 100, 0}));
    // Requests that name the root or a nonexistent id could stop the manager without altering
    // either window, so its survival is checked separately.
    EXPECT_TRUE(wm().responsive());
}

TEST_F(fullscreen_test, a_window_that_stops_being_shown_leaves_fullscreen) {
    auto a = shown("a");
    send_net_wm_state(dpy(), root(), a->id(), add_state, fs_atom);
    ASSERT_TRUE(wait_geometry(dpy(), a->id(), whole_screen));
    // A hidden window cannot become fullscreen.
    auto b = shown("b");
    EXPECT_TRUE(wait_net_wm_state(dpy(), a->id(), hidden));
    send_net_wm_state(dpy(), root(), a->id(), add_state, fs_atom);
    barrier();
    EXPECT_EQ(net_wm_state(dpy(), a->id()), hidden);
    ASSERT_EQ(command("other"), no_text());
    // The window comes back framed, so being covered by b ended fullscreen for good, and the
    // request sent while it was hidden was not kept for later.
    EXPECT_TRUE(wait_geometry(dpy(), a->id(), maximised));
    EXPECT_TRUE(wait_net_wm_state(dpy(), a->id(), none));
    EXPECT_TRUE(wait_net_wm_state(dpy(), b->id(), hidden));

    // Withdrawn, a window loses the property; mapped again, it has it again.
    send_net_wm_state(dpy(), root(), a->id(), add_state, fs_atom);
    ASSERT_TRUE(wait_net_wm_state(dpy(), a->id(), fullscreen));
    a->unmap();
    EXPECT_TRUE(wait_net_wm_state(dpy(), a->id(), std::nullopt));
    EXPECT_TRUE(wait_focused(dpy(), b->id()));
    EXPECT_TRUE(wait_geometry(dpy(), b->id(), maximised));
    // The window was fullscreen when it was withdrawn, yet it returns framed and with an empty
    // state: fullscreen does not outlive a withdrawal.
    a->map();
    EXPECT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(wait_geometry(dpy(), a->id(), maximised));
    EXPECT_TRUE(wait_net_wm_state(dpy(), a->id(), none));
}

TEST_F(fullscreen_test, the_state_shows_urgency_until_the_window_is_focused) {
    auto a = shown("a");
    auto b = shown("b");
    ASSERT_TRUE(wait_net_wm_state(dpy(), a->id(), hidden));
    send_net_wm_state(dpy(), root(), a->id(), add_state, "_NET_WM_STATE_DEMANDS_ATTENTION");
    EXPECT_TRUE(
        wait_net_wm_state(dpy(), a->id(), std::vector<std::string>{"HIDDEN", "DEMANDS_ATTENTION"}));
    // Both states in one request: each is honoured.
    send_net_wm_state(dpy(), root(), b->id(), add_state, "_NET_WM_STATE_DEMANDS_ATTENTION",
                      fs_atom);
    EXPECT_TRUE(wait_net_wm_state(dpy(), b->id(), fullscreen))
        << "the focused window is never urgent";
    ASSERT_EQ(command("other"), no_text());
    // Focusing a clears both of its states at once, and b loses FULLSCREEN as it becomes hidden.
    EXPECT_TRUE(wait_net_wm_state(dpy(), a->id(), none));
    EXPECT_TRUE(wait_net_wm_state(dpy(), b->id(), hidden));
}

TEST_F(fullscreen_test, allowed_actions_include_fullscreen) {
    auto w = shown("w");
    ASSERT_TRUE(
        wait_property(dpy(), w->id(), XInternAtom(dpy(), "_NET_WM_ALLOWED_ACTIONS", False)));
    auto bytes = read_property(dpy(), w->id(), XInternAtom(dpy(), "_NET_WM_ALLOWED_ACTIONS", False),
                               XA_ATOM);
    ASSERT_TRUE(bytes);
    std::vector<std::string> names;
    // read_property packs each atom into four bytes whatever the size of long, so two atoms arrive
    // as eight bytes and this loop runs twice.
    for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        std::uint32_t atom = 0;
        std::memcpy(&atom, bytes->data() + i, 4);
        char* name = XGetAtomName(dpy(), atom);
        names.emplace_back(name ? name : "?");
        if (name)
            XFree(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_FULLSCREEN"}));
}

// Two heads side by side: a fullscreen window covers its own head only, and
// the other head keeps working.
class fullscreen_on_heads : public fullscreen_test {
  protected:
    // SetUp asks for these options before it starts the server. With xinerama the two screens
    // become heads of one root, the second beginning at x 800, instead of two roots.
    server_options server_setup() const override {
        server_options o;
        o.screens = {{800, 600, 24}, {800, 600, 24}};
        o.xinerama = true;
        return o;
    }
};

TEST_F(fullscreen_on_heads, covers_its_head_only) {
    ASSERT_EQ(command("sselect 1"), no_text());
    auto right = shown("right");
    send_net_wm_state(dpy(), root(), right->id(), add_state, fs_atom);
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 800, 600, 0}));
    ASSERT_EQ(command("sselect 0"), no_text());
    auto left = shown("left");
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), maximised));
    ASSERT_EQ(command("hsplit"), no_text());
    // The split leaves this frame 400 of the 800 pixels, less two for the border: 398. The height
    // stays 598.
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 0, 398, 598, 1}));
    EXPECT_TRUE(wait_net_wm_state(dpy(), right->id(), fullscreen));
    EXPECT_EQ(geometry_of(dpy(), right->id()), (geometry{800, 0, 800, 600, 0}));
}

} // namespace
