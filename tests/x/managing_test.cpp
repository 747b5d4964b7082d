// Managing client windows: fitting them into the frame under their size
// hints, adopting the windows found at start-up, surviving hostile
// properties, and a real xterm from start to close.
#include "hints_helpers.h"
#include "windows_helpers.h"

#include <signal.h>

using namespace harness;
using namespace windows_helpers;

namespace {

// ---------------------------------------------------------------------------
// Fitting a new window into the one frame of the screen

struct fit_case {
    // Also the suffix of the test's name through the generator at the end of the instantiation, so
    // it must be unique there and hold only letters, digits and underscores.
    std::string name;
    screen_size screen;
    window_options window;
    bool transient = false; // transient for the root
    // Position and border are those of the outer window, while width and height leave the border
    // out: a window that fills 800x600 is 798x598 with a border of 1.
    geometry want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a case would be listed as raw bytes.
void PrintTo(const fit_case& c, std::ostream* os) {
    *os << c.name;
}

// Each case brings its own screen, because the expected geometry follows from the size of the one
// frame that covers it.
class fitting : public window_test, public ::testing::WithParamInterface<fit_case> {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {GetParam().screen};
        return o;
    }
};

TEST_P(fitting, places_a_new_window_in_the_frame) {
    window_options o = GetParam().window;
    if (GetParam().transient)
        o.transient_for = root();
    // The options are complete before the window is made, so the transient hint and the size hints
    // are in place when the manager is asked to map it.
    test_window w(dpy(), o);
    w.map();
    EXPECT_TRUE(wait_viewable(dpy(), w.id()));
    // The manager acts on its own time after the map request, so geometry, state and focus are
    // each waited for and not read once.
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), GetParam().want));
    EXPECT_TRUE(wait_wm_state(dpy(), w.id(), NormalState));
    EXPECT_TRUE(wait_focused(dpy(), w.id()));
}

// Builds a window whose position, 13,17, is in no expected geometry: one that the manager mapped
// but never moved fails the check.
window_options sized(unsigned width, unsigned height, std::optional<XSizeHints> hints = {}) {
    window_options o;
    o.name = "fit";
    o.x = 13;
    o.y = 17;
    o.width = width;
    o.height = height;
    o.size_hints = hints;
    return o;
}

