// groups and their member numbers, without a server: records are made by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/number.h"
#include "core/state.h"
#include "model/group.h"
#include "model/window.h"

namespace {

// Exercises group membership, numbering and lookup on window records without a server. A new
// window joins the current group as withdrawn, gets a number when number_window_in_all_groups
// moves it to the numbered list, and goes back when it is unnumbered. The tests switch groups
// between these steps, since the current group matters at enrolment and not at numbering. Groups
// and the current one live in the shared wm, built in SetUp and destroyed in TearDown.
class groups : public ::testing::Test {
  protected:
    void SetUp() override { setup_groups(); }
    void TearDown() override { destroy_all_groups(); }

    // A window enrolled in the current group, as record creation does.
    managed_window& new_window() {
        windows_.push_back(std::make_unique<managed_window>());
        enrol_window(*wm.active_group, *windows_.back());
        return *windows_.back();
    }

    // Searches the numbered list alone, so -1 means either withdrawn or not a member at all. A
    // withdrawn record still carries its old number, which must not be read as one in use.
    static int member_number(window_group& g, managed_window& w) {
        struct group_member* m = lookup_member(g.numbered_members, w);
        return m ? m->number : -1;
    }

    static std::vector<int> numbers(window_group& g) {
        std::vector<int> out;
        for (struct group_member& m : each<struct group_member>(g.numbered_members))
            out.push_back(m.number);
        return out;
    }

