// UTF-8 without a server: cleaning names, Latin-1, stepping and cutting at characters.
#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

namespace {

// Checks the UTF-8 helpers on bytes written out by hand: cleaning text, converting Latin-1,
// stepping between characters and cutting at a byte limit. The cleaning and Latin-1 cases build
// their expected text from this replacement character, U+FFFD, held as a string so that it can be
// joined with +. The stepping and cutting tests work with byte offsets, not character counts.
const std::string fffd = "\xef\xbf\xbd";

struct clean_case {
    const char* what;
    std::string bytes;
    std::string clean;
};

class clean_utf8_names : public testing::TestWithParam<clean_case> {};

TEST_P(clean_utf8_names, replace_what_is_no_character_or_a_control) {
    EXPECT_EQ(clean_utf8(GetParam().bytes), GetParam().clean);
}

// The bytes e6 97 begin a valid three-byte character, so together they give one replacement. Bytes
// that can begin no character, as in the overlong and surrogate cases, give one each. The zero
// byte case passes its length of 3, since the string would otherwise end after the a.
INSTANTIATE_TEST_SUITE_P(
    cases, clean_utf8_names,
    testing::Values(
        clean_case{"well_formed", "Gr\u00fc\u00dfe \u2014 \u65e5\u672c \U0001F600",
                   "Gr\u00fc\u00dfe \u2014 \u65e5\u672c \U0001F600"},
        clean_case{"stray_continuation", "a\x80z", "a" + fffd + "z"},
        clean_case{"invalid_lead", "a\xff\xfez", "a" + fffd + fffd + "z"},
        clean_case{"broken_sequence_is_one_replacement", "a\xe6\x97z", "a" + fffd + "z"},
        clean_case{"cut_off_at_the_end", "a\xe6\x97", "a" + fffd},
        clean_case{"overlong", "\xc0\xaf\xe0\x80\xaf", fffd + fffd + fffd + fffd + fffd},
        clean_case{"surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
        clean_case{"past_the_last_code_point", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
        clean_case{"controls_and_del", "a\tb\x1b[m\x7f", "a" + fffd + "b" + fffd + "[m" + fffd},
        clean_case{"zero_byte", std::string("a\0b", 3), "a" + fffd + "b"}),
    [](const testing::TestParamInfo<clean_case>& info) { return info.param.what; });

TEST(latin1, every_byte_is_its_code_point_and_controls_are_replaced) {
    EXPECT_EQ(latin1_to_utf8("Gr\xfc\xdf\xe9"), "Gr\u00fc\u00df\u00e9");
    // 0xa0 lies just past the control range 0x80 to 0x9f, so it stays as a no-break space.
    EXPECT_EQ(latin1_to_utf8("a\x01\x7f\xa0"), "a" + fffd + fffd + "\u00a0");
}

TEST(utf8_steps, next_and_prev_land_on_character_starts) {
    const std::string text = "a\u00fc\u65e5\U0001F600z"; // 1, 2, 3, 4, 1 bytes
    const std::vector<std::size_t> starts = {0, 1, 3, 6, 10, 11};
    // The last entry, 11, is the end of the text, so stepping back from the end is covered too.
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        EXPECT_EQ(utf8_next(text, starts[k]), starts[k + 1]);
        EXPECT_EQ(utf8_prev(text, starts[k + 1]), starts[k]);
    }
    // Both steps stay put at their end of the text and do not run past it.
    EXPECT_EQ(utf8_next(text, text.size()), text.size());
    EXPECT_EQ(utf8_prev(text, 0), 0u);
    // Ill-formed bytes step one at a time (as U+FFFD each).
    EXPECT_EQ(utf8_prev("a\x80\x80", 3), 2u);
}

TEST(utf8_cut, never_splits_a_character) {
    const std::string text = "a\u00fc\u65e5";
    EXPECT_EQ(utf8_cut(text, 10), text);
    EXPECT_EQ(utf8_cut(text, 6), text);
    // Byte 5 lies inside the last character, which covers bytes 3 to 5, so the cut falls back to
    // 3.
    EXPECT_EQ(utf8_cut(text, 5), "a\u00fc");
    EXPECT_EQ(utf8_cut(text, 2), "a");
    EXPECT_EQ(utf8_cut(text, 0), "");
}

TEST(utf8_cut, a_cut_off_last_sequence_is_left_out) {
    EXPECT_EQ(utf8_complete_length("ab\xe6\x97"), 2u);
    EXPECT_EQ(utf8_complete_length("ab\xe6"), 2u);
    EXPECT_EQ(utf8_complete_length("ab\u65e5"), 5u);
    // Three of four bytes are present, and all three are dropped, which leaves only ab.
    EXPECT_EQ(utf8_complete_length("ab\xf0\x9f\x98"), 2u);
    EXPECT_EQ(utf8_complete_length("ab"), 2u);
}

} // namespace
