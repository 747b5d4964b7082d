// The window commands without a server: the class-aware choices, renumbering,
// the texts of info and gravity, and the paths of the commands that need no
// client window, over records made by hand.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/number.h"
#include "core/state.h"
#include "language/interpreter.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/window.h"
#include "window_fixture.h"
#include "windows/commands.h"
#include "windows/manage.h"

namespace {

using classes = std::vector<std::optional<std::string>>;

// Runs the window commands and the functions behind them on windows made by hand, with no client
// to talk to. Windows are added in a fixed order, so their index in windows_ identifies them in
// the expected values, and in a fresh fixture it equals the member number. Some tests call the
// choosing and renumbering functions directly; others pass a command line through run and compare
// one string holding both success and text. Tables that change the group rebuild the fixture for
// each case.
class window_commands_offline : public window_fixture {
  protected:
    // A window of this resource class.
    managed_window& add(const std::optional<std::string>& res_class, int focus_stamp = 0) {
        managed_window& w = add_window(focus_stamp);
        w.res_class = res_class;
        return w;
    }

    void add_all(const classes& list) {
        for (const auto& c : list)
            add(c);
    }

    // The index of a window among those added, -1 for none.
    int index_of(const managed_window* w) const {
        for (std::size_t i = 0; i < windows_.size(); ++i)
            if (windows_[i].get() == w)
                return static_cast<int>(i);
        return -1;
    }

    // The windows of the group's numbered members by index, in member order,
    // with their member numbers.
    std::vector<std::pair<int, int>> members() const {
        std::vector<std::pair<int, int>> out;
        // The list is walked as it stands, without sorting, so a comparison also shows whether
        // renumbering kept the members in ascending order.
        for (struct group_member& m : each<struct group_member>(wm.active_group->numbered_members))
            out.emplace_back(index_of(m.window), m.number);
        return out;
    }

