// The bar's geometry without a server: placement by gravity, size, marks and the highlight box.
// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <string>

#include "bar/bar.h"

namespace {

// A fixed-width font of 9 pixels per character and 15 pixels per line, with
// the default paddings (4 and 0).
bar_metrics fixed_metrics(int pad_x = 4, int pad_y = 0) {
    bar_metrics m;
    m.measure = [](const char*, int count) { return 9 * count; };
    m.line_height = 15;
    m.pad_x = pad_x;
    m.pad_y = pad_y;
    return m;
}

struct placement_case {
    int gravity;
    area screen;
    int width, height, border;
    int x, y;
};

void PrintTo(const placement_case& c, std::ostream* os) {
    *os << "gravity " << c.gravity << " on " << c.screen.width << "x" << c.screen.height << "+"
        << c.screen.x << "+" << c.screen.y << ", bar " << c.width << "x" << c.height << " border "
        << c.border;
}

class bar_placement : public ::testing::TestWithParam<placement_case> {};

TEST_P(bar_placement, follows_the_gravity_against_the_screen_edges) {
    const placement_case& c = GetParam();
    bar_origin o = bar_position(c.gravity, c.screen, c.width, c.height, c.border);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
}

constexpr area screen_1024{0, 0, 1024, 768};
// A second Xinerama head to the right of the first: its own origin counts.
constexpr area right_head{1024, 100, 800, 600};

INSTANTIATE_TEST_SUITE_P(
    every_gravity, bar_placement,
    ::testing::Values(
        // 1024 - 108 - 2 = 914 free columns; 768 - 30 - 2 = 736 free rows.
        placement_case{NorthWestGravity, screen_1024, 108, 30, 1, 0, 0},
        placement_case{NorthGravity, screen_1024, 108, 30, 1, 457, 0},
        placement_case{NorthEastGravity, screen_1024, 108, 30, 1, 914, 0},
        placement_case{WestGravity, screen_1024, 108, 30, 1, 0, 368},
        placement_case{CenterGravity, screen_1024, 108, 30, 1, 457, 368},
        placement_case{EastGravity, screen_1024, 108, 30, 1, 914, 368},
        placement_case{SouthWestGravity, screen_1024, 108, 30, 1, 0, 736},
        placement_case{SouthGravity, screen_1024, 108, 30, 1, 457, 736},
        placement_case{SouthEastGravity, screen_1024, 108, 30, 1, 914, 736},
        // Odd free space: the half is rounded down (800 - 99 - 4 = 697, 600 - 15 - 4 = 581).
        placement_case{NorthWestGravity, right_head, 99, 15, 2, 1024, 100},
        placement_case{CenterGravity, right_head, 99, 15, 2, 1024 + 348, 100 + 290},
        placement_case{SouthEastGravity, right_head, 99, 15, 2, 1024 + 697, 100 + 581},
        placement_case{EastGravity, right_head, 99, 15, 2, 1024 + 697, 100 + 290},
        // A bar wider than the screen: the halving rounds toward zero
        // ((100 - 107 - 0) / 2 = -3), the east side sticks out on the left.
        placement_case{NorthGravity, area{0, 0, 100, 100}, 107, 10, 0, -3, 0},
        placement_case{NorthEastGravity, area{0, 0, 100, 100}, 107, 10, 0, -7, 0},
        // An unknown gravity goes to the origin like northwest.
        placement_case{0, screen_1024, 108, 30, 1, 0, 0}));

TEST(dock_free_area, leaves_the_docks_their_edges_unless_an_axis_would_be_full) {
    struct {
        area head;
        edge_sizes reserved;
        area free;
    } cases[] = {
        {screen_1024, {}, screen_1024},
        {screen_1024, {0, 24, 0, 0}, {0, 24, 1024, 744}},
        {screen_1024, {30, 0, 0, 40}, {30, 0, 994, 728}},
        // Relative to the head, which keeps its own origin.
        {right_head, {10, 20, 30, 40}, {1034, 120, 760, 540}},
        // Docks that would leave nothing of an axis give it back whole.
        {screen_1024, {600, 24, 424, 0}, {0, 24, 1024, 744}},
        {screen_1024, {0, 400, 0, 400}, {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reserved " << c.reserved.left << " " << c.reserved.top
                                          << " " << c.reserved.right << " " << c.reserved.bottom);
        EXPECT_EQ(dock_free_area(c.head, c.reserved), c.free);
    }
}

TEST(indicator_position, centred_on_the_frame_and_kept_inside_the_free_area) {
    const area free{0, 24, 1024, 744}; // below a top dock of 24 pixels
    struct {
        area frame;
        int width, height;
        bar_origin at;
    } cases[] = {
        // 125 x 15 with border 1, centred: (1024 - 125) / 2 rounded as the
        // halves are, 24 + (744 / 2) - 7.
        {{0, 24, 1024, 744}, 125, 15, {512 - 62, 24 + 372 - 7}},
        // A narrow frame at the left edge: against the edge, not beyond.
        {{0, 24, 40, 744}, 125, 15, {0, 24 + 372 - 7}},
        // One at the right edge: its border stays inside too.
        {{1004, 24, 20, 744}, 125, 15, {1024 - 127, 24 + 372 - 7}},
        // A frame squeezed to one pixel under the dock.
        {{500, 24, 100, 1}, 125, 15, {550 - 62, 24}},
        // Larger than the free area: its top left corner.
        {{0, 24, 1024, 744}, 2000, 900, {0, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frame.x << "," << c.frame.y << " "
                                          << c.frame.width << "x" << c.frame.height);
        const bar_origin at = indicator_position(free, c.frame, c.width, c.height, 1);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

TEST(bar_size, two_lines_on_the_default_screen_go_to_the_top_right_corner) {
    // The longer line is 100 pixels wide.
    bar_metrics m = fixed_metrics();
    m.measure = [](const char* chars, int count) {
        return std::string(chars, static_cast<std::size_t>(count)) == "long line" ? 100 : 10;
    };
    bar_box size = bar_inner_size("x\nlong line", m);
    EXPECT_EQ(size.width, 108);
    EXPECT_EQ(size.height, 2 * 15);
    bar_origin o = bar_position(NorthEastGravity, screen_1024, size.width, size.height, 1);
    EXPECT_EQ(o.x, 914);
    EXPECT_EQ(o.y, 0);
}

TEST(bar_size, counts_lines_widths_and_paddings) {
    struct {
        const char* text;
        int pad_x, pad_y;
        int width, height;
    } cases[] = {
        {"hello", 4, 0, 45 + 8, 15},
        {"hello\n", 4, 0, 45 + 8, 30}, // a trailing newline is one more, empty, line
        {"ab\nabcd\n\nc", 4, 0, 36 + 8, 60},
        {"hello", 4, 3, 45 + 8, 15 + 6}, // the vertical padding goes above and below
        {"", 4, 0, 8, 15},               // one empty line, 2 * px wide
        {"", 0, 0, 1, 15},               // never narrower than one pixel
        {"\n", 0, 0, 1, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
        bar_box size = bar_inner_size(c.text, fixed_metrics(c.pad_x, c.pad_y));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(bar_size, a_huge_text_stays_within_what_x_can_express) {
    std::string text(10000, 'x');
    bar_box size = bar_inner_size(text.c_str(), fixed_metrics());
    EXPECT_EQ(size.width, 32767);
    std::string lines(5000, '\n');
    EXPECT_EQ(bar_inner_size(lines.c_str(), fixed_metrics()).height, 32767);
}

TEST(bar_text, line_count_up_to) {
    const char* text = "ab\ncd\n";
    struct {
        int k, lines;
    } cases[] = {{-3, 1}, {0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {100, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(line_count_up_to(text, c.k), c.lines) << "k " << c.k;
}

// What of a long text the bar shows: whole lines up to the screen's height,
// each cut to as many characters as the screen has pixels, the marks moved
// along (a mark in what is cut lies at the end of what is shown of it).
TEST(bar_text, only_what_the_screen_can_show_is_kept_with_the_marks) {
    struct visible_case {
        const char* text;
        int mark_start, mark_end;
        long lines, characters;
        const char* shown;
        int shown_start, shown_end;
    };
    const visible_case cases[] = {
        {"abc\ndef", 4, 7, 10, 10, "abc\ndef", 4, 7},
        {"abcdef\ngh", 2, 5, 10, 3, "abc\ngh", 2, 3},
        {"abcdef\ngh", 7, 9, 10, 3, "abc\ngh", 4, 6},
        {"a\nb\nc\nd", 4, 7, 2, 10, "a\nb", 3, 3},
        {"a\nb\nc\nd", 0, 3, 2, 10, "a\nb", 0, 3},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 0, 6, 1, 2, "\xc3\xa4\xc3\xb6", 0, 4},
        {"", 0, 0, 3, 3, "", 0, 0},
        {"ab\n", 3, 3, 5, 5, "ab\n", 3, 3},
    };
    for (const visible_case& c : cases) {
        const shown_text shown =
            visible_bar_text(c.text, c.mark_start, c.mark_end, c.lines, c.characters);
        EXPECT_EQ(shown.text, c.shown) << c.text;
        EXPECT_EQ(shown.mark_start, c.shown_start) << c.text;
        EXPECT_EQ(shown.mark_end, c.shown_end) << c.text;
    }
}

TEST(bar_marks, clamp_and_decide_whether_to_highlight) {
    struct {
        int length, start, end;
        int clamped_start, clamped_end;
        bool highlight;
    } cases[] = {
        {10, 5, 2, 2, 5, true},    // reversed marks are swapped
        {10, 2, 50, 2, 10, true},  // beyond the text: cut to its length
        {10, -4, 3, 0, 3, true},   // negative: 0
        {10, 40, -1, 0, 10, true}, // both at once
        {10, 3, 3, 3, 3, false},   // an empty range
        {10, 0, 0, 0, 0, false},   // an end of 0
        {0, 0, 5, 0, 0, false},    // an empty text has nothing to mark
    };
    for (const auto& c : cases) {
        int s = c.start;
        int e = c.end;
        clamp_marks(c.length, s, e);
        SCOPED_TRACE(::testing::Message() << "marks " << c.start << "," << c.end);
        EXPECT_EQ(s, c.clamped_start);
        EXPECT_EQ(e, c.clamped_end);
        EXPECT_EQ(marks_highlight(s, e), c.highlight);
    }
}

struct box_case {
    const char* name;
    const char* text;
    int s, e;
    bar_box box;
};

void PrintTo(const box_case& c, std::ostream* os) {
    *os << c.name;
}

class highlight_box : public ::testing::TestWithParam<box_case> {};

TEST_P(highlight_box, covers_the_marked_characters) {
    const box_case& c = GetParam();
    EXPECT_EQ(mark_box(c.text, c.s, c.e, fixed_metrics()), c.box);
}

// Bar width with px 4: 9 * longest line + 8.
constexpr const char* row_list = " 0*xterm  1+emacs  2-top "; // 25 characters
constexpr const char* column_list = "0*xterm\n1+emacs\n2-top";

INSTANTIATE_TEST_SUITE_P(
    window_lists_and_messages, highlight_box,
    ::testing::Values(
        // Row form, first entry with its two spaces: from the bar's left side
        // (padding included) to the end of the trailing space.
        box_case{"row_first", row_list, 0, 9, {0, 0, 9 * 9 + 4, 15}},
        // Middle entry: from its leading space to its trailing space.
        box_case{"row_middle", row_list, 9, 18, {9 * 9 + 4, 0, 9 * 9, 15}},
        // Last entry: runs to the bar's right side (the box is the whole inner
        // width measured from its left edge and is cut by the bar).
        box_case{"row_last", row_list, 18, 25, {18 * 9 + 4, 0, 25 * 9 + 8, 15}},
        // Column form: the current line across the whole bar.
        box_case{"column_first", column_list, 0, 8, {0, 0, 7 * 9 + 8, 15}},
        box_case{"column_middle", column_list, 8, 16, {0, 15, 7 * 9 + 8, 15}},
        box_case{"column_last", column_list, 16, 21, {0, 30, 7 * 9 + 8, 15}},
        // A message's first word, "ERROR:".
        box_case{"error_word", "ERROR: no such window", 0, 6, {0, 0, 6 * 9 + 4, 15}},
        // Inside a line, not at its start.
        box_case{"inner_word", "abc def ghi", 4, 7, {4 * 9 + 4, 0, 3 * 9, 15}},
        // Over two lines, ending at the end of the second.
        box_case{"two_lines", "ab\ncdef\ngh", 0, 8, {0, 0, 4 * 9 + 8, 30}},
        // A mark over lines whose end lies left of its start draws nothing
        // instead of a rectangle of negative width.
        box_case{"backwards_over_lines", "abcdef\nab", 4, 8, {4 * 9 + 4, 0, 0, 30}}));

} // namespace
