// The window list without a server: every format code with its limits, and the row and column
// forms.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/state.h"
#include "model/group.h"
#include "model/window.h"
#include "model/winlist.h"

namespace {

// A group of plain records, linked the way the group code links them.
class window_list : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override {
        // The list threads through links inside the member records, which members_ owns, so each
        // link is taken out while both the records and the head in group_ still exist.
        for (auto& m : members_)
            list_unlink_reset(m->link);
    }

    // Appends at the tail whatever the number is, so a test that wants a list in number order has
    // to add in that order. The vectors hold pointers, so the returned reference stays good when
    // later calls make them grow.
    managed_window& add(int member_number, const char* title) {
        auto w = std::make_unique<managed_window>();
        w->client_title = title;
        w->number = member_number;
        auto m = std::make_unique<struct group_member>();
        m->window = w.get();
        // The window and its member record carry the same number, so no test here can tell which
        // of the two %n reads.
        m->number = member_number;
        list_insert_back(m->link, group_.numbered_members);
        windows_.push_back(std::move(w));
        members_.push_back(std::move(m));
        return *windows_.back();
    }

    // The index is the order of adding, not the window number: in format_codes the window numbered
    // 3 is member 0.
    const struct group_member& member(std::size_t i) const { return *members_[i]; }

    std::string entry(const char* format, std::size_t i, const managed_window* current = nullptr,
                      const managed_window* other = nullptr) {
        out_.clear();
        format_window_entry(format, member(i), current, other, out_);
        return out_;
    }

    // The offsets mark the current entry as a half-open range of text: start is its first
    // character and end is one past its last.
    struct listing {
        std::string text;
        int start, end;
    };
    listing list(const char* delimiter, const managed_window* current,
                 const managed_window* other) {
        // Stays in the result when the builder sets no mark, which is how the tests see that
        // nothing was highlighted.
        int start = -1;
        int end = -1;
        // The old content of out_ is passed on uncleared, because the_buffer_is_cleared_first
        // checks that the builder drops it.
        build_window_list_of(group_, current, other, "%n%s%t", delimiter, out_, start, end);
        return {out_, start, end};
    }

    window_group group_;
    std::vector<std::unique_ptr<managed_window>> windows_;
    std::vector<std::unique_ptr<struct group_member>> members_;
    std::string out_;
};