    // Runs a line from a command file; "1text", "0text", "1" or "0".
    static std::string run(const std::string& line) {
        auto r = run_command_line(false, line.c_str());
        // "none" cannot be mistaken for a result, which starts with 0 or 1. A result without a
        // text and one with an empty text both give the digit alone.
        if (!r)
            return "none";
        return std::string(r->success ? "1" : "0") + r->text.value_or("");
    }
};

struct cycle_case {
    const char* what;
    classes windows;
    int current;
    class_match match;
    bool forward;
    int expected; // index of the window gone to, -1 for none
};

// With classes XTerm, XTerm, XTerm, Emacs and window 0 current, the forward walk for another class
// passes 1 and 2 and stops at 3. The backward walk for the same class wraps to 3, passes it and
// stops at 2. A window without a class matches neither way, and -1 means that the walk found
// nothing.
TEST_F(window_commands_offline, class_cycling_walks_the_hidden_windows_for_the_first_that_matches) {
    const std::optional<std::string> none;
    const auto other = class_match::other_class;
    const auto same = class_match::same_class;
    const cycle_case cases[] = {
        {"cnext passes the other xterms", {"XTerm", "XTerm", "XTerm", "Emacs"}, 0, other, true, 3},
        {"inext takes the next xterm", {"XTerm", "XTerm", "XTerm", "Emacs"}, 0, same, true, 1},
        {"cprev wraps backwards", {"XTerm", "XTerm", "XTerm", "Emacs"}, 0, other, false, 3},
        {"iprev wraps backwards", {"XTerm", "XTerm", "XTerm", "Emacs"}, 0, same, false, 2},
        {"no class never differs", {"XTerm", none, "Emacs"}, 0, other, true, 2},
        {"no class is never the same", {"XTerm", none, "Emacs"}, 0, same, true, -1},
        {"alone", {"XTerm"}, 0, other, true, -1},
        {"alone, same", {"XTerm"}, 0, same, false, -1},
        {"from the middle forward", {"Emacs", "XTerm", "Emacs"}, 1, other, true, 2},
        {"from the middle backward", {"Emacs", "XTerm", "Emacs"}, 1, other, false, 0},
        {"the only match lies behind", {"XTerm", "XTerm"}, 1, same, true, 0},
        {"nothing of another class", {"XTerm", "XTerm"}, 1, other, true, -1},
        {"classes compare bytes", {"xterm", "XTerm"}, 0, same, true, -1},
    };
    for (const cycle_case& c : cases) {
        // Starting afresh puts the next case's windows at index 0 again; otherwise those of
        // earlier cases would join the walk and shift the indexes.
        TearDown();
        SetUp();
        add_all(c.windows);
        managed_window& current = *windows_[c.current];
        // The current window has to be in the frame, because the choice is made among hidden
        // windows.
        show(current);
        managed_window* to = class_cycle_window(*wm.active_group, current, c.match, c.forward);
        EXPECT_EQ(index_of(to), c.expected) << c.what;
    }
}

TEST_F(window_commands_offline, class_other_chooses_the_most_recent_matching_hidden_window) {
    managed_window& current = add("XTerm", 9);
    add("Emacs", 1);
    add("XTerm", 3);
    add("Emacs", 2);
    add(std::nullopt, 7);
    show(current);
    auto other = [&](class_match m) {
        return index_of(class_recent_window(*wm.active_group, screen(), current, m));
    };
    // The windows of another class are 1 and 3, with stamps 1 and 2, so 3 wins. Window 4 has the
    // greater stamp 7 but no class. For the same class, window 2 wins with stamp 3, as the current
    // window's 9 does not count.
    EXPECT_EQ(other(class_match::other_class), 3) << "stamp 2 beats stamp 1; no class never";
    EXPECT_EQ(other(class_match::same_class), 2) << "never the current window itself";

    windows_[3]->focus_stamp = 1;
    EXPECT_EQ(other(class_match::other_class), 3) << "a tie goes to the later member";

    windows_[3]->screen = nullptr; // on another screen
    EXPECT_EQ(other(class_match::other_class), 1);
    // Window 3 is off the screen and window 4 has no class, so once window 1 is an XTerm too,
    // nothing of another class is left.
    windows_[1]->res_class = "XTerm";
    EXPECT_EQ(other(class_match::other_class), -1);
}

struct renumber_case {
    const char* what;
    int member; // member number of the member to renumber
    int n;
    std::vector<std::pair<int, int>> members; // (window index, member number) in member order
    int next_free;                            // what the pool gives next
};

TEST_F(window_commands_offline, renumbering_swaps_with_the_holder_or_frees_the_old_number) {
    // Four windows hold 0 to 3, so the pool would give 4 next. Moving 3 to 0 swaps two holders and
    // frees nothing, so 4 remains next. Moving 3 to the unused 5 gives 3 back, and the pool hands
    // out 3, the lowest free number.
    const renumber_case cases[] = {
        {"0 on member 3 exchanges 0 and 3", 3, 0, {{3, 0}, {1, 1}, {2, 2}, {0, 3}}, 4},
        {"5 on member 3 frees 3", 3, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 5}}, 3},
        {"1 on member 1 changes nothing", 1, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4},
        {"a negative number changes nothing", 2, -1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4},
        {"2 on member 0 moves it behind 1", 0, 2, {{2, 0}, {1, 1}, {0, 2}, {3, 3}}, 4},
    };
    for (const renumber_case& c : cases) {
        TearDown();
        SetUp();
        add_all({"a", "b", "c", "d"});
        // The pointer is looked up anew in each case, since rebuilding the fixture replaces the
        // group's members.
        struct group_member* m = lookup_member_by_number(*wm.active_group, c.member);
        ASSERT_NE(m, nullptr) << c.what;
        renumber_member(*wm.active_group, *m, c.n);
        EXPECT_EQ(members(), c.members) << c.what;
        // The request itself takes a number from the pool, so it comes after the member check and
        // is made once for each fixture.
        EXPECT_EQ(number_pool_request(*wm.active_group->member_pool), c.next_free) << c.what;
    }
}

