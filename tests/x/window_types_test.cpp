// Window types: tiled, shown as transients, kept as docks or desktops, or left alone.
#include "hints_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

// What the manager is expected to do with a window of some type. The test checks kept, unmanaged
// and splash in one branch, where only the splash expects a different geometry.
enum class expect { tiled, transient, kept, unmanaged, splash };

struct type_case {
    std::string name;
    std::vector<std::string> types; // "_NET_WM_WINDOW_TYPE_" left out; "X_UNKNOWN" is no type
    expect how;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name.
void PrintTo(const type_case& c, std::ostream* os) {
    *os << c.name;
}

class window_types : public window_test, public ::testing::WithParamInterface<type_case> {
  protected:
    // Size and border stay at the defaults of window_options. as_created repeats the position set
    // here, so the two must change together.
    window_options typed_window() {
        window_options o;
        o.name = "typed";
        o.x = 10;
        o.y = 20;
        return o;
    }
};

// The window's own 200 x 100 at (10, 20), with the border it was created with.
const geometry as_created{10, 20, 200, 100, 0};
// The 800 x 600 frame less a border of 1 on each side: 800 - 2 = 798 and 600 - 2 = 598.
const geometry maximised{0, 0, 798, 598, 1};
// Centred by `transgravity` (c), at its own size, with the manager's border.
const geometry centred{299, 249, 200, 100, 1};
// Centred on the head, at its own size and with its own border.
const geometry centred_on_head{300, 250, 200, 100, 0};

// Maps an ordinary window first, then one with the types under test, and compares geometry, focus
// and window list. The first window takes number 0 and the focus, so it shows whether the newcomer
// took the focus or a number.
TEST_P(window_types, decide_how_a_window_is_shown) {
    test_window other(dpy(), [] {
        window_options o;
        o.name = "other";
        return o;
    }());
    other.map();
    ASSERT_TRUE(wait_focused(dpy(), other.id()));

    test_window w(dpy(), typed_window());
    // Set before mapping, so that the type is already there when the manager handles the map
    // request.
    set_window_type(dpy(), w.id(), GetParam().types);
    w.map();
    ASSERT_TRUE(wait_viewable(dpy(), w.id()));
    // The branches below also check that things did not happen. Without this round trip they could
    // pass just because the manager had not got that far.
    barrier();
    switch (GetParam().how) {
    case expect::tiled:
        EXPECT_TRUE(wait_geometry(dpy(), w.id(), maximised));
        EXPECT_TRUE(wait_focused(dpy(), w.id()));
        EXPECT_EQ(window_list("%n%t"), "0other\n1typed");
        break;
    case expect::transient:
        // The border counts when centring: (800 - 200 - 2) / 2 = 299 and (600 - 100 - 2) / 2 =
        // 249.
        EXPECT_TRUE(wait_geometry(dpy(), w.id(), centred));
        EXPECT_TRUE(wait_focused(dpy(), w.id()));
        EXPECT_EQ(window_list("%n%t"), "0other\n1typed");
        EXPECT_TRUE(is_viewable(dpy(), other.id())) << "a transient leaves the window beneath";
        EXPECT_EQ(command("info"), ok("(200,100) 1(typed) Transient"));
        break;
    case expect::kept:
    case expect::unmanaged:
    case expect::splash:
        // A splash has no border to count: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250. The
        // others stay at (10, 20), where they were created.
        EXPECT_EQ(geometry_of(dpy(), w.id()),
                  GetParam().how == expect::splash ? centred_on_head : as_created);
        EXPECT_EQ(input_focus(dpy()), other.id());
        EXPECT_EQ(window_list("%n%t"), "0other");
        EXPECT_FALSE(wm_state_of(dpy(), w.id()).has_value()) << "never managed";
        EXPECT_FALSE(net_wm_state(dpy(), w.id()).has_value());
        // Cycling never reaches it.
        EXPECT_EQ(command("next"), fail("No other window"));
        break;
    }
    // Going away leaves the manager as it was.
    w.destroy();
    barrier();
    EXPECT_EQ(window_list("%n%t"), "0other");
    EXPECT_TRUE(wait_focused(dpy(), other.id()));
}

// The last argument turns each name into part of the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    each_type, window_types,
    ::testing::Values(
        type_case{"none", {}, expect::tiled}, type_case{"normal", {"NORMAL"}, expect::tiled},
        type_case{"unknown_only", {"X_UNKNOWN"}, expect::tiled},
        type_case{"dialog", {"DIALOG"}, expect::transient},
        type_case{"utility", {"UTILITY"}, expect::transient},
        type_case{"toolbar", {"TOOLBAR"}, expect::transient},
        type_case{"splash", {"SPLASH"}, expect::splash}, type_case{"dock", {"DOCK"}, expect::kept},
        type_case{"desktop", {"DESKTOP"}, expect::kept},
        type_case{"notification", {"NOTIFICATION"}, expect::unmanaged},
        type_case{"tooltip", {"TOOLTIP"}, expect::unmanaged},
        type_case{"popup_menu", {"POPUP_MENU"}, expect::unmanaged},
        type_case{"dropdown_menu", {"DROPDOWN_MENU"}, expect::unmanaged},
        type_case{"menu", {"MENU"}, expect::unmanaged},
        type_case{"combo", {"COMBO"}, expect::unmanaged},
        type_case{"dnd", {"DND"}, expect::unmanaged},
        // The first type the manager knows decides.
        type_case{"unknown_then_dialog", {"X_UNKNOWN", "DIALOG", "NORMAL"}, expect::transient},
        type_case{"normal_then_dock", {"NORMAL", "DOCK"}, expect::tiled},
        type_case{"dock_then_normal", {"DOCK", "NORMAL"}, expect::kept}),
    [](const ::testing::TestParamInfo<type_case>& info) { return info.param.name; });