TEST_F(window_list, format_codes) {
    managed_window& w = add(3, "xterm");
    w.res_name = "xterm";
    w.res_class = "XTerm";
    w.xid = 0x1e00007; // 31457287
    w.focus_stamp = 42;
    w.host_frame = 2;
    w.urgent = true;

    struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%n%s%t", "3-xterm"},
        {"%n%q", "3%q"}, // an unknown code stays as it is
        {"%a/%c", "xterm/XTerm"},
        {"%i", "31457287"},
        {"%l", "42"},
        {"%f", "2"},
        {"%u%t", "!xterm"},
        {"100%%", "100%"},
        {"abc%", "abc"}, // a lone % at the end produces nothing
        {"%", ""},
        {"", ""},
        {"[%n] %t <%c>", "[3] xterm <XTerm>"},
        {"%%n", "%n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry(c.format, 0), c.expected) << "format \"" << c.format << "\"";
}

TEST_F(window_list, format_codes_without_values) {
    managed_window& w = add(0, "nameless");
    w.host_frame = -1;
    EXPECT_EQ(entry("%f", 0), " ");            // in no frame: one space
    EXPECT_EQ(entry("%a %c", 0), "None None"); // no WM_CLASS
    EXPECT_EQ(entry("%l", 0), "0");            // never focused
    EXPECT_EQ(entry("%u", 0), "");             // not urgent
}

TEST_F(window_list, numbers_are_cut_to_their_limits) {
    // Each value here is longer than its limit and keeps its leading digits: ten digits become
    // 123456789, and the nine of the window id lose their final 9.
    managed_window& w = add(1234567890, "long");
    w.xid = 123456789;
    w.focus_stamp = 987654321;
    w.host_frame = 2147483647;
    EXPECT_EQ(entry("%n", 0), "123456789"); // at most 9 characters
    EXPECT_EQ(entry("%i", 0), "12345678");  // at most 8
    EXPECT_EQ(entry("%l", 0), "98765432");
    EXPECT_EQ(entry("%f", 0), "21474836");
}

TEST_F(window_list, status_marks_current_other_and_the_rest) {
    managed_window& a = add(0, "a");
    managed_window& b = add(1, "b");
    add(2, "c");
    EXPECT_EQ(entry("%s", 0, &a, &b), "*");
    EXPECT_EQ(entry("%s", 1, &a, &b), "+");
    EXPECT_EQ(entry("%s", 2, &a, &b), "-");
    // With both pointers null no entry can match, so even the first window gets the plain mark.
    EXPECT_EQ(entry("%s", 0, nullptr, nullptr), "-");
}

TEST_F(window_list, display_name_follows_winname_and_the_user_title) {
    managed_window& w = add(0, "~/src");
    w.res_name = "xterm";
    w.res_class = "XTerm";
    wm.set.winname = winname_class;
    EXPECT_EQ(entry("%t", 0), "XTerm");
    wm.set.winname = winname_name;
    EXPECT_EQ(entry("%t", 0), "xterm");
    // winname still selects the resource name here, so this shows that a user title wins over it.
    w.has_user_title = true;
    w.user_title = "mine";
    EXPECT_EQ(entry("%t", 0), "mine");
    // wm outlives the fixture, so the setting is left at the titles that other tests expect from
    // %t.
    wm.set.winname = winname_title;
}

// The title is inserted after the format is parsed: its %% stays two signs, where the same pair in
// a format would give one.
TEST_F(window_list, a_window_name_is_never_read_as_a_format) {
    add(0, "%s%n%x%%");
    EXPECT_EQ(entry("%t|%n", 0), "%s%n%x%%|0");
}

// A null delimiter selects the row form. The marked range includes both spaces, so " 0*xterm "
// takes 0 to 9, " 1*emacs " 9 to 18 and " 2*top " 18 to 25.
TEST_F(window_list, row_form_puts_a_space_on_each_side_and_marks_both) {
    managed_window& xterm = add(0, "xterm");
    managed_window& emacs = add(1, "emacs");
    managed_window& top = add(2, "top");

    listing l = list(nullptr, &xterm, &emacs);
    EXPECT_EQ(l.text, " 0*xterm  1+emacs  2-top ");
    EXPECT_EQ(l.start, 0);
    EXPECT_EQ(l.end, 9);

    l = list(nullptr, &emacs, &top);
    EXPECT_EQ(l.text, " 0-xterm  1*emacs  2+top ");
    EXPECT_EQ(l.start, 9);
    EXPECT_EQ(l.end, 18);

    l = list(nullptr, &top, nullptr);
    EXPECT_EQ(l.start, 18);
    EXPECT_EQ(l.end, 25);
}

TEST_F(window_list, column_form_marks_the_entry_and_its_newline) {
    managed_window& xterm = add(0, "xterm");
    managed_window& emacs = add(1, "emacs");
    managed_window& top = add(2, "top");

    listing l = list("\n", &xterm, &emacs);
    EXPECT_EQ(l.text, "0*xterm\n1+emacs\n2-top");
    EXPECT_EQ(l.start, 0);
    // Seven characters and the newline.
    EXPECT_EQ(l.end, 8);

    l = list("\n", &top, &xterm);
    EXPECT_EQ(l.text, "0+xterm\n1-emacs\n2*top");
    // Two entries of eight characters each come before this one.
    EXPECT_EQ(l.start, 16);
    EXPECT_EQ(l.end, 21); // the last entry has no newline after it
}

TEST_F(window_list, marks_stay_untouched_without_a_current_entry) {
    add(0, "a");
    add(1, "b");
    // This record is in no group, so it matches no entry although the current pointer is not null.
    managed_window elsewhere;
    listing l = list("\n", &elsewhere, nullptr);
    EXPECT_EQ(l.text, "0-a\n1-b");
    EXPECT_EQ(l.start, -1);
    EXPECT_EQ(l.end, -1);
}

TEST_F(window_list, an_empty_group_has_no_managed_windows) {
    // The cast gives both elements the type const char*; a bare nullptr would leave the list's
    // type impossible to deduce.
    for (const char* delimiter : {static_cast<const char*>(nullptr), "\n"}) {
        listing l = list(delimiter, nullptr, nullptr);
        EXPECT_EQ(l.text, "No managed windows");
        EXPECT_EQ(l.start, -1);
        EXPECT_EQ(l.end, -1);
    }
}

TEST_F(window_list, the_buffer_is_cleared_first) {
    add(0, "a");
    out_ = "stale text";
    EXPECT_EQ(list("\n", nullptr, nullptr).text, "0-a");
}

} // namespace
