// Reserved space: docks keep room at the edges of the head they touch, and
// the frames follow when a dock comes, changes its strut, or goes.
#include "hints_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

// Two 800 x 600 heads side by side on one X screen.
class struts_on_two_heads : public window_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {{800, 600, 24}, {800, 600, 24}};
        o.xinerama = true;
        return o;
    }

    std::unique_ptr<test_window> dock_at(int x, int y, unsigned w, unsigned h) {
        window_options o;
        o.name = "dock";
        o.x = x;
        o.y = y;
        o.width = w;
        o.height = h;
        auto dock = std::make_unique<test_window>(dpy(), o);
        set_window_type(dpy(), dock->id(), {"DOCK"});
        return dock;
    }

    // A tiled window in the current frame of head `head`.
    std::unique_ptr<test_window> window_on(int head, const std::string& name) {
        EXPECT_EQ(command("sselect " + std::to_string(head)), no_text());
        window_options o;
        o.name = name;
        auto w = std::make_unique<test_window>(dpy(), o);
        w->map();
        EXPECT_TRUE(wait_focused(dpy(), w->id()));
        return w;
    }

    // The first frame of each head as "x y width height".
    std::string frame_boxes() {
        const std::string text = command("sfdump").text;
        std::string boxes;
        std::size_t at = 0;
        while ((at = text.find(":x ", at)) != std::string::npos) {
            int x = 0, y = 0, w = 0, h = 0;
            std::sscanf(text.c_str() + at, ":x %d :y %d :width %d :height %d", &x, &y, &w, &h);
            boxes += (boxes.empty() ? "" : ", ") + std::to_string(x) + " " + std::to_string(y) +
                     " " + std::to_string(w) + " " + std::to_string(h);
            ++at;
        }
        return boxes;
    }
};

TEST_F(struts_on_two_heads, a_bar_on_one_head_shrinks_that_head_only) {
    auto left = window_on(0, "left");
    auto right = window_on(1, "right");
    // A bar along the top of the left head, as bars write it.
    auto bar = dock_at(0, 0, 800, 24);
    set_strut_partial(dpy(), bar->id(), {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0});
    bar->map();
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 24, 798, 574, 1}));
    EXPECT_EQ(frame_boxes(), "0 24 800 576, 0 0 800 600");
    EXPECT_EQ(geometry_of(dpy(), right->id()), (geometry{800, 0, 798, 598, 1}));
    EXPECT_EQ(window_list("%n%t"), "0left\n1right") << "the bar is no managed window";
    EXPECT_TRUE(stacked_above(dpy(), root(), bar->id(), left->id()));

    // A new frame layout keeps to the usable area.
    ASSERT_EQ(command("sselect 0"), no_text());
    ASSERT_EQ(command("vsplit"), no_text());
    EXPECT_EQ(command("fdump").text.find(":y 24 :width 800 :height 288") != std::string::npos, true)
        << command("fdump").text;
    ASSERT_EQ(command("only"), no_text());

    // The strut grows at run time, then the bar goes.
    set_strut_partial(dpy(), bar->id(), {0, 0, 40, 0, 0, 0, 0, 0, 0, 799, 0, 0});
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 40, 798, 558, 1}));
    EXPECT_EQ(frame_boxes(), "0 40 800 560, 0 0 800 600");
    bar->destroy();
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 0, 798, 598, 1}));
    EXPECT_EQ(frame_boxes(), "0 0 800 600, 0 0 800 600");
}

TEST_F(struts_on_two_heads, the_older_strut_reserves_on_the_head_the_dock_lies_on) {
    auto left = window_on(0, "left");
    auto right = window_on(1, "right");
    auto bar = dock_at(800, 570, 800, 30);
    set_strut(dpy(), bar->id(), {0, 0, 0, 30});
    bar->map();
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 568, 1}));
    EXPECT_EQ(frame_boxes(), "0 0 800 600, 0 0 800 570");
    EXPECT_EQ(geometry_of(dpy(), left->id()), (geometry{0, 0, 798, 598, 1}));

    // Unmapped, it gives the room back; mapped again, it takes it again.
    bar->unmap();
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 598, 1}));
    bar->map();
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 568, 1}));
    // A strut removed at run time reserves nothing.
    XDeleteProperty(dpy(), bar->id(), XInternAtom(dpy(), "_NET_WM_STRUT", False));
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 598, 1}));
}

// Where a dock lies is read again after each of its configure requests, a
// burst of them included: the last place counts.
TEST_F(struts_on_two_heads, a_dock_its_client_moves_reserves_on_the_head_it_lies_on_now) {
    auto left = window_on(0, "left");
    auto right = window_on(1, "right");
    auto bar = dock_at(800, 570, 800, 30);
    set_strut(dpy(), bar->id(), {0, 0, 0, 30});
    bar->map();
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 568, 1}));

    XMoveWindow(dpy(), bar->id(), 0, 570);
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 0, 798, 568, 1}));
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 598, 1}));
    EXPECT_EQ(frame_boxes(), "0 0 800 570, 0 0 800 600");

    for (int i = 0; i < 2000; ++i)
        XMoveWindow(dpy(), bar->id(), i % 2 == 0 ? 800 : 0, 570);
    XMoveWindow(dpy(), bar->id(), 800, 570);
    EXPECT_TRUE(wait_geometry(dpy(), right->id(), {800, 0, 798, 568, 1}));
    barrier();
    EXPECT_EQ(geometry_of(dpy(), left->id()), (geometry{0, 0, 798, 598, 1}));
    EXPECT_EQ(frame_boxes(), "0 0 800 600, 0 0 800 570");
}

