// Frame text and layout text: writing, reading back, clamping and the two diagnostics.
#include "frame_fixture.h"

#include <climits>
#include <string>
#include <vector>

#include "language/interpreter.h"

namespace {

using layout_text = frame_fixture;

// The diagnostic lines a call writes, with their prefix (source unit "frame").
template <typename F> std::string diagnostics_of(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// The text of a frame without a window, in the writer's promised format.
std::string written(const frame& f) {
    return format_alloc("(frame :number %d :x %d :y %d :width %d :height %d :window 0 "
                        ":last-access %d :dedicated %d)",
                        f.number, f.x, f.y, f.width, f.height, f.last_access, f.dedicated);
}

// Reads a text that must be a frame; the frame is freed on return.
rect read_rect(const std::string& text, frame* out = nullptr) {
    frame* f = frame_from_text(text);
    EXPECT_NE(f, nullptr) << text;
    if (!f)
        return {};
    rect r = rect_of(*f);
    if (out) {
        *out = *f;
    }
    delete f;
    return r;
}

TEST_F(layout_text, reads_every_slot_of_a_written_frame) {
    frame f;
    EXPECT_EQ(read_rect("(frame :number 3 :x 10 :y 20 :width 100 :height 50 :window 0 "
                        ":last-access 7 :dedicated 1)",
                        &f),
              (rect{10, 20, 100, 50}));
    EXPECT_EQ(f.number, 3);
    EXPECT_EQ(f.window_number, -1);
    EXPECT_EQ(f.last_access, 7);
    EXPECT_EQ(f.dedicated, 1);
}

TEST_F(layout_text, a_frame_and_its_window_survive_the_round_trip_while_the_window_is_mapped) {
    managed_window& w = add_window(4, 0x600003);
    frame& f = add_frame(12, 34, 560, 780);
    f.number = 9;
    f.window_number = w.number;
    f.last_access = 41;
    f.dedicated = 1;
    std::string text = layout_to_text(wm.screens[0]);
    EXPECT_EQ(text, "(frame :number 9 :x 12 :y 34 :width 560 :height 780 :window 6291459 "
                    ":last-access 41 :dedicated 1),");
    text.pop_back();

    frame back;
    EXPECT_EQ(read_rect(text, &back), rect_of(f));
    EXPECT_EQ(back.number, 9);
    EXPECT_EQ(back.window_number, 4);
    EXPECT_EQ(back.last_access, 41);
    EXPECT_EQ(back.dedicated, 1);

    // Once the window is gone the same text names no window.
    list_unlink_reset(w.link);
    read_rect(text, &back);
    EXPECT_EQ(back.window_number, -1);
}

struct clamp_case {
    const char* slots;
    int border;
    rect geometry;
    int number, last_access, dedicated;
};

class layout_text_clamping : public frame_fixture,
                             public ::testing::WithParamInterface<clamp_case> {};

TEST_P(layout_text_clamping, out_of_bounds_values_are_brought_into_bounds) {
    const clamp_case& c = GetParam();
    wm.set.border = c.border;
    frame f;
    EXPECT_EQ(read_rect(std::string("(frame ") + c.slots + ")", &f), c.geometry) << c.slots;
    EXPECT_EQ(f.number, c.number) << c.slots;
    EXPECT_EQ(f.last_access, c.last_access) << c.slots;
    EXPECT_EQ(f.dedicated, c.dedicated) << c.slots;
}

INSTANTIATE_TEST_SUITE_P(
    cases, layout_text_clamping,
    ::testing::Values(
        clamp_case{":number -5 :x -3 :y -1 :width 10 :height 10", 1, {0, 0, 10, 10}, 0, 0, 0},
        clamp_case{":width 2 :height 0", 1, {0, 0, 3, 3}, 0, 0, 0},
        clamp_case{":width 4 :height 3", 1, {0, 0, 4, 3}, 0, 0, 0},
        clamp_case{":width 4 :height 5", 2, {0, 0, 5, 5}, 0, 0, 0},
        clamp_case{":last-access -1 :dedicated 7", 1, {0, 0, 3, 3}, 0, 0, 1},
        clamp_case{":dedicated -1 :last-access 5", 1, {0, 0, 3, 3}, 0, 5, 1},
        clamp_case{":dedicated 0", 1, {0, 0, 3, 3}, 0, 0, 0},
        // A slot given twice keeps its last value; order does not matter.
        clamp_case{":x 5 :number 2 :x 6", 1, {6, 0, 3, 3}, 2, 0, 0},
        // strtol rules: no leading digits read as 0, digits glued to text keep their value.
        clamp_case{":x 0x1f :y 12abc :width 7)", 1, {0, 12, 7, 3}, 0, 0, 0},
        // Values beyond 32 bits, and geometry beyond what X can show, are held in bounds.
        clamp_case{":x 99999999999 :width 2147483647 :number 2147483647",
                   1,
                   {32767, 0, 32767, 3},
                   INT_MAX,
                   0,
                   0},
        // A stamp stays far enough below the top for the access counter to pass it.
        clamp_case{":last-access 2147483647", 1, {0, 0, 3, 3}, 0, 1 << 30, 0}));

TEST_F(layout_text, texts_that_are_not_frames) {
    for (const char* text : {"", "   ", "frame :x 1", "(frame) :x 1", "(frame\t:x\t1", "(frames"}) {
        frame* f = frame_from_text(text);
        EXPECT_EQ(f, nullptr) << "'" << text << "'";
        delete f;
    }
}

TEST_F(layout_text, the_bare_word_frame_is_a_frame_at_the_origin_of_the_smallest_size) {
    for (const char* text : {"(frame", "  (frame  ", "(frame )"}) {
        frame f;
        EXPECT_EQ(diagnostics_of([&] {
                      EXPECT_EQ(read_rect(text, &f), (rect{0, 0, 3, 3}));
                  }),
                  "")
            << text;
        EXPECT_EQ(f.number, 0);
        EXPECT_EQ(f.window_number, -1);
    }
}

TEST_F(layout_text, a_slot_name_at_the_end_has_no_value_and_is_ignored) {
    frame f;
    EXPECT_EQ(read_rect("(frame :x 5 :width", &f), (rect{5, 0, 3, 3}));
    EXPECT_EQ(read_rect("(frame :x", &f), (rect{0, 0, 3, 3}));
}

TEST_F(layout_text, unknown_slots_and_trailing_garbage_are_reported_and_the_frame_still_read) {
    struct diag_case {
        const char* text;
        rect geometry;
        std::vector<std::string> messages;
    };
    const diag_case cases[] = {
        {"(frame :x 4 )", {4, 0, 3, 3}, {}},
        {"(frame :x 4 ) :y 9", {4, 0, 3, 3}, {"Frame has trailing garbage"}},
        // The value after an unknown slot is examined as a slot name in turn.
        {"(frame :colour red :x 5", {5, 0, 3, 3}, {"Unknown slot :colour", "Unknown slot red"}},
        // The sfdump form: the screen number after the glued parenthesis.
        {"(frame :number 0 :x 0 :y 0 :width 640 :height 480 :window 0 :last-access 0 "
         ":dedicated 0) 1",
         {0, 0, 640, 480},
         {"Unknown slot 1"}},
    };
    for (const diag_case& c : cases) {
        std::string expected;
        for (const std::string& m : c.messages)
            expected += "error: " + m + "\n";
        std::string out =
            diagnostics_of([&] { EXPECT_EQ(read_rect(c.text), c.geometry) << c.text; });
        // Each line is "paneward:frame:<line>: error: <message>".
        std::string stripped;
        std::string::size_type at = 0;
        while (at < out.size()) {
            std::string::size_type end = out.find('\n', at);
            std::string line =
                out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
            EXPECT_EQ(line.rfind("paneward:frame:", 0), 0u) << line;
            std::string::size_type e = line.find("error: ");
            stripped += e == std::string::npos ? line : line.substr(e);
            at = end == std::string::npos ? out.size() : end + 1;
        }
        EXPECT_EQ(stripped, expected) << c.text;
    }
}

TEST_F(layout_text, a_screen_writes_its_frames_in_list_order_each_followed_by_a_comma) {
    screen_info& s = wm.screens[0];
    frame& a = add_frame(0, 0, 1000, 700);
    EXPECT_EQ(layout_to_text(s), written(a) + ",");

    // List order, not number order.
    frame& b = add_frame(500, 0, 500, 700);
    a.width = 500;
    list_move_back(a.link, s.frame_list);
    EXPECT_EQ(layout_to_text(s), written(b) + "," + written(a) + ",");
}

TEST_F(layout_text, layout_text_reads_back_in_text_order) {
    screen_info& s = wm.screens[0];
    add_frame(0, 0, 300, 700).last_access = 3;
    add_frame(300, 0, 700, 700).last_access = 1;
    const std::string text = layout_to_text(s);

    list_link frames;
    ASSERT_EQ(layout_from_text(text, frames), std::nullopt);
    std::vector<rect> read;
    for (frame& f : each<frame>(frames))
        read.push_back(rect_of(f));
    EXPECT_EQ(read, (std::vector<rect>{{0, 0, 300, 700}, {300, 0, 700, 700}}));
    free_frame_list(frames);

    // Runs of commas are one separator; spaces stay inside the pieces.
    ASSERT_EQ(layout_from_text(",,(frame :x 1,,, (frame :x 2,", frames), std::nullopt);
    EXPECT_EQ(list_count(frames), 2u);
    free_frame_list(frames);
}

TEST_F(layout_text, layout_text_without_frames_or_with_a_bad_piece_fails_and_keeps_nothing) {
    for (const char* text :
         {"", ",", ",,,", "(frame :x 1),garbage", "(frame :x 1),(frame :x 2),frame"}) {
        list_link frames;
        std::optional<cmd_result> r = layout_from_text(text, frames);
        ASSERT_TRUE(r.has_value()) << text;
        EXPECT_FALSE(r->success);
        EXPECT_EQ(r->text, "frestore: invalid frame format") << text;
        EXPECT_TRUE(list_is_empty(frames)) << text;
    }
}

TEST_F(layout_text, all_screens_form_carries_each_frames_screen_number) {
    use_screens({{640, 480}, {800, 600}});
    frame& a = add_frame(0, 0, 640, 480, 0);
    frame& b = add_frame(0, 0, 800, 600, 1);
    EXPECT_EQ(screens_layout_text(), written(a) + " 0," + written(b) + " 1,");

    // Under Xinerama the head numbers count, not the X screen.
    wm.screens[1].x_screen = 0;
    wm.xinerama_active = true;
    EXPECT_EQ(screens_layout_text(), written(a) + " 0," + written(b) + " 1,");
    wm.xinerama_active = false;
    EXPECT_EQ(screens_layout_text(), written(a) + " 0," + written(b) + " 0,");

    // And the parser reads that form, reporting the screen numbers as unknown slots.
    list_link frames;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(layout_from_text(screens_layout_text(), frames), std::nullopt);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(list_count(frames), 2u);
    free_frame_list(frames);
}

} // namespace
