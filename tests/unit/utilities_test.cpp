// Shared utilities: formatting, lists and the text helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/list.h"

// Checks the shared helpers one by one: formatting into a string of any length, the linked list,
// case-blind prefix comparison and the error line. The list tests share the item type and the
// values function, which turns a list into a vector so that order and content are compared at
// once. The list only links items that the tests own, so items must stay in place while they are
// linked.
TEST(format_alloc, expands_far_beyond_the_format_length) {
    std::string big(5000, 'x');
    std::string out = format_alloc("%s", big.c_str());
    EXPECT_EQ(out, big);
    EXPECT_EQ(format_alloc("%d-%s", 42, "a"), "42-a");
}

namespace {
// The link is part of the item, so one item can be on only one list at a time through it.
struct item {
    int value;
    list_link link;
};

std::vector<int> values(list_link& head) {
    std::vector<int> out;
    for (item& i : each<item>(head))
        out.push_back(i.value);
    return out;
}
} // namespace

TEST(list, insert_move_and_count) {
    list_link head;
    item a{1, {}}, b{2, {}}, c{3, {}};
    EXPECT_TRUE(list_is_empty(head));
    list_insert_back(a.link, head);
    list_insert_back(b.link, head);
    list_insert_front(c.link, head);
    EXPECT_EQ(values(head), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(list_count(head), 3u);
    // Moving takes the entry out of its old place itself, so no unlink is needed first.
    list_move_back(c.link, head);
    EXPECT_EQ(values(head), (std::vector<int>{1, 2, 3}));
    list_move_front(b.link, head);
    EXPECT_EQ(values(head), (std::vector<int>{2, 1, 3}));
    // After the reset the link counts as an empty list of its own, which the next check relies on.
    list_unlink_reset(a.link);
    EXPECT_TRUE(list_is_empty(a.link));
    EXPECT_EQ(values(head), (std::vector<int>{2, 3}));
}

TEST(list, walk_survives_unlinking_the_current_entry) {
    list_link head;
    // The vector gets its full size first. Growing it later would move the items and leave their
    // neighbours' links pointing at old memory.
    std::vector<item> items(5);
    for (int i = 0; i < 5; ++i) {
        items[i].value = i;
        list_insert_back(items[i].link, head);
    }
    // The walk has to know the next entry before the body unlinks the current one. Entries 0, 2
    // and 4 go, which covers both ends of the list.
    for (item& i : each<item>(head))
        if (i.value % 2 == 0)
            list_unlink(i.link);
    EXPECT_EQ(values(head), (std::vector<int>{1, 3}));
}

TEST(list, join_keeps_order_and_join_reset_empties_the_source) {
    list_link target, source, empty;
    item a{1, {}}, b{2, {}}, c{3, {}};
    list_insert_back(c.link, target);
    list_join(empty, target);
    EXPECT_EQ(values(target), (std::vector<int>{3}));
    list_insert_back(a.link, source);
    list_insert_back(b.link, source);
    // The source's entries go in front of the target's: 1, 2 joined to 3 gives 1, 2, 3.
    list_join_reset(source, target);
    EXPECT_TRUE(list_is_empty(source));
    EXPECT_EQ(values(target), (std::vector<int>{1, 2, 3}));
}

TEST(strncase_equal, is_a_case_insensitive_prefix_test) {
    // A length of 0 compares nothing and is true. A string that ends before n characters, like xt
    // with 5, is not equal.
    struct {
        const char *a, *b;
        std::size_t n;
        bool equal;
    } cases[] = {
        {"XTERM", "xtermina", 5, true}, {"xterm", "xt", 5, false}, {"abc", "xyz", 0, true},
        {"abc", "abd", 2, true},        {"abc", "abd", 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strncase_equal(c.a, c.b, c.n), c.equal) << c.a << " / " << c.b << " / " << c.n;
}

TEST(report_error, writes_the_prefix_with_the_file_stem) {
    // Capturing has to start before the call, because the message goes straight to standard
    // output. The expected text drops the directory and the extension of the path.
    testing::internal::CaptureStdout();
    report_error_at("src/windows/number.cpp", 12, "bad %s\n", "thing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "paneward:number:12: error: bad thing\n");
}