// The limit is on the value, not the length: 2147483648 is one above INT_MAX and gives nothing
// instead of wrapping, while a long run of leading zeros before 12 still gives 12.
TEST_F(window_commands_offline, member_numbers_from_digits_stop_at_the_largest_number) {
    const struct {
        const char* digits;
        std::optional<int> number;
    } cases[] = {
        {"0", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"000000000000000000000012", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(member_number_from_digits(c.digits), c.number) << c.digits;
    EXPECT_TRUE(is_decimal_digits("0123456789"));
    // Empty text passes as all digits, so a caller that needs a number must check for emptiness
    // itself.
    EXPECT_TRUE(is_decimal_digits(""));
    for (const char* text : {"12abc", "-1", " 1", "+1", "1 "})
        EXPECT_FALSE(is_decimal_digits(text)) << text;
}

TEST_F(window_commands_offline, info_texts_name_the_member_the_size_and_transience) {
    managed_window& xterm = add("XTerm");
    xterm.width = 798;
    xterm.height = 598;
    xterm.client_title = "xterm";
    managed_window& dialog = add("Dialog");
    dialog.width = 200;
    dialog.height = 100;
    dialog.transient = 1;
    // The percent sign shows that the title is inserted as plain text: in a printf format, "% d"
    // would be read as a conversion.
    dialog.client_title = "100% done";
    EXPECT_EQ(window_info_text(*wm.active_group, xterm), "(798,598) 0(xterm)");
    EXPECT_EQ(window_info_text(*wm.active_group, dialog), "(200,100) 1(100% done) Transient");
    // Neither window is a member of this group, so there is no number to print and the title
    // follows the size directly.
    window_group* elsewhere = append_new_group(std::string("elsewhere"));
    EXPECT_EQ(window_info_text(*elsewhere, xterm), "(798,598) (xterm)");
    EXPECT_EQ(window_info_text(*elsewhere, dialog), "(200,100) (100% done) Transient");
}

TEST_F(window_commands_offline, gravity_names_are_short_with_unknown_outside_one_to_nine) {
    const char* const names[] = {"Unknown", "nw", "n", "ne", "w",      "c",
                                 "e",       "sw", "s", "se", "Unknown"};
    // The loop takes in 0 and 10, the neighbours of the valid range 1 to 9. The checks after it
    // try values far outside, which must not be used as an index.
    for (int g = 0; g <= 10; ++g)
        EXPECT_STREQ(window_gravity_name(g), names[g]) << g;
    EXPECT_STREQ(window_gravity_name(-1), "Unknown");
    EXPECT_STREQ(window_gravity_name(INT_MAX), "Unknown");
}

// The commands that act on the current window, with none: what each gives,
// and the argument checks of the table rows, all before any request to a client.
TEST_F(window_commands_offline, commands_without_a_current_window) {
    // In each result the first character is the success digit and the rest is the text. Arguments
    // are checked before the current window: "gravity up" reports the bad word, while "gravity se"
    // gets past that check and fails without a text. The info command succeeds even so and gives
    // the screen size, 1000 by 700. The name "%s%n" must come back unchanged in the message.
    const struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"info", "1(1000, 700) No window"},
        {"delete", "0"},
        {"kill", "0"},
        {"title new name", "0"},
        {"gravity", "0not enough arguments."},
        {"gravity se", "0"},
        {"gravity up", "0bad gravity 'up'"},
        {"next", "0No managed windows"},
        {"prev", "0No managed windows"},
        {"other", "0No other window"},
        {"cnext", "0No managed windows"},
        {"iprev", "0No managed windows"},
        {"cother", "0No other window"},
        {"iother", "0No other window"},
        {"number 3", "1"},
        {"number 3 1", "1"},
        {"number", "0not enough arguments."},
        {"select", "0not enough arguments."},
        {"select -", "1"},
        {"select nope", "0select: unknown window 'nope'"},
        {"select %s%n", "0select: unknown window '%s%n'"},
        {"title", "0not enough arguments."},
        {"next x", "0too many arguments."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.result) << c.line;
}

TEST_F(window_commands_offline, selecting_an_empty_text_does_nothing) {
    add("XTerm");
    // The arguments are built by hand because the line "select" alone is turned down for having
    // too few, so it cannot bring an empty text to cmd_select.
    command_args args(1);
    args[0].kind = arg_kind::rest_of_line;
    args[0].text = "";
    cmd_result r = cmd_select(false, args);
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.text);
    // The frame still holds no window, although there is a hidden one that an empty name prefix
    // would match.
    EXPECT_EQ(frame_.window_number, -1);
}

