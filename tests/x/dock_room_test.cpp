// The message bar, the prompt and the frame indicator keep to the room the
// docks leave, for every bar gravity.
#include "bar_helpers.h"
#include "hints_helpers.h"
#include "input_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;
using bar_helpers::bar_font;
using bar_helpers::placed_window;
using bar_helpers::wait_for_window_at;

namespace {

// Docks at the top (24 pixels) and at the bottom (30) of an 800 x 600 screen.
class bar_between_docks : public window_test {
  protected:
    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure is
    // looked for before going on with its display.
    void SetUp() override {
        window_test::SetUp();
        if (HasFatalFailure())
            return;
        font_ = std::make_unique<bar_font>(dpy());
        ASSERT_TRUE(font_->loaded()) << "the font 9x15bold is missing";
        // The strut lists left, right, top and bottom, then a start and an end for each side. Here
        // the top edge gives up 24 pixels and the bottom edge 30, each from column 0 to 799.
        top_ = dock(0, 0, 800, 24, {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0});
        bottom_ = dock(0, 570, 800, 30, {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 799});
        ASSERT_TRUE(wait_until(
            dpy(), [&] { return command("fdump").text.find(":y 24 ") != std::string::npos; }, 5s))
            << "the docks reserve nothing";
        // 600 - 24 - 30 leaves 546 rows, from 24 to 570.
        ASSERT_TRUE(wait_until(
            dpy(), [&] { return command("fdump").text.find(":height 546 ") != std::string::npos; },
            5s))
            << "the bottom dock reserves nothing";
    }
    void TearDown() override {
        font_.reset();
        top_.reset();
        bottom_.reset();
        window_test::TearDown();
    }

    // Type and strut are set before mapping, so that the manager can read both when the window
    // first appears. The caller owns the dock.
    std::unique_ptr<test_window> dock(int x, int y, unsigned w, unsigned h,
                                      const std::vector<long>& strut) {
        window_options o;
        o.name = "dock";
        o.x = x;
        o.y = y;
        o.width = w;
        o.height = h;
        auto d = std::make_unique<test_window>(dpy(), o);
        set_window_type(dpy(), d->id(), {"DOCK"});
        set_strut_partial(dpy(), d->id(), strut);
        d->map();
        return d;
    }

    std::unique_ptr<bar_font> font_;
    std::unique_ptr<test_window> top_;
    std::unique_ptr<test_window> bottom_;
};

TEST_F(bar_between_docks, the_bar_keeps_to_the_room_between_them_for_each_gravity) {
    struct gravity_case {
        const char* name;
        int column; // 0 left, 1 middle, 2 right
        int row;    // 0 top, 1 middle, 2 bottom
    };
    const gravity_case cases[] = {{"nw", 0, 0}, {"n", 1, 0}, {"ne", 2, 0},
                                  {"w", 0, 1},  {"c", 1, 1}, {"e", 2, 1},
                                  {"sw", 0, 2}, {"s", 1, 2}, {"se", 2, 2}};
    for (const gravity_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(command(std::string("set bargravity ") + c.name), no_text());
        const std::string text = std::string("bar at ") + c.name;
        placed_window want = font_->bar_for({text});
        // The bar's size is without its border, so 2 pixels are taken off for the two sides. A
        // column or row of 0, 1 or 2 then gives none, half or all of the free room. A bar 20 high
        // leaves 546 - 20 - 2 = 524, so y is 24, 286 or 548, and the last one ends at 570.
        const int free_x = 800 - want.width - 2;
        const int free_y = 546 - want.height - 2; // between 24 and 570
        want.x = c.column * free_x / 2;
        want.y = 24 + c.row * free_y / 2;
        ASSERT_EQ(command("echo " + text), no_text());
        EXPECT_NE(wait_for_window_at(dpy(), root(), want), static_cast<Window>(None));
    }
}

TEST_F(bar_between_docks, the_prompt_keeps_below_the_top_dock) {
    running_program client({paneward_binary(), "-d", server().name(), "-i", "-c", "colon"});
    placed_window want = input_helpers::input_window(dpy(), *font_, ":", "", 200);
    want.y = 24;
    EXPECT_NE(wait_for_window_at(dpy(), root(), want), static_cast<Window>(None));
    // Until the prompt holds the keyboard, an Escape might not reach it, and the client would go
    // on waiting for an answer.
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    keys::tap(dpy(), XK_Escape);
    EXPECT_FALSE(client.finish(10s).timed_out());
}

TEST_F(bar_between_docks, the_indicator_of_a_small_frame_stays_inside_the_room) {
    // A frame 40 x 10 in the top left corner below the dock.
    ASSERT_EQ(command("vsplit 10"), no_text());
    ASSERT_EQ(command("hsplit 40"), no_text());
    ASSERT_EQ(command("curframe"), no_text());
    placed_window want;
    // The label has 4 pixels of padding on each side and is wider than the 40 pixel frame, so it
    // is expected in the corner of the room, at 0, 24, and not hanging over the screen's edge or
    // the dock.
    want.width = font_->width("Current Frame") + 2 * 4;
    want.height = font_->line_height();
    want.border = 1;
    want.x = 0;
    want.y = 24;
    EXPECT_NE(wait_for_window_at(dpy(), root(), want), static_cast<Window>(None));
}

} // namespace
