// Which old head each new head continues, over tables of head lists before
// and after a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitors/match.h"

namespace {

// The rectangle is given as position and size, not as two corners.
head_info named(const char* name, int x, int y, int w, int h) {
    return head_info{name, area{x, y, w, h}};
}
head_info unnamed(int x, int y, int w, int h) {
    return head_info{"", area{x, y, w, h}};
}

// An old index appears at most once in expected, since two new heads cannot continue the same old
// one.
struct matching_case {
    const char* name;
    std::vector<head_info> before;
    std::vector<head_info> after;
    std::vector<int> expected; // per head after: the index before, or -1
};

// The rows fix the order of the rules: equal names, then for unnamed heads the same rectangle, the
// same origin, the largest overlap, and last the order in the list. A new name does not fall back
// to the place of an old head with a different name, but it may take over an unnamed one there. In
// the overlap case the head at 100,10 shares 900 by 990 pixels with old head 0 and 100 by 990 with
// old head 1, so it continues 0; the one at 1500,10 touches old head 1 alone.
const matching_case matching_cases[] = {
    {"resized single head keeps its screen",
     {unnamed(0, 0, 1024, 768)},
     {unnamed(0, 0, 800, 600)},
     {0}},
    {"named head found by name after moving",
     {named("A", 0, 0, 1024, 768), named("B", 1024, 0, 1024, 768)},
     {named("B", 0, 0, 1024, 768), named("A", 1024, 0, 1024, 768)},
     {1, 0}},
    {"second head unplugged",
     {named("A", 0, 0, 1024, 768), named("B", 1024, 0, 1024, 768)},
     {named("A", 0, 0, 1024, 768)},
     {0}},
    {"first head unplugged, the other moves to the origin",
     {named("A", 0, 0, 1024, 768), named("B", 1024, 0, 800, 600)},
     {named("B", 0, 0, 800, 600)},
     {1}},
    {"head plugged in",
     {named("A", 0, 0, 1024, 768)},
     {named("A", 0, 0, 1024, 768), named("C", 1024, 0, 1024, 768)},
     {0, -1}},
    {"another monitor at the same place is a new head",
     {named("A", 0, 0, 1024, 768), named("B", 1024, 0, 1024, 768)},
     {named("A", 0, 0, 1024, 768), named("C", 1024, 0, 1024, 768)},
     {0, -1}},
    {"unnamed heads by the same rectangle, whatever the order",
     {unnamed(0, 0, 800, 600), unnamed(800, 0, 1024, 768)},
     {unnamed(800, 0, 1024, 768), unnamed(0, 0, 800, 600)},
     {1, 0}},
    {"unnamed heads by origin when resized",
     {unnamed(0, 0, 800, 600), unnamed(800, 0, 1024, 768)},
     {unnamed(0, 0, 640, 480), unnamed(800, 0, 1280, 1024)},
     {0, 1}},
    {"unnamed heads by the largest overlap when moved",
     {unnamed(0, 0, 1000, 1000), unnamed(1000, 0, 1000, 1000)},
     {unnamed(1500, 10, 1000, 1000), unnamed(100, 10, 1000, 1000)},
     {1, 0}},
    {"unnamed leftovers pair up in order",
     {unnamed(0, 0, 100, 100), unnamed(100, 0, 100, 100)},
     {unnamed(5000, 5000, 100, 100), unnamed(6000, 5000, 100, 100)},
     {0, 1}},
    {"an unnamed head gone from two",
     {unnamed(0, 0, 1024, 768), unnamed(1024, 0, 1024, 768)},
     {unnamed(1024, 0, 1024, 768)},
     {1}},
    {"a name where there was none continues by position",
     {unnamed(0, 0, 1024, 768)},
     {named("A", 0, 0, 1024, 768)},
     {0}},
    {"names first, then the unnamed rest by position",
     {named("A", 0, 0, 100, 100), unnamed(100, 0, 100, 100)},
     {unnamed(100, 0, 100, 100), named("A", 200, 0, 100, 100)},
     {1, 0}},
    {"everything new", {}, {named("A", 0, 0, 10, 10)}, {-1}},
    {"everything gone", {named("A", 0, 0, 10, 10)}, {}, {}},
    {"the same name twice takes each old head once",
     {named("A", 0, 0, 10, 10)},
     {named("A", 0, 0, 10, 10), named("A", 10, 0, 10, 10)},
     {0, -1}},
};

class head_matching : public ::testing::TestWithParam<matching_case> {};

TEST_P(head_matching, each_new_head_names_the_old_one_it_continues) {
    const matching_case& c = GetParam();
    // The whole vector is compared, so a result with too few or too many entries fails as well as
    // a wrong index.
    EXPECT_EQ(match_heads(c.before, c.after), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(tables, head_matching, ::testing::ValuesIn(matching_cases));

} // namespace
