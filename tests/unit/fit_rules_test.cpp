// The fitting rules: a window's size in its frame under its size hints, and its
// place there by gravity.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "model/manage.h"

namespace {

// The empty braces zero the whole struct. Xlib's XSizeHints is a plain C struct, so without them
// its fields would hold indeterminate values. With flags at 0 no hint counts, and the cases that
// use this show the bare fitting.
XSizeHints no_hints() {
    return XSizeHints{};
}

// Passes the steps on unchecked, so a case can hand in 0, negative numbers or INT_MAX and show how
// the fitting copes with them.
XSizeHints increments(int w, int h) {
    XSizeHints hints{};
    // In X a size hint counts only when its bit is set in flags, so each helper sets the bit
    // together with the fields it fills.
    hints.flags = PResizeInc;
    hints.width_inc = w;
    hints.height_inc = h;
    return hints;
}

// Takes any int, since a client may send any: the case with INT_MIN and -5 expects a window of 1 x
// 1, the smallest size an X server accepts.
XSizeHints max_size(int w, int h) {
    XSizeHints hints{};
    hints.flags = PMaxSize;
    hints.max_width = w;
    hints.max_height = h;
    return hints;
}

// Both directions share the one PMinSize bit, so a direction without a minimum has to be given as
// a value that means none, such as the -5 and 0 of one case.
XSizeHints min_size(int w, int h) {
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = w;
    hints.min_height = h;
    return hints;
}

// Adds increments to hints that already hold something. The hints come by value, so the caller's
// copy stays as it was.
XSizeHints with_increments(XSizeHints hints, int w, int h) {
    // The bit is added with |= because a plain assignment would drop PMinSize, and the combined
    // case would then test increments without a minimum.
    hints.flags |= PResizeInc;
    hints.width_inc = w;
    hints.height_inc = h;
    return hints;
}

// One row of the sizing table. The rows fill it by position, so a field added or moved in the
// middle shifts the values after it in each row. New fields belong at the end with a default, like
// the room, which all rows but one leave out.
struct size_case {
    std::string what;
    // Chooses between two rules: a normal window grows to fill its frame, while a transient only
    // shrinks. In a frame of 800 x 600 with border 1, a 200 x 100 window becomes 798 x 598 if
    // normal and stays 200 x 100 if transient.
    bool transient;
    XSizeHints hints;
    int width, height; // current size
    // The outer space, borders included: with border 1 a width of 477 leaves 475 for the window
    // itself.
    area frame;
    int border;
    // Sizes as X counts them, without the border. A minimum too large for the default room
    // therefore ends at 1024 - 2 = 1022 by 768 - 2 = 766.
    int want_width, want_height;
    // The usable area of the frame's head.
    area room = {0, 0, 1024, 768};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as the raw bytes of the struct instead of its
// description.
void PrintTo(const size_case& c, std::ostream* os) {
    *os << c.what;
}

class size_rules : public ::testing::TestWithParam<size_case> {};

TEST_P(size_rules, give_the_expected_size) {
    const size_case& c = GetParam();
    // The current geometry goes in with border 0 while the rows ask for 1, so the border check
    // below can pass only if the border is taken from the separate argument. The odd position 5, 6
    // likewise shows up any change to x or y.
    window_geometry g = size_for_frame(c.transient, c.hints, {5, 6, c.width, c.height, 0}, c.frame,
                                       c.border, c.room);
    EXPECT_EQ(g.width, c.want_width);
    EXPECT_EQ(g.height, c.want_height);
    EXPECT_EQ(g.border, c.border);
    EXPECT_EQ(g.x, 5) << "sizing leaves the position to placement";
    EXPECT_EQ(g.y, 6);
}

const area frame_800x600{0, 0, 800, 600};

// Increments count from the current size, and the change is rounded down, not toward zero. From
// 500 to the inner 475 is -25, which becomes -30 and gives 470; from 300 to 598 is +298, which
// becomes +290 and gives 590. Rounding toward zero would leave a shrinking window too large for
// its frame. A maximum may cover the border space: 799 lies between 798 and 800 and is kept, 801
// falls back to 798. The minimum comes after the increments: 800 shrinks by 300 to 500 and is
// raised to 796, off the grid of tens.
INSTANTIATE_TEST_SUITE_P(
    cases, size_rules,
    ::testing::Values(size_case{"normal window fills the frame inside its border", false,
                                no_hints(), 200, 100, frame_800x600, 1, 798, 598},
                      size_case{"normal window with increments rounds the change down",
                                false,
                                increments(10, 10),
                                500,
                                300,
                                {0, 0, 477, 600},
                                1,
                                470,
                                590},
                      size_case{"transient with increments rounds the same way",
                                true,
                                increments(10, 10),
                                500,
                                100,
                                {0, 0, 477, 600},
                                1,
                                470,
                                100},
                      size_case{"a change of -3 with increments of 10 becomes -10",
                                true,
                                increments(10, 10),
                                480,
                                100,
                                {0, 0, 479, 600},
                                1,
                                470,
                                100},
                      size_case{"a maximum between the inner and the full frame size is kept",
                                false, max_size(799, 599), 100, 100, frame_800x600, 1, 799, 599},
                      size_case{"a maximum above the full frame size is cut to the inside", false,
                                max_size(801, 700), 100, 100, frame_800x600, 1, 798, 598},
                      size_case{"a small maximum stays small", false, max_size(300, 200), 100, 100,
                                frame_800x600, 1, 300, 200},
                      size_case{"a transient smaller than its frame keeps its size", true,
                                no_hints(), 200, 100, frame_800x600, 1, 200, 100},
                      size_case{"a transient larger than its frame shrinks to it", true, no_hints(),
                                900, 700, frame_800x600, 1, 798, 598},
                      size_case{"an increment of 0 is no increment", false, increments(0, 0), 500,
                                300, frame_800x600, 1, 798, 598},
                      size_case{"a negative increment is no increment", false, increments(-7, -1),
                                500, 300, frame_800x600, 1, 798, 598},
                      size_case{"an increment of 0 in one direction only",
                                false,
                                increments(10, 0),
                                500,
                                300,
                                {0, 0, 477, 600},
                                1,
                                470,
                                598},
                      size_case{"increments without the flag are ignored",
                                false,
                                [] {
                                    // Starts from filled-in steps of 10 so that only the missing
                                    // flag can switch them off. The expected 475 x 598 is the
                                    // plain inner size; steps still in force would give 470 x 590.
                                    XSizeHints h = increments(10, 10);
                                    h.flags = 0;
                                    return h;
                                }(),
                                500,
                                300,
                                {0, 0, 477, 600},
                                1,
                                475,
                                598},
                      size_case{"a hostile maximum never gives a size the server refuses", false,
                                max_size(INT_MIN, -5), 100, 100, frame_800x600, 1, 1, 1},
                      size_case{"huge increments do not overflow", false,
                                increments(INT_MAX, INT_MAX), 100, 100, frame_800x600, 1, 100, 100},
                      size_case{"a frame narrower than two borders still gives a real window",
                                false,
                                no_hints(),
                                100,
                                100,
                                {0, 0, 2, 2},
                                1,
                                1,
                                1},
                      // A dialog is never cut below its minimum size, only to its head.
                      size_case{"a dialog larger than its frame keeps its minimum",
                                true,
                                min_size(796, 485),
                                900,
                                700,
                                {0, 0, 511, 768},
                                1,
                                796,
                                700},
                      size_case{"a dialog at its minimum in a smaller frame keeps it",
                                true,
                                min_size(796, 485),
                                796,
                                485,
                                {512, 0, 511, 384},
                                1,
                                796,
                                485},
                      size_case{"a minimum the frame holds changes nothing", true,
                                min_size(100, 50), 900, 700, frame_800x600, 1, 798, 598},
                      size_case{"a minimum larger than the head is cut to the head's room",
                                true,
                                min_size(2000, 1000),
                                2000,
                                1000,
                                {0, 0, 511, 384},
                                1,
                                1022,
                                766},
                      size_case{"the room is that of the docks and the padding",
                                true,
                                min_size(796, 485),
                                796,
                                485,
                                {0, 24, 400, 300},
                                1,
                                796,
                                442,
                                {0, 24, 1024, 444}},
                      size_case{"increments never round a dialog below its minimum",
                                true,
                                with_increments(min_size(796, 485), 10, 10),
                                800,
                                490,
                                {0, 0, 511, 384},
                                1,
                                796,
                                485},
                      size_case{"a normal window is fitted to its frame whatever its minimum",
                                false,
                                min_size(796, 485),
                                900,
                                700,
                                {0, 0, 511, 384},
                                1,
                                509,
                                382},
                      size_case{"a negative or zero minimum is no minimum", true, min_size(-5, 0),
                                900, 700, frame_800x600, 1, 798, 598},
                      size_case{"a hostile minimum is still cut to the head", true,
                                min_size(INT_MAX, INT_MAX), 100, 100, frame_800x600, 1, 1022,
                                766}));

// One row of the placement table, again filled by position. The wanted x and y are those of the
// window's outer corner, where its border begins, as X counts them.
struct place_case {
    std::string what;
    // A plain int, so that rows can pass values outside the nine compass gravities, which X
    // numbers from 1 (northwest) to 9 (southeast).
    int gravity;
    int width, height, border;
    area frame;
    int want_x, want_y;
};

void PrintTo(const place_case& c, std::ostream* os) {
    *os << c.what;
}

// A fixture of its own gives the suite its own name, which lets the three tables share the prefix
// "cases" without clashing.
class place_rule : public ::testing::TestWithParam<place_case> {};

TEST_P(place_rule, puts_the_window_by_gravity) {
    const place_case& c = GetParam();
    // The start position -7, -9 is one that no row with a known gravity expects, so a window left
    // unmoved by mistake fails there. The two rows with gravity 0 and 10 expect exactly this
    // position back.
    window_geometry g = place_in_frame({-7, -9, c.width, c.height, c.border}, c.frame, c.gravity);
    EXPECT_EQ(g.x, c.want_x);
    EXPECT_EQ(g.y, c.want_y);
    // The function returns a whole geometry, so the size is checked too: placement must hand it
    // through even when the window is larger than the frame, as 201 x 101 in 11 x 11.
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
}

// The far side is frame start + frame size - window size - one border: 800 - 200 - 1 = 599, and
// for the frame at 400, 300 it is 400 + 400 - 200 - 1 = 599. The middle is half the frame less
// half the window less one border, 400 - 100 - 1 = 299. With odd sizes and no border it is 11 / 2
// - 201 / 2 = 5 - 100 = -95, so a window too large for its frame sticks out on both sides.
INSTANTIATE_TEST_SUITE_P(
    cases, place_rule,
    ::testing::Values(place_case{"northwest at the frame's corner",
                                 NorthWestGravity,
                                 200,
                                 100,
                                 1,
                                 {10, 20, 800, 600},
                                 10,
                                 20},
                      place_case{"center halves inside the borders", CenterGravity, 200, 100, 1,
                                 frame_800x600, 299, 249},
                      place_case{"southeast subtracts one border", SouthEastGravity, 200, 100, 1,
                                 frame_800x600, 599, 499},
                      place_case{"north centres x only", NorthGravity, 200, 100, 1, frame_800x600,
                                 299, 0},
                      place_case{"east", EastGravity, 200, 100, 1, frame_800x600, 599, 249},
                      place_case{"southwest", SouthWestGravity, 200, 100, 1, frame_800x600, 0, 499},
                      place_case{"south", SouthGravity, 200, 100, 1, frame_800x600, 299, 499},
                      place_case{"west", WestGravity, 200, 100, 1, frame_800x600, 0, 249},
                      place_case{"northeast", NorthEastGravity, 200, 100, 1, frame_800x600, 599, 0},
                      place_case{"halves truncate toward zero for odd sizes",
                                 CenterGravity,
                                 201,
                                 101,
                                 0,
                                 {0, 0, 11, 11},
                                 5 - 100,
                                 5 - 50},
                      place_case{"a frame off the origin",
                                 SouthEastGravity,
                                 200,
                                 100,
                                 1,
                                 {400, 300, 400, 300},
                                 599,
                                 499},
                      place_case{"an unknown gravity leaves the position alone", 0, 200, 100, 1,
                                 frame_800x600, -7, -9},
                      place_case{"a gravity above 9 leaves the position alone", 10, 200, 100, 1,
                                 frame_800x600, -7, -9}));

// One row of the table for the last step, which pulls an oversized window back after gravity has
// placed it.
struct room_case {
    std::string what;
    // Holds x, y, width, height and border in that order. The border lies outside the size, so 796
    // wide with border 1 takes up 798.
    window_geometry placed; // after placement by gravity
    area frame;
    // The area the window may be moved into. It is wider or higher than the frame where a dialog
    // may overlap its neighbours, and starts lower than the head where a dock takes the top.
    area room;
    int want_x, want_y;
};

void PrintTo(const room_case& c, std::ostream* os) {
    *os << c.what;
}

class room_rule : public ::testing::TestWithParam<room_case> {};

TEST_P(room_rule, moves_a_window_larger_than_its_frame_only_as_far_as_needed) {
    const room_case& c = GetParam();
    // Frame and room have different jobs: the frame decides whether an axis may be moved at all,
    // the room decides how far. Swapping the two would still compile, as both are areas.
    window_geometry g = keep_inside_room(c.placed, c.frame, c.room);
    EXPECT_EQ(g.x, c.want_x);
    EXPECT_EQ(g.y, c.want_y);
    EXPECT_EQ(g.width, c.placed.width) << "the size stays";
    EXPECT_EQ(g.height, c.placed.height);
}

// A dialog of 796 x 485 (border 1, 798 x 487 outside) centred on half of a
// 1022 x 768 head: 254 - 398 = -144 from the frame's left edge.
const area left_half{0, 0, 511, 768};
// A dialog centred here starts at 511 - 144 = 367 and would end at 367 + 798 = 1165, beyond the
// head's 1022. It is moved left to 1022 - 798 = 224.
const area right_half{511, 0, 511, 768};
const area head_1022{0, 0, 1022, 768};

// Each axis is judged alone. In the last row the outer width of 302 fits the 511 of the frame, so
// x stays at -5 although that is off the head, while the outer height of 487 exceeds 384 and y
// goes from -100 to 0. When the window is larger than the room as well, 1102 against 1022, the
// start edge wins and x becomes 0, which keeps its top left corner in view.
INSTANTIATE_TEST_SUITE_P(
    cases, room_rule,
    ::testing::Values(room_case{"off the head's left edge: moved right to it",
                                {-144, 140, 796, 485, 1},
                                left_half,
                                head_1022,
                                0,
                                140},
                      room_case{"off the head's right edge: moved left to it",
                                {511 - 144, 140, 796, 485, 1},
                                right_half,
                                head_1022,
                                1022 - 798,
                                140},
                      room_case{"inside the room already: stays",
                                {100, 140, 796, 485, 1},
                                left_half,
                                head_1022,
                                100,
                                140},
                      room_case{"a window inside its frame is never moved, even out of the room",
                                {-20, -30, 200, 100, 1},
                                {-50, -50, 400, 300},
                                head_1022,
                                -20,
                                -30},
                      room_case{"kept clear of a dock at the top",
                                {0, 10, 796, 485, 1},
                                {0, 24, 1022, 300},
                                {0, 24, 1022, 744},
                                0,
                                24},
                      room_case{"larger than the room: at its start",
                                {-300, 5, 1100, 485, 1},
                                left_half,
                                head_1022,
                                0,
                                5},
                      room_case{"each axis on its own: only the height is larger than the frame",
                                {-5, -100, 300, 485, 1},
                                {0, 0, 511, 384},
                                head_1022,
                                -5,
                                0}));

} // namespace