// Centring halves what is left after the border: for 300x200 in 800x600, x is (800 - 302) / 2 =
// 249 and y is (600 - 202) / 2 = 199. An odd rest rounds down: 470 wide in 477 leaves 5, so x is
// 2. Increments count from the size asked for: a height of 300 may grow by 298 to 598, which
// rounds down to 290 and gives 590. The transient case keeps its height of 100, as only a size too
// large for the frame is cut.
INSTANTIATE_TEST_SUITE_P(
    rules, fitting,
    ::testing::Values(
        fit_case{
            "normal_fills_the_frame", {800, 600, 24}, sized(200, 100), false, {0, 0, 798, 598, 1}},
        // The frame allows 475; the change of -25 rounds down to -30.
        fit_case{"increments_round_the_width_down",
                 {477, 600, 24},
                 sized(500, 300, increments(10, 10)),
                 false,
                 {0, 0, 470, 590, 1}},
        fit_case{"transient_increments_round_alike",
                 {477, 600, 24},
                 sized(500, 100, increments(10, 10)),
                 true,
                 {2, 249, 470, 100, 1}},
        fit_case{"zero_increments_are_no_increments",
                 {800, 600, 24},
                 sized(500, 300, increments(0, -3)),
                 false,
                 {0, 0, 798, 598, 1}},
        fit_case{"maximum_width_below_the_full_frame_stays",
                 {800, 600, 24},
                 sized(100, 100, max_size(799, 599)),
                 false,
                 {0, 0, 799, 599, 1}},
        fit_case{"small_maximum_is_centred",
                 {800, 600, 24},
                 sized(100, 100, max_size(300, 200)),
                 false,
                 {249, 199, 300, 200, 1}},
        fit_case{"transient_is_centred",
                 {800, 600, 24},
                 sized(200, 100),
                 true,
                 {299, 249, 200, 100, 1}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Windows that exist before the manager starts

class adoption : public ::testing::Test {
  protected:
    // Starts only the server and a client connection. The manager waits for start_manager(), so
    // that a test can first set up the windows it is to find.
    explicit adoption(server_options o = {})
        : server_(std::make_unique<x_server>(o)), display_(server_->open()) {}
    // A failed assertion here leaves only this helper, not the calling test, which goes on with
    // the failure recorded.
    void start_manager() {
        manager_options o;
        o.display = server_->name();
        o.rc = std::string();
        manager_ = std::make_unique<manager>(o);
        ASSERT_TRUE(manager_->wait_ready());
    }
    void TearDown() override {
        // There is no manager when a test failed an assertion before it got as far as starting
        // one.
        if (manager_) {
            EXPECT_TRUE(manager_->responsive()) << "at the end of the test";
        }
    }
    // A missing reply becomes a text that no expected list equals, so the comparison fails with a
    // readable message instead of reading an empty optional.
    std::string window_list(const std::string& format) {
        auto reply = remote_command(dpy(), DefaultRootWindow(dpy()), "windows " + format);
        return reply ? reply->text : "(no answer)";
    }
    Display* dpy() { return display_.get(); }

    // The order of these three matters: the display is opened from the server, and destruction
    // runs backwards, so the manager goes first, then the connection, then the server both were
    // using.
    std::unique_ptr<x_server> server_;
    display_ptr display_;
    std::unique_ptr<manager> manager_;
};

window_options named(const std::string& name) {
    window_options o;
    o.name = name;
    return o;
}

TEST_F(adoption, takes_viewable_and_iconic_windows_and_records_the_rest) {
    Atom wm_state = XInternAtom(dpy(), "WM_STATE", False);
    test_window shown(dpy(), named("shown"));
    shown.map();
    test_window iconic(dpy(), named("iconic"));
    // This window is never mapped, so the property is all that tells it from a withdrawn one. The
    // two items are the state and the icon window, here none.
    set_raw_property(dpy(), iconic.id(), wm_state, wm_state, 32, {IconicState, 0});
    test_window withdrawn(dpy(), named("withdrawn"));
    test_window bad_state(dpy(), named("bad_state")); // IconicState, but in bytes
    // The first byte is 3, the value of IconicState, but the format is 8 where WM_STATE has 32-bit
    // items. The explicit length keeps the three zero bytes, at which a plain literal would end.
    set_raw_property(dpy(), bad_state.id(), wm_state, wm_state, 8, {}, std::string("\3\0\0\0", 4));
    window_options popup = named("popup");
    popup.override_redirect = true;
    test_window menu(dpy(), popup);
    menu.map();
    // With no manager running, the server maps windows directly. Both must be up before the
    // manager starts, or it might meet them as new map requests and not as windows to adopt.
    ASSERT_TRUE(wait_viewable(dpy(), shown.id()));
    ASSERT_TRUE(wait_viewable(dpy(), menu.id()));

    start_manager();
    // In the order the server lists them; the last one adopted is shown.
    EXPECT_EQ(window_list("%n%t"), "0shown\n1iconic");
    // The two states have changed places: the window found iconic was adopted last and is shown,
    // which hides the one that was viewable before.
    EXPECT_TRUE(wait_wm_state(dpy(), iconic.id(), NormalState));
    EXPECT_TRUE(wait_wm_state(dpy(), shown.id(), IconicState));
    EXPECT_FALSE(is_viewable(dpy(), shown.id()));
    EXPECT_TRUE(wait_focused(dpy(), iconic.id()));
    // Being recorded is not being managed: no WM_STATE is written on the window until it asks to
    // be mapped.
    EXPECT_EQ(wm_state_of(dpy(), withdrawn.id()), std::nullopt);
    EXPECT_TRUE(is_viewable(dpy(), menu.id())) << "an override-redirect window is left alone";

    // The withdrawn ones have records and are managed when they map.
    withdrawn.map();
    // Mapped last, so once it is viewable the earlier request for the other window has been dealt
    // with too, and the list below is complete.
    bad_state.map();
    EXPECT_TRUE(wait_viewable(dpy(), bad_state.id()));
    EXPECT_EQ(window_list("%n%t"), "0shown\n1iconic\n2withdrawn\n3bad_state");
    // The whole default screen of 1024x768 less a border of 1 on each side.
    EXPECT_TRUE(wait_geometry(dpy(), bad_state.id(), {0, 0, 1022, 766, 1}));
}

// Docks, notifications and fullscreen windows already up keep their kind.
TEST_F(adoption, keeps_docks_out_of_the_frames_and_fullscreen_windows_fullscreen) {
    using namespace hints_helpers;
    window_options o = named("dock");
    o.width = 1024;
    o.height = 24;
    test_window dock(dpy(), o);
    set_window_type(dpy(), dock.id(), {"DOCK"});
    // The order is left, right, top, bottom, then a start and an end for each side. This reserves
    // 24 pixels at the top, from x 0 to x 1023.
    set_strut_partial(dpy(), dock.id(), {0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0});
    test_window note(dpy(), named("note"));
    set_window_type(dpy(), note.id(), {"NOTIFICATION"});
    test_window plain(dpy(), named("plain"));
    test_window fs(dpy(), named("fs"));
    // Written straight onto the unmapped window, as a client may do before mapping; no manager is
    // there yet to take a request for it.
    set_raw_property(dpy(), fs.id(), XInternAtom(dpy(), "_NET_WM_STATE", False), XA_ATOM, 32,
                     atoms_named(dpy(), {"_NET_WM_STATE_FULLSCREEN"}));
    // Mapped one by one in order of creation, which is also their stacking order, so the
    // fullscreen window is the last one adopted and the current one.
    for (test_window* w : {&dock, &note, &plain, &fs}) {
        w->map();
        ASSERT_TRUE(wait_viewable(dpy(), w->id()));
    }

    start_manager();
    EXPECT_EQ(window_list("%n%t"), "0plain\n1fs");
    // Fullscreen takes the whole screen without a border and covers the strip the dock has
    // reserved.
    EXPECT_TRUE(wait_geometry(dpy(), fs.id(), {0, 0, 1024, 768, 0}));
    EXPECT_TRUE(wait_net_wm_state(dpy(), fs.id(), std::vector<std::string>{"FULLSCREEN"}));
    EXPECT_TRUE(is_viewable(dpy(), dock.id()));
    EXPECT_TRUE(is_viewable(dpy(), note.id()));
    auto reply = remote_command(dpy(), DefaultRootWindow(dpy()), "other");
    // Going to the other window brings the plain one up below the dock: y is 24 and the height is
    // 768 - 24 - 2 = 742.
    EXPECT_TRUE(wait_geometry(dpy(), plain.id(), {0, 24, 1022, 742, 1}));
    // While hidden, the window lists only HIDDEN; FULLSCREEN is not listed along with it.
    EXPECT_TRUE(wait_net_wm_state(dpy(), fs.id(), std::vector<std::string>{"HIDDEN"}));
}

// Two screens joined by Xinerama into one root, 1600 pixels wide, with heads starting at x 0 and x
// 800.
class adoption_on_heads : public adoption {
  protected:
    adoption_on_heads() : adoption(two_heads()) {}
    // Static because it supplies the argument of the base constructor, when no part of the object
    // exists yet.
    static server_options two_heads() {
        server_options o;
        o.screens = {{800, 600, 24}, {800, 600, 24}};
        o.xinerama = true;
        return o;
    }
};

TEST_F(adoption_on_heads, gives_a_window_on_the_shared_edge_one_record) {
    window_options edge = named("edge");
    edge.x = 800; // the left head's right edge and the right head's left edge
    test_window on_edge(dpy(), edge);
    on_edge.map();
    window_options right = named("right");
    // Well inside the right head, so only the window at x 800 puts the shared edge to the test.
    right.x = 1000;
    right.y = 100;
    test_window on_right(dpy(), right);
    on_right.map();
    // Waiting for the second window is enough: both were mapped over one connection, whose
    // requests the server handles in order.
    ASSERT_TRUE(wait_viewable(dpy(), on_right.id()));

    start_manager();
    // A window adopted once for each head would appear here as an extra line.
    EXPECT_EQ(window_list("%n%t"), "0edge\n1right");
    // Under Xinerama a window is shown in the current frame of the current
    // head, whichever head adopted it; the last one adopted is shown.
    EXPECT_TRUE(wait_geometry(dpy(), on_right.id(), {0, 0, 798, 598, 1}));
    EXPECT_TRUE(wait_wm_state(dpy(), on_edge.id(), IconicState));
}

// ---------------------------------------------------------------------------
// Properties no well-behaved client would write

struct hostile_case {
    std::string name;
    // Called twice by the test, before the map and again while the window is shown, so it must
    // give the same result when repeated.
    std::function<void(Display*, Window)> write; // before the window is mapped
    geometry want;
    // The window is the only one, so this is also the whole list. An absent instance or class
    // reads as None, an absent title as Unnamed.
    std::string entry; // "%a|%c|%t" of the window
};

void PrintTo(const hostile_case& c, std::ostream* os) {
    *os << c.name;
}

// Each case writes one malformed property and expects the manager to treat the unreadable part as
// absent while still managing the window as usual.
class hostile_properties : public window_test,
                           public ::testing::WithParamInterface<hostile_case> {};

TEST_P(hostile_properties, are_read_safely) {
    window_options o; // no name, no class: only what the case writes
    test_window w(dpy(), o);
    GetParam().write(dpy(), w.id());
    w.map();
    EXPECT_TRUE(wait_viewable(dpy(), w.id()));
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), GetParam().want));
    EXPECT_EQ(window_list("%a|%c|%t"), GetParam().entry);

    // Written again while the window is shown: read again, still safely.
    GetParam().write(dpy(), w.id());
    // The expected values are the ones already in place, so the checks below would pass at once on
    // the old state. The barrier comes first so that they speak of the state after the second
    // write.
    barrier();
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), GetParam().want));
    EXPECT_EQ(window_list("%a|%c|%t"), GetParam().entry);
}

