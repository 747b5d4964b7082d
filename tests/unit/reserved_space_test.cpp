// Reserved space without a server: what a dock's strut keeps free on a head,
// and the margins the frames then keep.
#include <gtest/gtest.h>

#include <string>

#include "model/reserved.h"

// Found by GoogleTest for the messages of failed comparisons.
void PrintTo(const edge_sizes& e, std::ostream* os) {
    *os << e.left << " " << e.top << " " << e.right << " " << e.bottom;
}

namespace {

// The strut follows the order of _NET_WM_STRUT_PARTIAL: widths for left, right, top and bottom,
// then a start and end pair for each of them. The wanted sizes are ordered differently: left, top,
// right, bottom.
struct reservation_case {
    // Also becomes the end of the test's name, so it must be unique and free of spaces.
    std::string what;
    area head;
    area dock;
    long strut[12];
    edge_sizes want;
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// reservation_case.
void PrintTo(const reservation_case& c, std::ostream* os) {
    *os << c.what;
}

// Two 800 x 600 heads side by side on a 1600 x 600 root.
const area root{0, 0, 1600, 600};
const area left_head{0, 0, 800, 600};
const area right_head{800, 0, 800, 600};
// As the end of a range this lies far beyond the 1600 pixels of the root, so such a range covers
// every head.
constexpr long whole = 1L << 30;

class dock_reservations : public ::testing::TestWithParam<reservation_case> {};

TEST_P(dock_reservations, keep_room_on_the_head_the_dock_touches) {
    const reservation_case& c = GetParam();
    EXPECT_EQ(dock_reservation(c.head, root, c.dock, c.strut), c.want);
}

// Strut widths count from the edge of the root, not of the head. The right panel's 830 reaches
// from 1600 back to 770, which takes 30 pixels from the left head, ending at 800. The left panel's
// 840 reaches 40 pixels into the right head, starting at 800. Where a range spans both heads, the
// dock's own rectangle decides which head gives up room.
INSTANTIATE_TEST_SUITE_P(
    cases, dock_reservations,
    ::testing::Values(
        reservation_case{"top_bar_on_its_head",
                         left_head,
                         {0, 0, 800, 24},
                         {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0},
                         {0, 24, 0, 0}},
        reservation_case{"top_bar_not_on_the_other_head",
                         right_head,
                         {0, 0, 800, 24},
                         {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0},
                         {}},
        reservation_case{"a_range_over_both_heads_counts_where_the_dock_is",
                         right_head,
                         {800, 576, 800, 24},
                         {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, whole},
                         {0, 0, 0, 24}},
        reservation_case{"a_right_panel_of_the_left_head",
                         left_head,
                         {770, 0, 30, 600},
                         {0, 830, 0, 0, 0, 0, 0, 599, 0, 0, 0, 0},
                         {0, 0, 30, 0}},
        reservation_case{"the_right_panel_seen_from_the_right_head",
                         right_head,
                         {770, 0, 30, 600},
                         {0, 830, 0, 0, 0, 0, 0, 599, 0, 0, 0, 0},
                         {}},
        reservation_case{"a_left_panel_of_the_right_head",
                         right_head,
                         {800, 0, 40, 600},
                         {840, 0, 0, 0, 0, 599, 0, 0, 0, 0, 0, 0},
                         {40, 0, 0, 0}},
        reservation_case{"a_range_beside_the_head",
                         left_head,
                         {0, 0, 800, 24},
                         {0, 0, 24, 0, 0, 0, 0, 0, 900, 1000, 0, 0},
                         {}},
        reservation_case{"a_backwards_range",
                         left_head,
                         {0, 0, 800, 24},
                         {0, 0, 24, 0, 0, 0, 0, 0, 799, 0, 0, 0},
                         {}},
        reservation_case{"negative_widths",
                         left_head,
                         {0, 0, 800, 24},
                         {-5, -5, -24, -5, 0, whole, 0, whole, 0, whole, 0, whole},
                         {}},
        reservation_case{"widths_beyond_the_root_stop_at_the_head",
                         left_head,
                         {0, 0, 800, 24},
                         {0, 0, 99999, 0, 0, 0, 0, 0, 0, 799, 0, 0},
                         {0, 600, 0, 0}},
        reservation_case{
            "an_empty_dock", left_head, {0, 0, 0, 0}, {0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0}, {}}),
    [](const ::testing::TestParamInfo<reservation_case>& info) { return info.param.what; });

TEST(effective_margins, take_the_larger_of_padding_and_reservation_per_side) {
    screen_info s;
    s.width = 800;
    s.height = 600;
    // Reserved are 24 at the top and 30 at the right. With a padding of 10 all round, those two
    // sides take the reservation and the others keep 10; with a top padding of 50, the padding
    // wins there.
    s.reserved = {0, 24, 30, 0};
    EXPECT_EQ(effective_margins(s, {10, 10, 10, 10}), (edge_sizes{10, 24, 30, 10}));
    EXPECT_EQ(effective_margins(s, {0, 50, 0, 0}), (edge_sizes{0, 50, 30, 0}));
    // An axis the reservations would fill keeps the padding alone.
    s.reserved = {0, 600, 0, 0};
    EXPECT_EQ(effective_margins(s, {5, 6, 7, 8}), (edge_sizes{5, 6, 7, 8}));
    // The two sides of an axis count together: neither 400 fills the width alone, but their sum is
    // the whole 800, so left and right fall back to 5 and 7.
    s.reserved = {400, 0, 400, 0};
    EXPECT_EQ(effective_margins(s, {5, 6, 7, 8}), (edge_sizes{5, 6, 7, 8}));
    // A negative padding holds where no dock reserves room.
    s.reserved = {0, 24, 0, 0};
    // A plain maximum would turn the left -10 into 0. A side with no reservation keeps its padding
    // even below zero, while the top takes 24 over -5.
    EXPECT_EQ(effective_margins(s, {-10, -5, 0, -3}), (edge_sizes{-10, 24, 0, -3}));
}

} // namespace
