// Number pools hand out the lowest free number and reuse freed ones at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/number.h"

namespace {
// Each request changes the pool, so out lists the numbers in the order they were handed out and a
// later call carries on from there.
std::vector<int> request(number_pool& p, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(number_pool_request(p));
    return out;
}
} // namespace

TEST(number_pool, gives_the_lowest_free_number) {
    number_pool* p = number_pool_new();
    EXPECT_EQ(request(*p, 3), (std::vector<int>{0, 1, 2}));
    number_pool_release(*p, 1);
    EXPECT_FALSE(p->taken.contains(1));
    EXPECT_EQ(number_pool_request(*p), 1);
    EXPECT_EQ(number_pool_request(*p), 3);
    // All of 0 to 3 are held here. Freeing 0 and 2 leaves two gaps, so three requests fill 0 and 2
    // and then go past the held 3 to 4.
    number_pool_release(*p, 0);
    number_pool_release(*p, 2);
    EXPECT_EQ(request(*p, 3), (std::vector<int>{0, 2, 4}));
    number_pool_free(p);
}

TEST(number_pool, add_reserves_a_number_once) {
    number_pool p;
    EXPECT_TRUE(number_pool_add(p, 5));
    EXPECT_FALSE(number_pool_add(p, 5));
    // The reserved 5 is stepped over: six requests give 0 to 4 and then 6.
    EXPECT_EQ(request(p, 6), (std::vector<int>{0, 1, 2, 3, 4, 6}));
}

TEST(number_pool, many_numbers_stay_dense) {
    number_pool p;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(number_pool_request(p), i);
    // The higher number is freed first, so getting 10 before 500 shows that the order of release
    // does not matter.
    number_pool_release(p, 500);
    number_pool_release(p, 10);
    EXPECT_EQ(number_pool_request(p), 10);
    EXPECT_EQ(number_pool_request(p), 500);
    EXPECT_EQ(number_pool_request(p), 1000);
}

TEST(number_pool, releasing_a_negative_number_is_reported_and_harmless) {
    number_pool p;
    request(p, 2);
    // The capture spans both releases, so a single newline in the output proves that the second
    // one printed nothing.
    testing::internal::CaptureStdout();
    number_pool_release(p, -1);
    number_pool_release(p, 7); // not held: silent
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("paneward:number:"), std::string::npos) << out;
    EXPECT_NE(out.find("Attempt to release -1!\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(p.taken.contains(0));
    EXPECT_TRUE(p.taken.contains(1));
    EXPECT_EQ(number_pool_request(p), 2);
}