const geometry maximised{0, 0, 798, 598, 1};

// Writes WM_NORMAL_HINTS item by item. The items are flags, x, y, width, height, minimum width and
// height, maximum width and height, then the increments: the maximum is at indexes 7 and 8, the
// increments at 9 and 10.
void hints(Display* d, Window w, std::vector<long> items, Atom type = XA_WM_SIZE_HINTS,
           int format = 32) {
    if (format == 32) {
        set_raw_property(d, w, XA_WM_NORMAL_HINTS, type, 32, items);
    } else {
        // Formats other than 32 ignore the items and write ten bytes with all bits set, so a
        // reader that skipped the format check would see every flag raised.
        set_raw_property(d, w, XA_WM_NORMAL_HINTS, type, format, {}, std::string(10, '\xff'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    clients, hostile_properties,
    ::testing::Values(
        // Flags that promise a maximum size and increments, with no room for them.
        hostile_case{"normal_hints_shorter_than_the_flags",
                     [](Display* d, Window w) {
                         // Three items end at y, well before index 7, so neither promised value is
                         // there and the window fills the frame.
                         hints(d, w, {PMaxSize | PResizeInc, 5, 5});
                     },
                     maximised, "None|None|Unnamed"},
        // Long enough for the maximum size but not for the increments.
        hostile_case{"normal_hints_cut_before_the_increments",
                     [](Display* d, Window w) {
                         // Nine items end just after the maximum size. That part is honoured, so
                         // the window is centred at 300x200, and only the increments count as
                         // missing.
                         hints(d, w, {PMaxSize | PResizeInc, 0, 0, 0, 0, 0, 0, 300, 200});
                     },
                     {249, 199, 300, 200, 1},
                     "None|None|Unnamed"},
        hostile_case{"normal_hints_of_another_type",
                     [](Display* d, Window w) {
                         // The items themselves would be valid, so a window of 300x200 here would
                         // mean that the property's type was not looked at.
                         hints(d, w, {PMaxSize, 0, 0, 0, 0, 0, 0, 300, 200}, XA_STRING);
                     },
                     maximised, "None|None|Unnamed"},
        hostile_case{"normal_hints_in_bytes",
                     [](Display* d, Window w) { hints(d, w, {}, XA_WM_SIZE_HINTS, 8); }, maximised,
                     "None|None|Unnamed"},
        hostile_case{"normal_hints_with_zero_increments",
                     [](Display* d, Window w) {
                         // Long enough this time, with both increments present as zero; they must
                         // not be used as divisors.
                         hints(d, w, {PResizeInc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
                     },
                     maximised, "None|None|Unnamed"},
        // A text type no converter knows (UTF8_STRING and COMPOUND_TEXT are read).
        hostile_case{"name_of_another_type",
                     [](Display* d, Window w) {
                         set_raw_property(d, w, XA_WM_NAME,
                                          XInternAtom(d, "PW_NO_SUCH_ENCODING", False), 8, {},
                                          "odd name");
                     },
                     maximised, "None|None|Unnamed"},
        hostile_case{"name_in_32_bit_items",
                     [](Display* d, Window w) {
                         set_raw_property(d, w, XA_WM_NAME, XA_STRING, 32, {0x41414141, 0x42});
                     },
                     maximised, "None|None|Unnamed"},
        hostile_case{"name_with_a_zero_byte",
                     [](Display* d, Window w) {
                         // The length of 12 counts the zero byte and what follows it, so the whole
                         // text reaches the property; the title read back stops at the zero.
                         set_raw_property(d, w, XA_WM_NAME, XA_STRING, 8, {},
                                          std::string("before\0after", 12));
                     },
                     maximised, "None|None|before"},
        hostile_case{"class_without_terminators",
                     [](Display* d, Window w) {
                         // WM_CLASS is two strings, each ended by a zero byte. With no zero at
                         // all, everything is the instance and the class is absent.
                         set_raw_property(d, w, XA_WM_CLASS, XA_STRING, 8, {}, "instance");
                     },
                     maximised, "instance|None|Unnamed"},
        hostile_case{"class_without_the_last_terminator",
                     [](Display* d, Window w) {
                         // Ten bytes: four, the separating zero and five more. The class then ends
                         // with the property's data and not at a terminator.
                         set_raw_property(d, w, XA_WM_CLASS, XA_STRING, 8, {},
                                          std::string("inst\0Klass", 10));
                     },
                     maximised, "inst|Klass|Unnamed"},
        hostile_case{"class_in_16_bit_items",
                     [](Display* d, Window w) {
                         set_raw_property(d, w, XA_WM_CLASS, XA_STRING, 16, {}, "abcd");
                     },
                     maximised, "None|None|Unnamed"},
        hostile_case{"transient_hint_in_bytes",
                     [](Display* d, Window w) {
                         // Four bytes are as long as one window id, but the format is wrong. The
                         // window is maximised and not centred, so it was not taken for a
                         // transient.
                         set_raw_property(d, w, XA_WM_TRANSIENT_FOR, XA_WINDOW, 8, {}, "abcd");
                     },
                     maximised, "None|None|Unnamed"}),
    [](const auto& info) { return info.param.name; });

// A window that is gone before the manager gets to its creation or its map
// request leaves no record behind.
TEST_F(window_test, windows_that_vanish_at_once_leave_nothing_behind) {
    for (int i = 0; i < 20; ++i) {
        test_window w(dpy(), named("brief"));
        // Odd rounds also send a map request before the window goes; even rounds leave only its
        // creation and destruction to be noticed.
        if (i % 2)
            w.map();
        w.destroy();
    }
    // Its requests come after all the others, so when it has the focus the manager has already
    // been through the events of the vanished windows.
    test_window survivor(dpy(), named("survivor"));
    survivor.map();
    EXPECT_TRUE(wait_focused(dpy(), survivor.id()));
    // Number 0 shows that none of the twenty still holds a window number.
    EXPECT_EQ(window_list("%n%t"), "0survivor");
}

// ---------------------------------------------------------------------------
// A real program

// The top-level xterm windows, in stacking order.
std::vector<Window> xterm_windows(Display* dpy) {
    std::vector<Window> found;
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    // Zero means the query failed, and nothing was allocated that would need freeing.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (XGetClassHint(dpy, children[i], &hint)) {
            if (hint.res_class && std::string(hint.res_class) == "XTerm")
                found.push_back(children[i]);
            // Xlib allocates both strings for the caller, so they are freed whether or not the
            // class matched.
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Returns None when ten seconds pass without a match. Windows in the known list are skipped, which
// tells a second xterm from the first.
Window wait_new_xterm(Display* dpy, const std::vector<Window>& known) {
    Window found = None;
    wait_until(
        dpy,
        [&] {
            // Existing is not enough: the state must be normal, so the window returned is one the
            // manager has already taken in and shown.
            for (Window w : xterm_windows(dpy))
                if (std::find(known.begin(), known.end(), w) == known.end() &&
                    wm_state_of(dpy, w) == NormalState) {
                    found = w;
                    return true;
                }
            return false;
        },
        10s);
    return found;
}

// The caller holds the process and ends it with stop(); the title is what the window lists are
// later compared with.
process start_xterm(const std::string& display, const std::string& title) {
    spawn_options o;
    o.argv = {"xterm", "-title", title};
    o.env = {{"DISPLAY", display}};
    return process(o);
}

TEST_F(window_test, xterm_is_maximised_hidden_and_shown_again) {
    process first = start_xterm(server().name(), "first");
    Window one = wait_new_xterm(dpy(), {});
    ASSERT_NE(one, None) << "the first xterm never became a normal window";
    ASSERT_TRUE(wait_focused(dpy(), one));

    // Its resize increments decide the size: as large as the frame allows in
    // whole character cells from the size it asked for.
    XSizeHints h{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy(), one, &h, &supplied));
    ASSERT_TRUE(h.flags & PResizeInc);
    std::optional<geometry> g = geometry_of(dpy(), one);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->border, 1);
    EXPECT_LE(g->width, 798);
    // Together with the line above, this says that one more column would not fit. With cells 6
    // pixels wide, for example, widths from 793 to 798 pass.
    EXPECT_GT(g->width, 798 - h.width_inc);
    EXPECT_LE(g->height, 598);
    EXPECT_GT(g->height, 598 - h.height_inc);

    process second = start_xterm(server().name(), "second");
    Window two = wait_new_xterm(dpy(), {one});
    ASSERT_NE(two, None) << "the second xterm never became a normal window";
    EXPECT_TRUE(wait_focused(dpy(), two));
    EXPECT_TRUE(wait_wm_state(dpy(), one, IconicState));
    EXPECT_FALSE(is_viewable(dpy(), one));
    // The star marks the current window and the plus the one it replaced.
    EXPECT_EQ(window_list("%n%s%t"), "0+first\n1*second");

    // Ending the program takes its window away, and the manager must bring back the hidden one
    // without being asked.
    second.stop();
    EXPECT_TRUE(wait_wm_state(dpy(), one, NormalState));
    EXPECT_TRUE(wait_viewable(dpy(), one));
    EXPECT_TRUE(wait_focused(dpy(), one));
    EXPECT_EQ(window_list("%n%s%t"), "0*first");
    first.stop();
}

} // namespace
