// The selection store without a server: what the setters keep and what
// cut buffer 0 would receive.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/state.h"
#include "selection/selection.h"

namespace {

struct store_case {
    const char* what;
    bool as_chars; // set_selection_chars instead of set_selection_text
    std::string given;
    std::size_t n; // for set_selection_chars
    std::string text;
    // Differs from the size of the text for set_selection_chars, which counts the closing zero
    // byte too: 5 characters give 6, and none give 1.
    std::size_t length;
};

class selection_store_test : public ::testing::Test {
  protected:
    // The store lives in the global wm, so it is emptied to keep one test's text out of the next.
    void TearDown() override { clear_selection_store(); }
};

TEST_F(selection_store_test, setters_keep_the_text_and_the_cut_buffer_length) {
    const store_case cases[] = {
        {"text", false, "hello", 0, "hello", 5},
        {"empty text", false, "", 0, "", 0},
        {"characters, with the zero byte counted", true, "hello", 5, "hello", 6},
        {"the first n characters only", true, "hello world", 5, "hello", 6},
        {"no characters", true, "", 0, "", 1},
    };
    ASSERT_EQ(wm.display, nullptr) << "these cases run without a server";
    // The store is not cleared between cases, so each setter must also replace what the last one
    // left: the empty text follows "hello".
    for (const store_case& c : cases) {
        if (c.as_chars)
            set_selection_chars(c.given.c_str(), c.n);
        else
            set_selection_text(c.given);
        // Must hold before the text is dereferenced below.
        ASSERT_TRUE(wm.selection.text.has_value()) << c.what;
        EXPECT_EQ(*wm.selection.text, c.text) << c.what;
        EXPECT_EQ(wm.selection.length, c.length) << c.what;
        // The manager's own text is handed out without asking anyone.
        EXPECT_EQ(get_selection_text(), c.text) << c.what;
    }
}

TEST_F(selection_store_test, cleared_store_holds_nothing) {
    set_selection_text("gone soon");
    clear_selection_store();
    // A cleared store differs from one holding an empty text, which still has a value.
    EXPECT_FALSE(wm.selection.text.has_value());
    EXPECT_EQ(wm.selection.length, 0u);
    EXPECT_EQ(get_selection_text(), std::nullopt) << "no server to ask";
}

} // namespace
