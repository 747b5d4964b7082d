// The layout algorithms over plain frame lists: split sizes, removal, edge
// moves and resizing, neighbours, the last frame, labels and the undo bound.
#include "frame_fixture.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "model/focus.h"
#include "model/layout.h"
#include "model/split.h"

namespace {

using frame_layout = frame_fixture;

// Drives the layout functions on hand-made frames and compares the resulting geometry, as plain
// rects, with worked-out values. The two parametrised suites build a layout with add_frame, apply
// one removal or resize, then read the screen's list back through rects_of, so list order is
// checked along with the sizes. The fixture starts each test with a fresh number pool, which lets
// the removal suite treat a frame's index as its number. The later tests cover neighbours,
// last_frame, labels and undo; several of them read settings or counters in the shared wm, so they
// set those before the call.
std::vector<rect> rects_of(screen_info& s) {
    std::vector<rect> out;
    for (frame& f : each<frame>(s.frame_list))
        out.push_back(rect_of(f));
    return out;
}

// A plain number is the size to keep, while a negative one is the size to give away: -100 of 1000
// keeps 900. A fraction is taken of the whole size and cut towards zero, so 2/3 gives 666. A
// negative fraction is not counted from the far end: -1/3 gives -333, not 667. The result is not
// limited to the frame either, as 3/2 gives 1500, so a caller cannot take it for a usable size.
TEST(parse_split, words_give_the_kept_size_of_a_1000_pixel_frame) {
    struct split_case {
        const char* word;
        std::optional<int> keep;
    };
    // Text after a number is ignored, so 300px is 300 and 1/x falls back to the plain 1, while a
    // word without a leading number gives nullopt, which is distinct from a valid 0. A zero
    // denominator yields 0 instead of a division. Values beyond int are clamped before the
    // negative rule applies: -99999999999 becomes INT_MIN, and adding the 1000 pixels gives
    // INT_MIN + 1000.
    const split_case cases[] = {
        {"300", 300},
        {"1/3", 333},
        {"2/3", 666},
        {"-100", 900},
        {"0", 0},
        {"1/0", 0},
        {"half", std::nullopt},
        {"300px", 300},
        {" 12", 12},
        {"1/ 4", 250},
        {"1/x", 1},
        {"-1/3", -333},
        {"3/2", 1500},
        {"+7", 7},
        {"", std::nullopt},
        {"/3", std::nullopt},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN + 1000},
    };
    for (const split_case& c : cases)
        EXPECT_EQ(parse_split(c.word, 1000), c.keep) << "'" << c.word << "'";
}

TEST_F(frame_layout, a_split_keeps_its_size_in_the_split_direction_and_gives_the_rest_away) {
    frame& f = add_frame(0, 0, 1000, 700);
    // This record is in no list and took no number from the pool: the split works on geometry
    // alone, and linking the new frame is a separate step.
    frame fresh;
    split_frame_geometry(f, fresh, false, 300);
    EXPECT_EQ(rect_of(f), (rect{0, 0, 300, 700}));
    EXPECT_EQ(rect_of(fresh), (rect{300, 0, 700, 700}));

    // The second split starts from the 300 by 700 left by the first, now top and bottom: 200 stays
    // and 700 - 200 = 500 goes to fresh. Reusing fresh also shows that its old x of 300 is
    // overwritten with 0.
    split_frame_geometry(f, fresh, true, 200);
    EXPECT_EQ(rect_of(f), (rect{0, 0, 300, 200}));
    EXPECT_EQ(rect_of(fresh), (rect{0, 200, 300, 500}));
}

struct removal_case {
    const char* name;
    std::vector<rect> before;
    // Index into before. It doubles as the expected frame number, because the frames are created
    // in this order from an empty pool.
    int removed;
    std::vector<rect> after;
};

class frame_removal : public frame_fixture, public ::testing::WithParamInterface<removal_case> {};

TEST_P(frame_removal, neighbours_take_the_area_of_the_removed_frame) {
    const removal_case& c = GetParam();
    std::vector<frame*> frames;
    for (const rect& r : c.before)
        frames.push_back(&add_frame(r.x, r.y, r.width, r.height));
    // The list now holds one frame less, and the pointer to the removed frame must not be used
    // again.
    take_out_frame(*frames[static_cast<std::size_t>(c.removed)]);
    // The list is compared in order, so the survivors must keep their relative places as well as
    // take the right area. In the column case the first frame becomes 200 + 300 = 500 high and the
    // third stays untouched.
    EXPECT_EQ(rects_of(wm.screens[0]), c.after) << c.name;
    // Its number went back to the pool.
    EXPECT_EQ(number_pool_request(*wm.frame_numbers), c.removed) << c.name;
}

