// The border colours of the focused window and of the others.
#include "hints_helpers.h"

using namespace harness;
using namespace windows_helpers;
using namespace hints_helpers;

namespace {

constexpr unsigned long red = 0xff0000;
constexpr unsigned long blue = 0x0000ff;
constexpr unsigned long green = 0x00ff00;

class focus_borders : public window_test {
  protected:
    std::unique_ptr<test_window> shown(const std::string& name) {
        window_options o;
        o.name = name;
        auto w = std::make_unique<test_window>(dpy(), o);
        // The colour the client gives its own border.
        XSetWindowBorder(dpy(), w->id(), green);
        w->map();
        EXPECT_TRUE(wait_focused(dpy(), w->id()));
        return w;
    }

    // The colour of the window's top left border pixel on screen.
    unsigned long border_colour(const test_window& w) {
        XSync(dpy(), False);
        auto g = geometry_of(dpy(), w.id());
        return g ? pixel_at(dpy(), root(), g->x, g->y) : ~0UL;
    }

    ::testing::AssertionResult wait_colours(const test_window& a, unsigned long ca,
                                            const test_window& b, unsigned long cb) {
        unsigned long seen_a = 0, seen_b = 0;
        if (wait_until(
                dpy(),
                [&] {
                    seen_a = border_colour(a);
                    seen_b = border_colour(b);
                    return seen_a == ca && seen_b == cb;
                },
                5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hex << "borders are 0x" << seen_a << " and 0x"
                                             << seen_b << ", not 0x" << ca << " and 0x" << cb;
    }
};

TEST_F(focus_borders, follow_the_focus_once_set_and_are_left_alone_while_unset) {
    auto a = shown("a");
    ASSERT_EQ(command("hsplit"), no_text());
    ASSERT_EQ(command("focus"), no_text());
    auto b = shown("b");
    // Unset: the borders keep the client's own colour through focus changes.
    EXPECT_EQ(command("set focuscolor"), ok(""));
    ASSERT_EQ(command("focus"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), a->id()));
    EXPECT_TRUE(wait_colours(*a, green, *b, green));

    // Set: every managed window at once, then on every focus change.
    ASSERT_EQ(command("set focuscolor red"), no_text());
    ASSERT_EQ(command("set unfocuscolor blue"), no_text());
    EXPECT_EQ(command("set focuscolor"), ok("red"));
    EXPECT_EQ(command("set unfocuscolor"), ok("blue"));
    EXPECT_TRUE(wait_colours(*a, red, *b, blue));
    ASSERT_EQ(command("focus"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), b->id()));
    EXPECT_TRUE(wait_colours(*a, blue, *b, red));
    ASSERT_EQ(command("set focuscolor #ff00ff"), no_text());
    EXPECT_TRUE(wait_colours(*a, blue, *b, 0xff00ff));

    // An empty frame has the focus: no window shows the focus colour.
    ASSERT_EQ(command("set focuscolor red"), no_text());
    ASSERT_EQ(command("vsplit"), no_text());
    ASSERT_EQ(command("focusdown"), no_text());
    EXPECT_TRUE(wait_colours(*a, blue, *b, blue));
    // A new window there takes the focus colour.
    auto c = shown("c");
    EXPECT_TRUE(wait_colours(*c, red, *b, blue));

    EXPECT_EQ(command("set focuscolor no-such-colour"), fail("focuscolor: unknown color"));
    EXPECT_EQ(command("set focuscolor"), ok("red"));
}

} // namespace