TEST_F(window_commands_offline, selecting_a_name_that_is_shown_already_leaves_everything_as_it_is) {
    add("XTerm");
    managed_window& shown = add("Emacs");
    show(shown);
    // add sets only the class, so the window keeps the fixture's title "w1", which "W1" matches
    // without regard to case. The next line reaches the same window by its member number.
    EXPECT_EQ(run("select W1"), "1") << "the current window: nothing to do";
    EXPECT_EQ(run("select 1"), "1");
    EXPECT_EQ(frame_.window_number, shown.number);
}

TEST_F(window_commands_offline, unmanaged_names_are_listed_cleared_and_an_empty_name_is_none) {
    // Without an argument the command lists the names. This first call relies on the list being
    // empty when the test starts.
    EXPECT_EQ(run("unmanage"), "1") << "no names: no text";
    // The rest of the line is one name, so "two words" is stored whole and later listed on a
    // single line.
    EXPECT_EQ(run("unmanage two words"), "1");
    EXPECT_EQ(run("unmanage xclock"), "1");
    EXPECT_EQ(run("unmanage xclock"), "1");
    EXPECT_EQ(run("unmanage"), "1two words\nxclock\nxclock");
    EXPECT_EQ(run("clrunmanaged"), "1");
    EXPECT_EQ(run("unmanage"), "1");

    command_args empty(1);
    empty[0].kind = arg_kind::rest_of_line;
    empty[0].text = "";
    // Interactively, a missing or empty name is an error, whereas the same command run from a file
    // lists the names.
    cmd_result interactive = cmd_unmanage(true, empty);
    EXPECT_FALSE(interactive.success);
    EXPECT_EQ(interactive.text, "unmanage: at least one argument required");
    EXPECT_EQ(list_unmanaged_names(), std::nullopt) << "an empty name is not stored";
    EXPECT_EQ(cmd_unmanage(true, {}).text, "unmanage: at least one argument required");
}

TEST_F(window_commands_offline, number_renumbers_the_current_or_the_named_member) {
    add("a");
    managed_window& b = add("b");
    add("c");
    show(b);
    // The current window b gives up 1 for the free number 7 and so moves behind c in the member
    // order.
    EXPECT_EQ(run("number 7"), "1");
    EXPECT_EQ(members(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {1, 7}}));
    // The new number comes first and the member to change second: c goes from 2 to 1, which b
    // freed above.
    EXPECT_EQ(run("number 1 2"), "1") << "member 2 becomes 1";
    EXPECT_EQ(members(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {1, 7}}));
    EXPECT_EQ(run("number 0 9"), "1") << "no member 9: nothing";
    EXPECT_EQ(run("number -4"), "1");
    EXPECT_EQ(members(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {1, 7}}));
    // Member 0 is a, and 7 belongs to b, so the two exchange numbers: b becomes 0 and moves to the
    // front, and a becomes 7 and goes last.
    EXPECT_EQ(run("number 7 0"), "1") << "member 0 takes 7 from the current window";
    EXPECT_EQ(members(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {0, 7}}));
}

} // namespace