// A neighbour grows in one direction and the growth stands only if it covers no other frame. In
// the quarter case, widening the left frame from 500 to 1000 would run over the frame at 500,350,
// so that frame instead moves up to y 0 and becomes 700 high. The pinwheel is 900 by 900 on a
// screen 700 high, which is fine here since these are bare records.
INSTANTIATE_TEST_SUITE_P(
    cases, frame_removal,
    ::testing::Values(
        removal_case{"right of two side by side",
                     {{0, 0, 500, 700}, {500, 0, 500, 700}},
                     1,
                     {{0, 0, 1000, 700}}},
        removal_case{"left of two side by side",
                     {{0, 0, 500, 700}, {500, 0, 500, 700}},
                     0,
                     {{0, 0, 1000, 700}}},
        removal_case{"bottom of two stacked",
                     {{0, 0, 1000, 350}, {0, 350, 1000, 350}},
                     1,
                     {{0, 0, 1000, 700}}},
        // The tall frame's horizontal attempt would cover the bottom-right
        // frame; the bottom-right frame's vertical attempt stands.
        removal_case{"top-right quarter beside a tall left frame",
                     {{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 500, 350}},
                     1,
                     {{0, 0, 500, 700}, {500, 0, 500, 700}}},
        // Several neighbours may each take a part.
        removal_case{"top frame above two halves",
                     {{0, 0, 1000, 350}, {0, 350, 500, 350}, {500, 350, 500, 350}},
                     0,
                     {{0, 0, 500, 700}, {500, 0, 500, 700}}},
        // In a pinwheel no neighbour can grow over the centre without
        // covering another one: the centre stays uncovered.
        removal_case{
            "centre of a pinwheel",
            {{0, 0, 600, 300},
             {600, 0, 300, 600},
             {300, 600, 600, 300},
             {0, 300, 300, 600},
             {300, 300, 300, 300}},
            4,
            {{0, 0, 600, 300}, {600, 0, 300, 600}, {300, 600, 600, 300}, {0, 300, 300, 600}}},
        // With a neighbour exactly as wide, the first in list order wins.
        removal_case{"middle of three in a column",
                     {{0, 0, 1000, 200}, {0, 200, 1000, 300}, {0, 500, 1000, 200}},
                     1,
                     {{0, 0, 1000, 500}, {0, 500, 1000, 200}}}));

struct resize_case {
    const char* name;
    std::vector<rect> before;
    int resized;
    bool width;
    // Signed pixels added to the size of the resized frame: 10 takes 500 to 510, -30 takes it to
    // 470. Which edge moves does not depend on the sign.
    int amount;
    std::vector<rect> after;
};

class frame_resizing : public frame_fixture, public ::testing::WithParamInterface<resize_case> {};

TEST_P(frame_resizing, moves_the_edge_and_every_frame_along_it_or_nothing) {
    const resize_case& c = GetParam();
    std::vector<frame*> frames;
    for (const rect& r : c.before)
        frames.push_back(&add_frame(r.x, r.y, r.width, r.height));
    frame& f = *frames[static_cast<std::size_t>(c.resized)];
    if (c.width)
        resize_frame_width(f, c.amount);
    else
        resize_frame_height(f, c.amount);
    EXPECT_EQ(rects_of(wm.screens[0]), c.after) << c.name;
    // The records are the same ones: a refused resize restores them in place.
    std::size_t i = 0;
    // Comparing addresses catches a rollback that rebuilds the list with equal geometry, which
    // would leave other holders of a frame pointer with a stale one.
    for (frame& g : each<frame>(wm.screens[0].frame_list))
        EXPECT_EQ(&g, frames[i++]) << c.name;
}

// Used both as the starting layout and, for a resize that must change nothing, as the expected
// result.
const std::vector<rect> side_by_side = {{0, 0, 500, 700}, {500, 0, 500, 700}};
const std::vector<rect> left_and_column = {
    {0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 500, 350}};

