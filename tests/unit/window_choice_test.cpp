// Display names, name lookups, the choice of the hidden window to go to, and
// the window and group argument readers, over records made by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "language/interpreter.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/window.h"
#include "window_fixture.h"
#include "windows/manage.h"

namespace {

// Builds windows by hand and checks how they are named, found and chosen. The tests add windows in
// a known order, change stamps, titles or the shown window, and compare the result with the
// expected record by address. Member order matters throughout: it settles equal names and equal
// stamps and sets the direction of cycling. The argument readers come last and build on the same
// lookups by number and name prefix.
class window_choice : public window_fixture {
  protected:
    // A window with this title.
    managed_window& add(const char* title, int focus_stamp = 0) {
        managed_window& w = add_window(focus_stamp);
        w.client_title = title;
        return w;
    }
};

TEST_F(window_choice, display_name_follows_winname_with_the_user_title_as_fallback) {
    managed_window& w = add("a title");
    w.res_name = "xterm";
    w.res_class = "XTerm";
    EXPECT_STREQ(window_display_name(&w), "a title");
    wm.set.winname = winname_class;
    EXPECT_STREQ(window_display_name(&w), "XTerm");
    wm.set.winname = winname_name;
    EXPECT_STREQ(window_display_name(&w), "xterm");
    // With winname_name still set, a missing res_name gives "Unnamed"; neither the title nor the
    // class, both still present, steps in.
    w.res_name.reset();
    EXPECT_STREQ(window_display_name(&w), "Unnamed");
    // The user title wins here although winname asks for the class and res_class still holds
    // "XTerm".
    w.has_user_title = true;
    w.user_title = "mine";
    wm.set.winname = winname_class;
    EXPECT_STREQ(window_display_name(&w), "mine");
    EXPECT_EQ(window_display_name(nullptr), nullptr);
}

TEST_F(window_choice, name_prefix_ignores_case_and_needs_the_whole_prefix) {
    add("emacs");
    managed_window& xterm = add("XTerm");
    managed_window& lower = add("xterm");
    // Both "XTerm" and "xterm" match when case is ignored, so the earlier member is returned. An
    // empty prefix matches every name and therefore gives the first window.
    EXPECT_EQ(lookup_window_by_name_prefix("xt"), &xterm);
    EXPECT_EQ(lookup_window_by_name_prefix("XTERM"), &xterm);
    EXPECT_EQ(lookup_window_by_name_prefix("xterms"), nullptr);
    EXPECT_EQ(lookup_window_by_name_prefix(""), windows_[0].get());
    (void)lower;
}

TEST_F(window_choice, recent_hidden_window_takes_the_greatest_stamp_and_the_later_on_ties) {
    managed_window& a = add("a");
    managed_window& b = add("b");
    EXPECT_EQ(recent_hidden_window(*wm.active_group, screen()), &b)
        << "two never-focused windows: the later member";
    a.focus_stamp = 5;
    b.focus_stamp = 3;
    EXPECT_EQ(recent_hidden_window(*wm.active_group, screen()), &a);
    // Showing a takes it out of the choice despite its greater stamp, 5 against 3. Showing b next
    // hides a again, and a is then the only candidate.
    show(a);
    EXPECT_EQ(recent_hidden_window(*wm.active_group, screen()), &b)
        << "the current window, shown in a frame, is never chosen";
    show(b);
    EXPECT_EQ(recent_hidden_window(*wm.active_group, screen()), &a);
    // No member belongs to this fresh screen record, so the result is null even though a is
    // hidden.
    screen_info other;
    EXPECT_EQ(recent_hidden_window(*wm.active_group, other), nullptr) << "another screen";
}

TEST_F(window_choice, next_and_previous_hidden_windows_wrap_and_skip_shown_ones) {
    managed_window& a = add("a");
    // A lone window is not returned as its own successor, so callers must expect null.
    EXPECT_EQ(next_hidden_window(*wm.active_group, &a), nullptr) << "the only window";
    managed_window& b = add("b");
    managed_window& c = add("c");
    show(b);
    EXPECT_EQ(next_hidden_window(*wm.active_group, &a), &c) << "b is shown";
    EXPECT_EQ(next_hidden_window(*wm.active_group, &c), &a) << "wraps around";
    EXPECT_EQ(prev_hidden_window(*wm.active_group, &a), &c);
    EXPECT_EQ(prev_hidden_window(*wm.active_group, &c), &a);
    // The starting window may itself be shown: b only marks the place in the member order from
    // which the walk goes to c or back to a.
    EXPECT_EQ(next_hidden_window(*wm.active_group, &b), &c);
    EXPECT_EQ(prev_hidden_window(*wm.active_group, &b), &a);
    c.focus_stamp = 1;
    EXPECT_EQ(next_hidden_window(*wm.active_group, nullptr), &c) << "no window: the recent one";
}

TEST_F(window_choice, window_and_group_readers_resolve_their_words) {
    add("emacs");
    managed_window& xterm = add("xterm");
    // read_argument fills out when the word resolves and returns an empty optional. A value
    // returned means the command ends early with that result.
    auto read = [](arg_kind kind, const std::string& word, command_arg& out) {
        return read_argument(arg_spec{kind, ""}, &word, out);
    };
    struct window_case {
        std::string word;
        managed_window* want;
    } cases[] = {
        {"1", &xterm},   {"0", windows_[0].get()},    {"", windows_[0].get()},
        {"xt", &xterm},  {"E", windows_[0].get()},    {"7", nullptr},
        {"1x", nullptr}, {"99999999999999", nullptr},
    };
    for (const window_case& c : cases) {
        // A fresh argument for each case keeps a window found earlier from passing as the result
        // of this one.
        command_arg arg;
        auto early = read(arg_kind::window_ref, c.word, arg);
        if (c.want) {
            EXPECT_FALSE(early) << c.word;
            EXPECT_EQ(arg.window, c.want) << c.word;
        } else {
            ASSERT_TRUE(early) << c.word;
            EXPECT_TRUE(early->success) << "no such window ends the command quietly: " << c.word;
            EXPECT_FALSE(early->text) << c.word;
        }
    }

    append_new_group(std::string("work"));
    command_arg arg;
    EXPECT_FALSE(read(arg_kind::group_ref, "w", arg));
    EXPECT_EQ(*arg.group->name, "work");
    EXPECT_FALSE(read(arg_kind::group_ref, "", arg));
    EXPECT_EQ(arg.group->number, 0);
    // Unlike an unknown window, an unknown group is a failure with a text.
    auto early = read(arg_kind::group_ref, "nope", arg);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->success);
    EXPECT_EQ(early->text, "unknown group 'nope'");

    EXPECT_EQ(window_candidates(""), (std::vector<std::string>{"emacs", "xterm"}));
    EXPECT_EQ(group_candidates(""), (std::vector<std::string>{"default", "work"}));
}

} // namespace

TEST(unmanaged_names, are_kept_in_order_with_repeats) {
    // The names outlive a single test and no fixture resets them, so the test clears them before
    // and after. An empty list reads as nullopt, not as an empty string.
    clear_unmanaged_names();
    EXPECT_EQ(list_unmanaged_names(), std::nullopt);
    add_unmanaged_name("a");
    add_unmanaged_name("b");
    add_unmanaged_name("a");
    EXPECT_EQ(list_unmanaged_names(), "a\nb\na");
    clear_unmanaged_names();
    EXPECT_EQ(list_unmanaged_names(), std::nullopt);
}