TEST_F(struts_on_two_heads, padding_and_struts_take_the_larger_per_side) {
    auto left = window_on(0, "left");
    auto bar = dock_at(0, 0, 30, 600);
    // A left panel on the left head; the range covers both heads' heights.
    set_strut_partial(dpy(), bar->id(), {30, 0, 0, 0, 0, 599, 0, 0, 0, 0, 0, 0});
    bar->map();
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {30, 0, 768, 598, 1}));
    ASSERT_EQ(command("sselect 0"), no_text());
    ASSERT_EQ(command("set padding 10 20 0 0"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {30, 20, 768, 578, 1}));
    ASSERT_EQ(command("set padding 50 0 0 0"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {50, 0, 748, 598, 1}));
    bar->destroy();
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {50, 0, 748, 598, 1}));
    ASSERT_EQ(command("set padding 0 0 0 0"), no_text());
    EXPECT_TRUE(wait_geometry(dpy(), left->id(), {0, 0, 798, 598, 1}));
}

TEST_F(struts_on_two_heads, hostile_struts_leave_the_heads_usable) {
    auto left = window_on(0, "left");
    struct bad {
        Atom type;
        std::vector<long> items;
    };
    const Atom partial = XInternAtom(dpy(), "_NET_WM_STRUT_PARTIAL", False);
    const std::vector<bad> cases = {
        {XA_CARDINAL, {5, 5, 5}},                                  // too short
        {XA_ATOM, {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0}},        // the wrong type
        {XA_CARDINAL, {-50, -1, -24, -3, 0, 0, 0, 0, 0, 0, 0, 0}}, // below nothing
        {XA_CARDINAL, {0, 0, 24, 0, 0, 0, 0, 0, 799, 0, 0, 0}},    // its range runs backwards
        // Wider than the root on both sides: the axis keeps its padding.
        {XA_CARDINAL, {100000, 100000, 0, 0, 0, 599, 0, 599, 0, 0, 0, 0}},
    };
    auto bar = dock_at(0, 0, 800, 24);
    bar->map();
    ASSERT_TRUE(wait_viewable(dpy(), bar->id()));
    for (const bad& c : cases) {
        set_raw_property(dpy(), bar->id(), partial, c.type, 32, c.items);
        barrier();
        EXPECT_EQ(geometry_of(dpy(), left->id()), (geometry{0, 0, 798, 598, 1}));
    }
    // Huge but one-sided: cut to the head.
    set_raw_property(dpy(), bar->id(), partial, XA_CARDINAL, 32,
                     {0, 0, 100000, 0, 0, 0, 0, 0, 0, 799, 0, 0});
    barrier();
    EXPECT_TRUE(wm().responsive());
}

// One head: the work area the desktop hints publish is the usable area.
TEST_F(window_test, the_work_area_follows_padding_and_struts) {
    using hints_helpers::longs;
    window_options o;
    o.name = "panel";
    o.y = 570;
    o.width = 800;
    o.height = 30;
    test_window panel(dpy(), o);
    set_window_type(dpy(), panel.id(), {"DOCK"});
    set_strut_partial(dpy(), panel.id(), {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 799});
    ASSERT_EQ(command("set padding 10 0 0 0"), no_text());
    panel.map();
    EXPECT_TRUE(wait_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL, longs{10, 0, 790, 570}));
    set_strut_partial(dpy(), panel.id(), {0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 799});
    EXPECT_TRUE(wait_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL, longs{10, 0, 790, 550}));
    panel.destroy();
    EXPECT_TRUE(wait_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL, longs{10, 0, 790, 600}));
}

// A screen that changes size (RandR) keeps a top bar's room.
class struts_on_a_resized_screen : public window_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{1024, 768, 24}};
        o.resizeable = true;
        return o;
    }
};

TEST_F(struts_on_a_resized_screen, the_bar_keeps_its_room_at_each_size) {
    window_options o;
    o.name = "w";
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    o.name = "bar";
    o.width = 1024;
    o.height = 24;
    test_window bar(dpy(), o);
    set_window_type(dpy(), bar.id(), {"DOCK"});
    set_strut_partial(dpy(), bar.id(), {0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0});
    bar.map();
    EXPECT_TRUE(wait_geometry(dpy(), w.id(), {0, 24, 1022, 742, 1}));
    for (const char* size : {"800x600", "1024x768"}) {
        program_result r = run_program({"xrandr", "-s", size}, 10s, {{"DISPLAY", server().name()}});
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        const bool small = std::string(size) == "800x600";
        EXPECT_TRUE(wait_geometry(
            dpy(), w.id(), small ? geometry{0, 24, 798, 574, 1} : geometry{0, 24, 1022, 742, 1}))
            << size;
    }
}

} // namespace
