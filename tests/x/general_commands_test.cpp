// General commands against a real server: msgwait, license and redisplay.
#include "windows_helpers.h"

#include <X11/keysym.h>

#include "bar_helpers.h"
#include "keys_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

// Sends three commands to a running manager and checks them through their replies, the screen's
// pixels and X events. The fixture gives each test a new server and manager, so the first test
// starts from the value set in the start-up file and the last one starts with no window. Each
// request carries an interactive flag, which can change the answer to the same words.
class general_commands : public x_test {
  protected:
    std::optional<std::string> startup_file() const override { return std::string("msgwait 7\n"); }
};

TEST_F(general_commands, msgwait_answers_from_a_file_or_a_plain_request_but_not_when_typed) {
    struct step {
        const char* line;
        bool interactive;
        remote_reply reply;
    };
    // The order matters: a query expects what the last accepted setting left. So 7 has to outlive
    // the interactive refusal and the rejected -1, before 0 and then 12 replace it.
    const step steps[] = {
        {"msgwait", false, ok("7")}, // set by the start-up file
        {"msgwait", true, fail("msgwait: one argument required")},
        {"msgwait -1", false, fail("msgwait: invalid argument")},
        {"msgwait", false, ok("7")},
        {"msgwait 0", true, no_text()},
        {"msgwait", false, ok("0")},
        {"msgwait 12", false, no_text()},
        {"msgwait", false, ok("12")},
        {"rudeness", false, ok("15")},
    };
    for (const step& s : steps)
        EXPECT_EQ(remote(s.line, s.interactive), s.reply)
            << s.line << (s.interactive ? " (interactive)" : "");
}

TEST_F(general_commands, license_covers_the_screen_until_a_key_is_pressed) {
    // The request is held as an object because its answer is due only after the key press; a
    // blocking remote() call would wait here until it timed out.
    remote_request request(dpy(), root(), "license");
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    // The help window covers the whole screen, with text drawn on it.
    Window help = bar_helpers::wait_for_window_at(dpy(), root(), {None, 0, 0, 1024, 768, 0});
    ASSERT_NE(help, None);
    // The text is drawn after the grab: wait until it has ink, and none in
    // the top rows (centred, 24 lines of 15 pixels leave 204 above).
    const unsigned long black = BlackPixel(dpy(), DefaultScreen(dpy()));
    int ink = 0;
    int ink_on_top = 0;
    EXPECT_TRUE(wait_until(
        dpy(),
        [&] {
            bar_helpers::window_image image(dpy(), help, 1024, 768);
            // Both counters restart with each image, so the check after the wait sees the last
            // image and no sum over several.
            ink = ink_on_top = 0;
            if (!image.valid())
                return false;
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; x += 3)
                    if (image.pixel(x, y) == black)
                        ++(y < 150 ? ink_on_top : ink);
            return ink > 0;
        },
        5s));
    EXPECT_EQ(ink_on_top, 0);
    EXPECT_FALSE(request.answered());
    keys::tap(dpy(), XK_space);
    EXPECT_EQ(request.wait_reply(), no_text());
    EXPECT_TRUE(keys::wait_keyboard_grab(dpy(), false));
    EXPECT_FALSE(bar_helpers::viewable(dpy(), help));
}

TEST_F(general_commands, redisplay_nudges_the_current_window_and_puts_it_back) {
    EXPECT_EQ(remote("redisplay"), no_text()); // no window: nothing to do
    window_options o;
    o.name = "client";
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_wm_state(dpy(), w.id(), NormalState));
    // Once this is answered, the configure events of what the manager did before answering can be
    // drained below.
    ASSERT_TRUE(remote("version"));
    auto before = geometry_of(dpy(), w.id());
    ASSERT_TRUE(before);
    XEvent ev;
    while (XCheckTypedWindowEvent(dpy(), w.id(), ConfigureNotify, &ev)) {
    }
    EXPECT_EQ(remote("redisplay"), no_text());
    auto configured = [&](int width, int height) {
        return wait_for_event(
            dpy(),
            [&](const XEvent& e) {
                return e.type == ConfigureNotify && e.xconfigure.window == w.id() &&
                       e.xconfigure.width == width && e.xconfigure.height == height;
            },
            &ev, 5s);
    };
    // Both sizes must be announced: one pixel more each way, then the old size. A window left
    // enlarged fails the second check.
    EXPECT_TRUE(configured(before->width + 1, before->height + 1));
    EXPECT_TRUE(configured(before->width, before->height));
}

} // namespace