    // Held by pointer so that references returned by new_window stay valid when the vector grows.
    // The windows outlive TearDown, so the groups are gone before the windows their members refer
    // to.
    std::vector<std::unique_ptr<managed_window>> windows_;
};

TEST_F(groups, start_with_the_current_default_group) {
    ASSERT_NE(wm.active_group, nullptr);
    EXPECT_EQ(wm.active_group->number, 0);
    EXPECT_EQ(*wm.active_group->name, "default");
    EXPECT_EQ(list_count(wm.all_groups), 1u);
    EXPECT_EQ(format_group_list(false).text, "0*default");
}

TEST_F(groups, number_members_by_the_lowest_free_number) {
    window_group& g = *wm.active_group;
    managed_window& a = new_window();
    managed_window& b = new_window();
    managed_window& c = new_window();
    EXPECT_EQ(member_number(g, a), -1) << "a withdrawn member has no number";
    for (managed_window* w : {&a, &b, &c})
        number_window_in_all_groups(*w);
    EXPECT_EQ(numbers(g), (std::vector<int>{0, 1, 2}));

    // Number 1 is free again although the withdrawn record still shows it. Numbering b once more
    // takes the lowest free number, which is 1, and puts it back between 0 and 2 instead of at the
    // end.
    unnumber_window_in_all_groups(b);
    EXPECT_EQ(numbers(g), (std::vector<int>{0, 2}));
    EXPECT_EQ(lookup_member(g.withdrawn_members, b)->number, 1) << "keeps its last value";
    number_window_in_all_groups(b);
    EXPECT_EQ(member_number(g, b), 1);
    EXPECT_EQ(numbers(g), (std::vector<int>{0, 1, 2})) << "kept in member order";

    unnumber_window_in_all_groups(a);
    // Unnumbering keeps the window as a member; dropping it removes the record from both lists.
    drop_window_from_all_groups(a);
    EXPECT_EQ(lookup_member(g.withdrawn_members, a), nullptr);
    EXPECT_EQ(lookup_member(g.numbered_members, a), nullptr);
}

TEST_F(groups, membership_is_decided_when_the_record_is_made) {
    window_group& a = *wm.active_group;
    managed_window& w = new_window();
    window_group* b = append_new_group(std::string("b"));
    // b is current when w gets its number, but w was enrolled in a and is numbered there.
    switch_to_group(b);
    number_window_in_all_groups(w);
    EXPECT_EQ(member_number(a, w), 0);
    EXPECT_EQ(lookup_member(b->numbered_members, w), nullptr);
}

TEST_F(groups, move_a_window_to_the_lowest_free_number_there) {
    window_group& home = *wm.active_group;
    managed_window& mover = new_window();
    number_window_in_all_groups(mover);
    window_group* target = append_new_group(std::string("work"));
    switch_to_group(target);
    managed_window& x = new_window();
    managed_window& y = new_window();
    number_window_in_all_groups(x);
    number_window_in_all_groups(y);

    // x and y hold 0 and 1 in the target, so the mover's old number 0 cannot be kept and it gets
    // 2.
    move_window_to_group(*target, mover);
    EXPECT_EQ(member_number(*target, mover), 2);
    EXPECT_TRUE(list_is_empty(home.numbered_members));
    EXPECT_FALSE(home.member_pool->taken.contains(0)) << "its old number is free again";

    // Into its own group: just the lowest free number there.
    unnumber_window_in_all_groups(x);
    // Moving within the same group is not a no-op: x gave up 0, so the mover goes from 2 down to
    // 0.
    move_window_to_group(*target, mover);
    EXPECT_EQ(member_number(*target, mover), 0);

    // A withdrawn window is never moved.
    move_window_to_group(home, x);
    EXPECT_NE(lookup_member(target->withdrawn_members, x), nullptr);
}

TEST_F(groups, merge_renumbers_into_the_target_and_leaves_the_source_empty) {
    window_group& target = *wm.active_group;
    managed_window& t0 = new_window();
    number_window_in_all_groups(t0);
    window_group* source = append_new_group(std::string("src"));
    switch_to_group(source);
    managed_window& s0 = new_window();
    managed_window& s1 = new_window();
    managed_window& gone = new_window();
    number_window_in_all_groups(s0);
    number_window_in_all_groups(s1);

    // Source numbers 0 and 1 are not carried over. The target already uses 0, so s0 and s1 become
    // 1 and 2 in their old order, and the withdrawn member goes along without a number.
    merge_group_into(*source, target);
    EXPECT_EQ(numbers(target), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(member_number(target, s0), 1);
    EXPECT_EQ(member_number(target, s1), 2);
    EXPECT_NE(lookup_member(target.withdrawn_members, gone), nullptr);
    EXPECT_TRUE(list_is_empty(source->numbered_members));
    EXPECT_TRUE(list_is_empty(source->withdrawn_members));
    EXPECT_EQ(lookup_group_by_number(source->number), source) << "the source remains";

    // Merging a group into itself must leave the members and their numbers as they are.
    merge_group_into(target, target);
    EXPECT_EQ(numbers(target), (std::vector<int>{0, 1, 2}));
}

TEST_F(groups, remove_only_empty_groups) {
    window_group* work = append_new_group(std::string("work"));
    window_group* extra = append_new_group(std::string("extra"));
    EXPECT_EQ(work->number, 1);
    EXPECT_EQ(remove_group(*work), remove_outcome::deleted);
    EXPECT_EQ(append_new_group(std::string("again"))->number, 1) << "numbers are reused";

    switch_to_group(extra);
    managed_window& w = new_window(); // withdrawn only
    // A withdrawn member counts too, because its window may be numbered again later and still
    // needs its group.
    EXPECT_EQ(remove_group(*extra), remove_outcome::non_empty);
    drop_window_from_all_groups(w);
    EXPECT_EQ(remove_group(*extra), remove_outcome::deleted);
    // The group named again has number 1 but was appended after extra, whose number is 2.
    // Following goes by place in the list, not by number.
    EXPECT_EQ(*wm.active_group->name, "again") << "the following group became current";
}

TEST_F(groups, removing_the_last_group_leaves_a_new_default) {
    window_group* only = wm.active_group;
    EXPECT_EQ(remove_group(*only), remove_outcome::deleted);
    ASSERT_NE(wm.active_group, nullptr);
    // The old group has to give back number 0 before its replacement asks for one, or the new
    // default would be number 1.
    EXPECT_EQ(wm.active_group->number, 0);
    EXPECT_EQ(*wm.active_group->name, "default");
    EXPECT_EQ(list_count(wm.all_groups), 1u);
}

// An exact number wins over a name, so 1 finds work and not 1st. Otherwise the text must be a
// prefix of a name, ignoring case: WO finds work, but works is longer than the name and finds
// nothing. A number too large to represent finds no group instead of wrapping round to a real one.
TEST_F(groups, look_up_by_number_then_by_name_prefix) {
    append_new_group(std::string("work"));
    append_new_group(std::string("1st"));
    append_new_group(std::optional<std::string>()); // a group without a name
    struct lookup_case {
        const char* text;
        int want; // -1: none
    } cases[] = {
        {"0", 0},      {"1", 1},  {"", 0},   {"w", 1}, {"WO", 1},
        {"works", -1}, {"1s", 2}, {"5", -1}, {"d", 0}, {"99999999999999999999", -1},
    };
    for (const lookup_case& c : cases) {
        window_group* g = lookup_group(c.text);
        EXPECT_EQ(g ? g->number : -1, c.want) << "'" << c.text << "'";
    }
    remove_group(*lookup_group_by_number(1));
    EXPECT_EQ(lookup_group("1")->number, 2) << "no group 1: the name that begins with 1";
}

TEST_F(groups, following_and_preceding_wrap_around) {
    window_group* first = wm.active_group;
    window_group* second = append_new_group(std::string("b"));
    // With two groups both directions lead to the other one, which shows the wrap backwards from
    // the first.
    EXPECT_EQ(following_group(), second);
    EXPECT_EQ(preceding_group(), second);
    switch_to_group(second);
    EXPECT_EQ(following_group(), first);
}

TEST_F(groups, list_the_groups_with_the_current_one_marked) {
    append_new_group(std::string("work"));
    group_list_text column = format_group_list(false);
    EXPECT_EQ(column.text, "0*default\n1-work");
    // The mark is a half-open range of offsets into text, here 0 to 10, and includes the newline
    // that follows the entry. The last entry has no newline, so once work is current the range is
    // 10 to 16.
    EXPECT_EQ(column.text.substr(column.mark_start, column.mark_end - column.mark_start),
              "0*default\n");
    switch_to_group(lookup_group("work"));
    column = format_group_list(false);
    EXPECT_EQ(column.text, "0-default\n1*work");
    EXPECT_EQ(column.text.substr(column.mark_start, column.mark_end - column.mark_start), "1*work");
    // In a row each entry is padded with a space on both sides, which gives two spaces between
    // entries. The first takes 11 characters, so the mark for work runs from 11 to 19, padding
    // included.
    group_list_text row = format_group_list(true);
    EXPECT_EQ(row.text, " 0-default  1*work ");
    EXPECT_EQ(row.text.substr(row.mark_start, row.mark_end - row.mark_start), " 1*work ");
}

} // namespace