TEST_F(window_test, a_malformed_window_type_is_no_type) {
    // Format 32 cases fill items, the others bytes; set_raw_property picks one of them by the
    // format.
    struct bad {
        Atom type;
        int format;
        std::vector<long> items;
        std::string bytes;
    };
    // A real type atom, so in the first case only the property's type is wrong. Were it accepted,
    // the window would be a dock and not maximised.
    const long dock = static_cast<long>(XInternAtom(dpy(), "_NET_WM_WINDOW_TYPE_DOCK", False));
    const std::vector<bad> cases = {
        {XA_CARDINAL, 32, {dock}, {}}, // the wrong type
        {XA_ATOM, 8, {}, "abcd"},      // the wrong format
        {XA_ATOM, 16, {}, "ab"},       // the wrong format
        {XA_ATOM, 32, {}, {}},         // no atom at all
    };
    const Atom type_atom = XInternAtom(dpy(), "_NET_WM_WINDOW_TYPE", False);
    std::string expected;
    int number = 0;
    std::vector<std::unique_ptr<test_window>> windows;
    for (const bad& c : cases) {
        window_options o;
        o.name = "w" + std::to_string(number);
        auto w = std::make_unique<test_window>(dpy(), o);
        set_raw_property(dpy(), w->id(), type_atom, c.type, c.format, c.items, c.bytes);
        w->map();
        EXPECT_TRUE(wait_geometry(dpy(), w->id(), maximised)) << o.name;
        // Grows by one line a round: "0w0", then "0w0\n1w1".
        expected += (number ? "\n" : "") + std::to_string(number) + o.name;
        ++number;
        barrier();
        EXPECT_EQ(window_list("%n%t"), expected);
        // Later rounds still expect this window in the list, so its object is kept beyond the loop
        // body.
        windows.push_back(std::move(w));
    }
}

// Docks are kept above the tiled windows, desktop windows below everything.
TEST_F(window_test, docks_stay_above_and_desktops_below_the_tiled_windows) {
    window_options o;
    o.name = "dock";
    o.height = 24;
    test_window dock(dpy(), o);
    set_window_type(dpy(), dock.id(), {"DOCK"});
    o.name = "desktop";
    o.width = 800;
    o.height = 600;
    test_window desktop(dpy(), o);
    set_window_type(dpy(), desktop.id(), {"DESKTOP"});
    // New X windows start on top of their siblings, so creation order alone would leave the dock
    // lowest. Finding it above a and b means the manager restacked.
    dock.map();
    desktop.map();
    ASSERT_TRUE(wait_viewable(dpy(), desktop.id()));

    o.name = "a";
    test_window a(dpy(), o);
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    o.name = "b";
    test_window b(dpy(), o);
    b.map();
    ASSERT_TRUE(wait_focused(dpy(), b.id()));
    // Brings a back over b, so the order is checked after a switch as well as after mapping.
    ASSERT_EQ(command("other"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    barrier();
    for (Window tiled : {a.id(), b.id()}) {
        EXPECT_TRUE(stacked_above(dpy(), root(), dock.id(), tiled));
        EXPECT_TRUE(stacked_above(dpy(), root(), tiled, desktop.id()));
    }
}

} // namespace