// The far edge of the frame moves unless it already touches the end of the area, in which case the
// near edge does. The size limit is strict: 500 - 498 = 2 is refused, and so is a neighbour going
// from 12 to 2, but one going from 13 to 3 passes. A refusal must undo the frames already moved,
// not just the one at fault. In the chain case the edge at x 500 goes to 510 for four frames,
// three by their right side and one by its left.
INSTANTIATE_TEST_SUITE_P(
    cases, frame_resizing,
    ::testing::Values(
        resize_case{"left of two grows to the right",
                    side_by_side,
                    0,
                    true,
                    10,
                    {{0, 0, 510, 700}, {510, 0, 490, 700}}},
        resize_case{"right of two touches the area's right edge: grows to the left",
                    side_by_side,
                    1,
                    true,
                    10,
                    {{0, 0, 490, 700}, {490, 0, 510, 700}}},
        resize_case{"shrinking moves the same edge inwards",
                    side_by_side,
                    0,
                    true,
                    -30,
                    {{0, 0, 470, 700}, {470, 0, 530, 700}}},
        resize_case{"a frame spanning the whole height cannot change its height", side_by_side, 0,
                    false, 10, side_by_side},
        resize_case{"amount 0 changes nothing", side_by_side, 0, true, 0, side_by_side},
        resize_case{"a result at twice the border or less changes nothing", side_by_side, 0, true,
                    -498, side_by_side},
        resize_case{"growing the tall frame narrows both frames of the column",
                    left_and_column,
                    0,
                    true,
                    10,
                    {{0, 0, 510, 700}, {510, 0, 490, 350}, {510, 350, 490, 350}}},
        resize_case{
            "a neighbour falling to twice the border refuses the whole resize",
            {{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 12, 350}, {512, 350, 488, 350}},
            0,
            true,
            10,
            {{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 12, 350}, {512, 350, 488, 350}}},
        resize_case{
            "a neighbour left with three pixels is still allowed",
            {{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 13, 350}, {513, 350, 487, 350}},
            0,
            true,
            10,
            {{0, 0, 510, 700}, {510, 0, 490, 350}, {510, 350, 3, 350}, {513, 350, 487, 350}}},
        // The right frame reaches above and below the grown one: its left edge
        // moves, and with it the right edges of the frames above and below.
        resize_case{"a chain above and below follows the moved edge",
                    {{0, 0, 500, 200}, {0, 200, 500, 300}, {0, 500, 500, 200}, {500, 0, 500, 700}},
                    1,
                    true,
                    10,
                    {{0, 0, 510, 200}, {0, 200, 510, 300}, {0, 500, 510, 200}, {510, 0, 490, 700}}},
        resize_case{"heights: the bottom edge moves, the frame below follows",
                    {{0, 0, 1000, 350}, {0, 350, 1000, 350}},
                    0,
                    false,
                    25,
                    {{0, 0, 1000, 375}, {0, 375, 1000, 325}}},
        resize_case{"heights: the bottom frame grows upwards",
                    {{0, 0, 1000, 350}, {0, 350, 1000, 350}},
                    1,
                    false,
                    25,
                    {{0, 0, 1000, 325}, {0, 325, 1000, 375}}},
        // Overlapping frames, as a restored text can make, would send the
        // walk round in a circle; the walk is bounded and the resize refused.
        resize_case{
            "overlapping frames do not send the edge walk round forever",
            {{0, 100, 500, 300}, {0, 100, 500, 300}, {500, 0, 500, 300}, {500, 0, 500, 300}},
            0,
            true,
            10,
            {{0, 100, 500, 300}, {0, 100, 500, 300}, {500, 0, 500, 300}, {500, 0, 500, 300}}}));

// The lookup takes the frame's top-left corner and steps across the side asked for. From left,
// whose top is y 0, the step right lands in the upper frame of the column; from bottom_right, at y
// 350, the step left still lands inside the full-height left frame. At the edge of the layout
// there is nothing to land in and the result is null.
TEST_F(frame_layout, directional_neighbours_contain_the_top_left_corner) {
    // Two side by side.
    frame& left = add_frame(0, 0, 500, 700);
    frame& right = add_frame(500, 0, 500, 700);
    EXPECT_EQ(neighbour_right(left), &right);
    EXPECT_EQ(neighbour_right(right), nullptr);
    EXPECT_EQ(neighbour_left(right), &left);
    EXPECT_EQ(neighbour_above(left), nullptr);

    // A full-height left frame beside a right column split in two.
    right.height = 350;
    // The right frame was shortened to 350 first, so the two halves of the column meet at y 350
    // without overlapping and a point belongs to one frame.
    frame& bottom_right = add_frame(500, 350, 500, 350);
    EXPECT_EQ(neighbour_right(left), &right);
    EXPECT_EQ(neighbour_left(bottom_right), &left);
    EXPECT_EQ(neighbour_below(right), &bottom_right);
    EXPECT_EQ(neighbour_above(bottom_right), &right);
}

// The frame below spans x 100 to 300, so b covers 150 of its 200 pixels and a just 50, yet a is
// chosen because it holds x 100. The relation is therefore not symmetric: a is above the lower
// frame, but nothing is below a.
TEST_F(frame_layout, the_neighbour_above_holds_the_x_of_the_corner_not_most_of_the_side) {
    frame& a = add_frame(0, 0, 150, 100);
    frame& b = add_frame(150, 0, 150, 100);
    frame& below = add_frame(100, 100, 200, 100);
    EXPECT_EQ(neighbour_above(below), &a);
    EXPECT_EQ(neighbour_below(a), nullptr) << "x 0 lies outside the frame below";
    EXPECT_EQ(neighbour_below(b), &below) << "x 150 lies inside the frame below";
}

TEST_F(frame_layout, next_and_previous_wrap_and_a_lone_frame_is_its_own_neighbour) {
    frame& a = add_frame(0, 0, 1000, 700);
    EXPECT_EQ(next_frame(&a), &a);
    EXPECT_EQ(prev_frame(&a), &a);
    EXPECT_EQ(next_frame(nullptr), nullptr);
    a.width = 500;
    frame& b = add_frame(500, 0, 500, 700);
    EXPECT_EQ(next_frame(&a), &b);
    EXPECT_EQ(next_frame(&b), &a);
    EXPECT_EQ(prev_frame(&a), &b);
}

TEST_F(frame_layout, the_last_frame_is_the_most_recent_one_other_than_the_current) {
    // This has to come before the frames are added, since replacing the screens frees their frame
    // lists and the number pool.
    use_screens({{500, 700}, {500, 700}});
    frame& a = add_frame(0, 0, 500, 700, 0);
    EXPECT_EQ(last_frame(), nullptr) << "a single frame has no other";
    a.width = 250;
    frame& b = add_frame(250, 0, 250, 700, 0);
    frame& c = add_frame(0, 0, 500, 700, 1);
    // Touched in this order, c has the newest stamp and b the next. Once c is the current frame, b
    // is the answer even though it is on the other screen.
    for (frame* f : {&a, &b, &c})
        frame_touch(*f);
    wm.current_screen_number = 1;
    wm.screens[1].current_frame_number = c.number;
    EXPECT_EQ(last_frame(), &b);
    // The first of equal stamps wins.
    a.last_access = b.last_access;
    EXPECT_EQ(last_frame(), &a);
}

// A frame number below the length of framesels is labelled with the letter at that position, and a
// higher one with its own digits. With asdf, frame 2 is labelled d, so the key 2 must not select
// it. No frames exist in this test: the key lookup maps a key to a number, and whether such a
// frame exists is left to the caller.
TEST_F(frame_layout, labels_and_keys_follow_framesels_then_digits) {
    wm.set.framesels = "asdf";
    EXPECT_EQ(frame_label(0), " a ");
    EXPECT_EQ(frame_label(3), " f ");
    EXPECT_EQ(frame_label(4), " 4 ");
    EXPECT_EQ(frame_for_key('a'), 0);
    EXPECT_EQ(frame_for_key('f'), 3);
    EXPECT_EQ(frame_for_key('4'), 4);
    EXPECT_EQ(frame_for_key('9'), 9);
    EXPECT_EQ(frame_for_key('2'), -1) << "digits below the length of framesels choose nothing";
    EXPECT_EQ(frame_for_key('x'), -1);

    wm.set.framesels.clear();
    EXPECT_EQ(frame_label(10), " 10 ");
    EXPECT_EQ(frame_for_key('0'), 0);
    // A null character must not match the end of an empty framesels string and so pick frame 0.
    EXPECT_EQ(frame_for_key('\0'), -1);
}

TEST_F(frame_layout, the_undo_stack_holds_up_to_maxundos_plus_one_after_a_push) {
    add_frame(0, 0, 1000, 700);
    screen_info& s = wm.screens[0];
    wm.set.maxundos = 20;
    for (int i = 0; i < 22; ++i)
        push_undo(s);
    // The limit applies to the snapshots kept before the new one goes in: pushes 1 to 21 fill the
    // stack to 20 + 1, and the 22nd drops the oldest to make room. The counter is kept apart from
    // the list, so both are checked.
    EXPECT_EQ(wm.undo_count, 21);
    EXPECT_EQ(list_count(wm.undo_stack), 21u);
    trim_undo(20);
    EXPECT_EQ(wm.undo_count, 20);
    EXPECT_EQ(list_count(wm.undo_stack), 20u);

    // The stack still holds 20 snapshots here, so the first push under the new limit must drop
    // them all before adding its own.
    wm.set.maxundos = 0;
    for (int i = 0; i < 3; ++i) {
        push_undo(s);
        trim_undo(wm.set.maxundos + 1);
    }
    push_undo(s);
    EXPECT_EQ(wm.undo_count, 1) << "with maxundos 0 one snapshot remains after each push";

    // Newest first, and each holds the screen's layout text.
    frame_snapshot* newest = newest_undo();
    ASSERT_NE(newest, nullptr);
    // The layout has not changed since the push, so writing it out again must give the stored
    // text.
    EXPECT_EQ(newest->text, layout_to_text(s));
    EXPECT_EQ(newest->screen, &s);
}

} // namespace
