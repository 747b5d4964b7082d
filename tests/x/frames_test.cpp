// The frame layout on a real server: the dumps, splitting, removing,
// resizing, undo and restore, frame focus and dedication, with client
// windows that must always fill the frames that show them.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "frame_helpers.h"
#include "harness.h"

namespace {

using namespace std::chrono_literals;
using namespace frame_helpers;
using harness::fail;
using harness::no_text;
using harness::ok;
using harness::remote_reply;

// Sends commands to the window manager on a real X server and checks three things against each
// other: the reply, the layout that fdump reports and the place the server gives the client
// windows. A test sends a command, parses the new dump, compares its boxes with literal ones and
// hands the same layout to windows_fill_frames. Commands build on one another within a test, so a
// changed or reordered step shifts the current frame, the frame numbers and the undo stack that
// later checks rely on.
class frames : public frames_fixture {
  protected:
    // Returns the raw text, where dump() parses it, because frestore needs the text itself. With
    // no reply it gives an empty string and, unlike dump(), records no test failure.
    std::string dump_text() {
        std::optional<remote_reply> r = remote("fdump");
        return r ? r->text : std::string();
    }

    // Every frame's window fills it, and every other test window is hidden.
    ::testing::AssertionResult windows_fill_frames(const std::vector<dumped_frame>& layout) {
        XSync(dpy(), False);
        // Walks the test's own windows, not the frames, so a window opened by another process is
        // not looked at here. A window that the layout names twice is compared with the last frame
        // naming it, as the search below does not stop at a match.
        for (auto& w : windows_) {
            const dumped_frame* shown = nullptr;
            for (const dumped_frame& f : layout)
                if (f.window == w->id())
                    shown = &f;
            // A window the server no longer knows comes back as all zeros and not viewable: that
            // fails the check if a frame shows it and passes if none does.
            window_place p = place_of(dpy(), w->id());
            // The border lies inside the frame, so a 500x700 frame wants a window of 498x698 with
            // border 1.
            if (shown && p != filling(*shown))
                return ::testing::AssertionFailure() << "window 0x" << std::hex << w->id()
                                                     << std::dec << " is " << p << " in " << *shown;
            if (!shown && p.viewable)
                return ::testing::AssertionFailure() << "window 0x" << std::hex << w->id()
                                                     << std::dec << " is in no frame but viewable";
        }
        return ::testing::AssertionSuccess();
    }

    // Asks the X server rather than the manager, so it tells where key input really goes. The
    // revert value has to be received but is not used.
    Window focused() {
        Window w = None;
        int revert = 0;
        XGetInputFocus(dpy(), &w, &revert);
        return w;
    }
};

// fdump ends each frame with a comma, while sfdump puts a space and the screen number before that
// comma. The only valid argument is 0, as there is one screen: 1 is the first number past it and
// -1 lies below the range.
TEST_F(frames, a_fresh_screen_dumps_one_frame_filling_it) {
    const std::string one =
        "(frame :number 0 :x 0 :y 0 :width 1000 :height 700 :window 0 :last-access 0 :dedicated 0)";
    EXPECT_EQ(remote("fdump"), ok(one + ","));
    EXPECT_EQ(remote("fdump 0"), ok(one + ","));
    EXPECT_EQ(remote("sfdump"), ok(one + " 0,"));
    for (const char* bad : {"fdump 1", "fdump -1", "fdump 5"})
        EXPECT_EQ(remote(bad), fail("fdump: invalid argument")) << bad;

    // The window shown is named by its X id.
    Window w = open_window("one");
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(layout.size(), 1u);
    // The dump writes the id in decimal and parse_layout reads it in base 10, so it compares
    // directly with the Window value.
    EXPECT_EQ(layout[0].window, w);
    EXPECT_TRUE(windows_fill_frames(layout));
}

// The indicator stays up for milliseconds instead of its second.
class frames_short_indicator : public frames {
  protected:
    void adjust_manager(harness::manager_options& options) const override {
        // The time is read from the manager's environment, hence the text. The test below waits up
        // to 3 s for the indicator to go, ten times this value.
        options.env.emplace_back("PANEWARD_FRAME_INDICATOR_MS", "300");
    }
};

TEST_F(frames_short_indicator,
       curframe_shows_the_indicator_centred_on_the_current_frame_until_the_alarm) {
    bar_helpers::bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    // Keeps 300 pixels on the left and makes the 700 wide right frame current. Its centre is at x
    // 650 and that of the screen at 500, so an indicator centred on the screen would be noticed.
    ASSERT_EQ(remote("hsplit 300"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());

    // The indicator of "Current Frame" on the 700-wide right frame at x 300.
    bar_helpers::placed_window expected;
    // The text gets 4 pixels on each side and no extra height. The halves below are whole-number
    // divisions and leave out the border: a text 91 wide gives a width of 99, half of it is 49,
    // and x is 650 - 49 = 601.
    expected.width = font.width("Current Frame") + 2 * 4;
    expected.height = font.line_height();
    expected.border = 1;
    expected.x = 300 + 700 / 2 - expected.width / 2;
    expected.y = 700 / 2 - expected.height / 2;
    // The expected place is worked out before this command because the indicator is up for only
    // 300 ms.
    ASSERT_EQ(remote("curframe"), no_text());
    Window indicator = bar_helpers::wait_for_window_at(dpy(), root(), expected);
    ASSERT_NE(indicator, None);

    // The alarm takes it down again.
    EXPECT_TRUE(harness::wait_until(
        dpy(), [&] { return !bar_helpers::viewable(dpy(), indicator); }, 3s))
        << "the indicator was still up after 3 s";
}

TEST_F(frames, hsplit_of_300_keeps_the_left_part_current_and_shows_a_hidden_window_right) {
    Window a = open_window("a");
    Window b = open_window("b");
    // open_window waits until the window is viewable, not until it has the focus. The focus check
    // after the split means something only if b held it before.
    ASSERT_TRUE(harness::wait_focused(dpy(), b));
    ASSERT_EQ(remote("hsplit 300"), no_text());
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(boxes_of(layout), (std::vector<box>{{0, 0, 300, 700}, {300, 0, 700, 700}}));
    // b was in the single frame when it was split and stays in the kept left part; a, hidden until
    // then, fills the new one.
    EXPECT_EQ(layout[0].window, b);
    EXPECT_EQ(layout[1].window, a);
    EXPECT_EQ(layout[1].number, 1);
    EXPECT_EQ(focused(), b) << "the split frame stays current";
    EXPECT_TRUE(windows_fill_frames(layout));
}

// One row of the split table: the command, the exact reply and the boxes that fdump must list
// afterwards, in list order. The numbers assume a start from one 1000x700 frame.
struct split_case {
    std::string command;
    remote_reply reply;
    std::vector<box> frames; // empty: the layout stays one frame
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// split_case. Without it a failing row would be shown as raw bytes.
void PrintTo(const split_case& c, std::ostream* os) {
    *os << "'" << c.command << "'";
}

class frame_splits : public frames, public ::testing::WithParamInterface<split_case> {};

TEST_P(frame_splits, split_words_give_the_kept_size_or_the_failure) {
    const split_case& c = GetParam();
    EXPECT_EQ(remote(c.command), c.reply) << c.command;
    std::vector<box> expected = c.frames;
    // An empty list stands for the untouched full-screen frame, so the rows with a failure also
    // prove that no split took place.
    if (expected.empty())
        expected = {{0, 0, 1000, 700}};
    EXPECT_EQ(boxes_of(dump()), expected) << c.command;
}

// Fractions round down and the new frame takes the rest: 1/3 of 1000 keeps 333 and leaves 667, 2/3
// keeps 666 and leaves 334. A negative size is the new frame's share, so -100 keeps 900, while
// -1000 would keep 0 and is refused. Text after a leading number is ignored, as in 300px. Words
// that do not start with a number get the separate "bad split" message.
INSTANTIATE_TEST_SUITE_P(
    cases, frame_splits,
    ::testing::Values(
        split_case{"hsplit", no_text(), {{0, 0, 500, 700}, {500, 0, 500, 700}}},
        split_case{"hsplit 1/3", no_text(), {{0, 0, 333, 700}, {333, 0, 667, 700}}},
        split_case{"hsplit 2/3", no_text(), {{0, 0, 666, 700}, {666, 0, 334, 700}}},
        split_case{"hsplit -100", no_text(), {{0, 0, 900, 700}, {900, 0, 100, 700}}},
        split_case{"hsplit 300px", no_text(), {{0, 0, 300, 700}, {300, 0, 700, 700}}},
        split_case{"hsplit 0", fail("hsplit: invalid argument"), {}},
        split_case{"hsplit 1/0", fail("hsplit: invalid argument"), {}},
        split_case{"hsplit -1000", fail("hsplit: invalid argument"), {}},
        split_case{"hsplit half", fail("bad split 'half'"), {}},
        // A kept size of the whole frame or more would leave no area to the new frame.
        split_case{"hsplit 1000", fail("hsplit: invalid argument"), {}},
        split_case{"hsplit 3/2", fail("hsplit: invalid argument"), {}},
        split_case{"vsplit", no_text(), {{0, 0, 1000, 350}, {0, 350, 1000, 350}}},
        split_case{"vsplit -200", no_text(), {{0, 0, 1000, 500}, {0, 500, 1000, 200}}},
        split_case{"vsplit 700", fail("vsplit: invalid argument"), {}},
        split_case{"vsplit x1", fail("bad split 'x1'"), {}}));

// The snapshot is taken before the argument is checked, so even a refused command adds one. The
// first undo uses it up without a visible change, and the second finds the stack empty, which
// shows that exactly one was saved and that undo adds none.
TEST_F(frames, a_failed_split_still_leaves_a_snapshot_to_undo) {
    const std::string before = dump_text();
    EXPECT_EQ(remote("hsplit half"), fail("bad split 'half'"));
    EXPECT_EQ(remote("undo"), no_text());
    EXPECT_EQ(boxes_of(parse_layout(dump_text())), boxes_of(parse_layout(before)));
    EXPECT_EQ(remote("undo"), fail("No more undo information available"));
    EXPECT_EQ(remote("remove"), fail("remove: cannot remove only frame"));
    EXPECT_EQ(remote("undo"), no_text()) << "remove saved a snapshot before failing";
}

TEST_F(frames, removing_the_top_right_quarter_gives_its_area_to_the_bottom_right_frame) {
    open_window("a");
    open_window("b");
    open_window("c");
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());
    ASSERT_EQ(remote("vsplit"), no_text());
    // A new frame goes into the list right after the one it was split from, so the order is left,
    // top right, bottom right.
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(boxes_of(layout),
              (std::vector<box>{{0, 0, 500, 700}, {500, 0, 500, 350}, {500, 350, 500, 350}}));
    ASSERT_EQ(current_of(layout), layout[1].number);
    // Both ids are copied now because the layout is overwritten after the removal. They must not
    // be 0, or the later checks would compare empty frames; three windows for three frames see to
    // that.
    const unsigned long removed_window = layout[1].window;
    const unsigned long kept_window = layout[2].window;
    ASSERT_NE(removed_window, 0u);
    ASSERT_NE(kept_window, 0u);

    ASSERT_EQ(remote("remove"), no_text());
    layout = dump();
    ASSERT_EQ(boxes_of(layout), (std::vector<box>{{0, 0, 500, 700}, {500, 0, 500, 700}}));
    EXPECT_EQ(layout[1].window, kept_window);
    EXPECT_EQ(current_of(layout), layout[1].number) << "the focus goes to the next frame";
    EXPECT_EQ(focused(), kept_window);
    EXPECT_TRUE(windows_fill_frames(layout));
    EXPECT_FALSE(place_of(dpy(), removed_window).viewable);
}

TEST_F(frames, a_resize_that_would_crush_a_neighbour_changes_nothing_and_windows_still_fit) {
    // The braces evaluate from left to right, so the windows open in the order a to d. In the rows
    // below, the value after the window is the last-access stamp: 9 is the greatest and makes
    // frame 0 current.
    Window w[4] = {open_window("a"), open_window("b"), open_window("c"), open_window("d")};
    // A tall left frame (current) beside B above C and D; C is 12 wide.
    std::vector<dumped_frame> layout = {
        {0, 0, 0, 500, 700, w[0], 9, 0},
        {1, 500, 0, 500, 350, w[1], 1, 0},
        {2, 500, 350, 12, 350, w[2], 2, 0},
        {3, 512, 350, 488, 350, w[3], 3, 0},
    };
    ASSERT_EQ(remote("frestore " + layout_text(layout)), no_text());
    std::vector<dumped_frame> before = dump();
    ASSERT_EQ(boxes_of(before), boxes_of(layout));
    // resize acts on the current frame, so the steps below rely on the restored stamps having
    // picked frame 0.
    ASSERT_EQ(current_of(before), 0);

    // C would keep 2 pixels, twice the border: nothing moves.
    ASSERT_EQ(remote("resize 10 0"), no_text());
    std::vector<dumped_frame> after = dump();
    EXPECT_EQ(boxes_of(after), boxes_of(layout));
    EXPECT_TRUE(windows_fill_frames(after));

    // Three pixels are left: the edge and both frames along it move.
    ASSERT_EQ(remote("resize 9 0"), no_text());
    after = dump();
    // The edge moves from 500 to 509: B shrinks from 500 to 491 and C from 12 to 3, while D does
    // not touch the edge and stays at 512. C's window is then 3 - 2 = 1 pixel wide, the least X
    // allows; a frame of 2 would leave it none.
    EXPECT_EQ(boxes_of(after),
              (std::vector<box>{
                  {0, 0, 509, 700}, {509, 0, 491, 350}, {509, 350, 3, 350}, {512, 350, 488, 350}}));
    EXPECT_TRUE(windows_fill_frames(after));
}

TEST_F(frames, resizing_moves_the_right_edge_or_the_left_one_at_the_area_edge) {
    open_window("a");
    open_window("b");
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("resize 10 -20"), no_text());
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, 510, 700}, {510, 0, 490, 700}}))
        << "the height spans the whole area and stays";
    ASSERT_EQ(remote("focusright"), no_text());
    // The right frame has no room beyond x 1000, so its left edge moves from 510 to 500 and its
    // width goes from 490 to 500, which takes back the first resize.
    ASSERT_EQ(remote("resize 10 0"), no_text());
    std::vector<dumped_frame> layout = dump();
    EXPECT_EQ(boxes_of(layout), (std::vector<box>{{0, 0, 500, 700}, {500, 0, 500, 700}}))
        << "the right frame touches the area's right edge and grows to the left";
    EXPECT_TRUE(windows_fill_frames(layout));
    EXPECT_EQ(remote("resize 10"), fail("not enough arguments."));
    // Sent as an interactive command, the same text passes the general argument count and is
    // refused by resize itself, hence the other message.
    EXPECT_EQ(remote("resize 10", true), fail("resize: two numeric arguments required"));
}

// Frame 1, in the middle of the left column, is current through stamp 5. Its right edge is shared
// with the frames above and below it and with the tall one on the right, so all four must change:
// widening frame 1 alone would make it overlap frame 3.
TEST_F(frames, a_chain_of_frames_above_and_below_follows_a_moved_edge) {
    Window w[4] = {open_window("a"), open_window("b"), open_window("c"), open_window("d")};
    std::vector<dumped_frame> layout = {
        {0, 0, 0, 500, 200, w[0], 1, 0},
        {1, 0, 200, 500, 300, w[1], 5, 0},
        {2, 0, 500, 500, 200, w[2], 2, 0},
        {3, 500, 0, 500, 700, w[3], 3, 0},
    };
    ASSERT_EQ(remote("frestore " + layout_text(layout)), no_text());
    ASSERT_EQ(remote("resize 10 0"), no_text());
    std::vector<dumped_frame> after = dump();
    EXPECT_EQ(boxes_of(after),
              (std::vector<box>{
                  {0, 0, 510, 200}, {0, 200, 510, 300}, {0, 500, 510, 200}, {510, 0, 490, 700}}));
    EXPECT_TRUE(windows_fill_frames(after));
}

// Each refused split saves one snapshot, so 22 of them overfill the stack and 21 remain: the
// default maxundos of 20 plus one.
TEST_F(frames, the_undo_stack_keeps_up_to_maxundos_plus_one_snapshots) {
    for (int i = 0; i < 22; ++i)
        ASSERT_EQ(remote("hsplit half"), fail("bad split 'half'"));
    int undone = 0;
    // The loop ends at the first undo that fails. The bound of 30 keeps it from running forever if
    // undo went on succeeding, and the count check then fails.
    while (remote("undo") == no_text() && undone < 30)
        ++undone;
    EXPECT_EQ(undone, 21);
    EXPECT_EQ(remote("undo"), fail("No more undo information available"));
}

TEST_F(frames, setting_maxundos_trims_the_stack_to_exactly_that_many) {
    for (int i = 0; i < 22; ++i)
        ASSERT_EQ(remote("hsplit half"), fail("bad split 'half'"));
    // The stack holds 21 snapshots here, so setting the value it already has still drops one.
    ASSERT_EQ(remote("set maxundos 20"), no_text());
    int undone = 0;
    while (remote("undo") == no_text() && undone < 30)
        ++undone;
    EXPECT_EQ(undone, 20);
}

TEST_F(frames, frestore_of_fdumps_text_restores_the_layout_and_the_current_frame) {
    open_window("a");
    open_window("b");
    open_window("c");
    ASSERT_EQ(remote("hsplit 400"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());
    ASSERT_EQ(remote("vsplit 1/3"), no_text());
    // Moves back to the left frame, so the current frame is not the one used last in the splits
    // and the restored stamps have something to prove.
    ASSERT_EQ(remote("focusleft"), no_text());
    // One dump serves as both the input of frestore and, parsed, the expected result, so the two
    // cannot differ.
    const std::string text = dump_text();
    const std::vector<dumped_frame> saved = parse_layout(text);
    ASSERT_EQ(saved.size(), 3u);

    ASSERT_EQ(remote("only"), no_text());
    ASSERT_EQ(dump().size(), 1u);
    ASSERT_EQ(remote("frestore " + text), no_text());
    std::vector<dumped_frame> restored = dump();
    ASSERT_EQ(restored.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(box_of(restored[i]), box_of(saved[i])) << i;
        EXPECT_EQ(restored[i].number, saved[i].number) << i;
        EXPECT_EQ(restored[i].window, saved[i].window) << i;
    }
    EXPECT_EQ(current_of(restored), current_of(saved));
    EXPECT_TRUE(windows_fill_frames(restored));

    // Text that is no layout changes nothing.
    EXPECT_EQ(remote("frestore (frame :x 1),oops"), fail("frestore: invalid frame format"));
    EXPECT_EQ(boxes_of(dump()), boxes_of(restored));
    // The one-frame layout that frestore replaced is one undo away.
    ASSERT_EQ(remote("undo"), no_text());
    // The refused frestore had saved a snapshot too, and the first undo only used that one up.
    // This second undo goes back to the single frame from before the successful restore.
    ASSERT_EQ(remote("undo"), no_text());
    EXPECT_EQ(dump().size(), 1u);
}

TEST_F(frames, a_layout_naming_one_window_twice_shows_it_in_one_frame) {
    Window a = open_window("a");
    std::vector<dumped_frame> layout = {
        {0, 0, 0, 500, 700, a, 1, 0},
        {1, 500, 0, 500, 700, a, 2, 0},
    };
    ASSERT_EQ(remote("frestore " + layout_text(layout)), no_text());
    std::vector<dumped_frame> after = dump();
    ASSERT_EQ(after.size(), 2u);
    // The first frame in the text keeps the window, although the second has the later stamp and
    // becomes current. The second is left empty, which the dump writes as window 0.
    EXPECT_EQ(after[0].window, a);
    EXPECT_EQ(after[1].window, 0u);
    EXPECT_TRUE(windows_fill_frames(after));
    ASSERT_EQ(remote("remove"), no_text()) << "removing the empty current frame";
    EXPECT_TRUE(windows_fill_frames(dump()));
}

TEST_F(frames, undo_after_only_brings_the_frames_back_with_their_windows) {
    Window a = open_window("a");
    Window b = open_window("b");
    ASSERT_EQ(remote("hsplit"), no_text());
    std::vector<dumped_frame> split = dump();
    ASSERT_EQ(split.size(), 2u);
    ASSERT_EQ(remote("only"), no_text());
    std::vector<dumped_frame> alone = dump();
    ASSERT_EQ(boxes_of(alone), (std::vector<box>{{0, 0, 1000, 700}}));
    EXPECT_EQ(alone[0].window, b);
    EXPECT_TRUE(windows_fill_frames(alone));
    // With a single frame left only b can be shown, so a has to be unmapped, and the undo below
    // has to map it again.
    EXPECT_FALSE(place_of(dpy(), a).viewable);

    ASSERT_EQ(remote("undo"), no_text());
    std::vector<dumped_frame> back = dump();
    EXPECT_EQ(boxes_of(back), boxes_of(split));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].window, b);
    EXPECT_EQ(back[1].window, a);
    EXPECT_TRUE(windows_fill_frames(back));
}

TEST_F(frames, shrink_fits_the_frame_to_its_window) {
    harness::window_options o;
    o.name = "fixed";
    // The braces zero the structure. The flags then tell the manager which members count, here
    // only the maximum size.
    XSizeHints hints{};
    hints.flags = PMaxSize;
    hints.max_width = 300;
    hints.max_height = 200;
    o.size_hints = hints;
    // Built by hand because open_window sets nothing but a name. Keeping it in windows_ lets
    // TearDown destroy it while the connection is open.
    windows_.push_back(std::make_unique<harness::test_window>(dpy(), o));
    windows_.back()->map();
    ASSERT_TRUE(harness::wait_viewable(dpy(), windows_.back()->id()));
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("shrink"), no_text());
    // Width 300 and border 1 on each side; the height spans the whole area.
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, 302, 700}, {302, 0, 698, 700}}));
    ASSERT_EQ(remote("undo"), no_text());
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, 500, 700}, {500, 0, 500, 700}}));
}

TEST_F(frames, focus_moves_through_the_list_by_direction_and_back_to_the_last_frame) {
    EXPECT_EQ(remote("focus"), no_text()) << "a single frame is its own next";
    EXPECT_EQ(remote("focusprev"), no_text());
    EXPECT_EQ(remote("focuslast"), fail("focuslast: no other frame"));

    // Left frame 0 beside a right column of 1 above 2.
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());
    ASSERT_EQ(remote("vsplit"), no_text());
    struct step {
        const char* command;
        remote_reply reply;
        int current;
    };
    // The rows run in sequence, each starting from the frame the row before left current. focus
    // walks the list 0, 1, 2 and wraps to 0, and focusprev wraps from 0 to 2. At the left or top
    // edge a direction changes nothing. focuslast swaps the two latest frames, so twice in a row
    // returns to 2. An unknown number such as 9 gives no text and no move, while abc is read as 0.
    const step steps[] = {
        {"fselect 0", ok("0"), 0},   {"focusright", no_text(), 1}, {"focusdown", no_text(), 2},
        {"focusleft", no_text(), 0}, {"focusleft", no_text(), 0},  {"focusup", no_text(), 0},
        {"focus", no_text(), 1},     {"focus", no_text(), 2},      {"focus", no_text(), 0},
        {"focusprev", no_text(), 2}, {"fselect 1", ok("1"), 1},    {"fselect 2", ok("2"), 2},
        {"focuslast", no_text(), 1}, {"focuslast", no_text(), 2},  {"fselect 9", no_text(), 2},
        {"fselect abc", ok("0"), 0},
    };
    for (const step& s : steps) {
        EXPECT_EQ(remote(s.command), s.reply) << s.command;
        EXPECT_EQ(current_of(dump()), s.current) << "after " << s.command;
    }
    // Given interactively with its number, fselect says nothing.
    EXPECT_EQ(remote("fselect 1", true), no_text());
    EXPECT_EQ(current_of(dump()), 1);
}

TEST_F(frames, dedicate_toggles_or_takes_the_number_and_the_text_reads_it_back_as_one) {
    EXPECT_EQ(remote("dedicate"), ok("Consider this frame chaste."));
    EXPECT_EQ(remote("dedicate"), ok("Consider this frame promiscuous."));
    EXPECT_EQ(remote("dedicate 0"), ok("Consider this frame promiscuous."));
    EXPECT_EQ(remote("dedicate 5"), ok("Consider this frame chaste."));
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(layout.size(), 1u);
    // Any number other than 0 dedicates the frame, and the dump keeps it as given. Reading the
    // text back reduces it to a plain yes, so 5 comes back as 1.
    EXPECT_EQ(layout[0].dedicated, 5);
    ASSERT_EQ(remote("frestore " + dump_text()), no_text());
    EXPECT_EQ(dump()[0].dedicated, 1);
}

// The hook sets the flag with an explicit 1 instead of toggling it, so running twice could not
// wipe out the trace.
TEST_F(frames, switchframe_runs_when_the_current_frame_changes_and_not_when_it_stays) {
    // The hook leaves a trace: it dedicates the frame that just became current.
    ASSERT_EQ(remote("addhook switchframe dedicate 1"), no_text());
    EXPECT_EQ(remote("focus"), no_text());
    EXPECT_EQ(remote("fselect 0"), ok("0"));
    EXPECT_EQ(dump()[0].dedicated, 0) << "a single frame made current again runs no hook";

    ASSERT_EQ(remote("hsplit"), no_text());
    EXPECT_EQ(remote("focusright"), no_text());
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(layout.size(), 2u);
    // Still 0 after hsplit, since a split leaves the same frame current and so runs no hook.
    EXPECT_EQ(layout[0].dedicated, 0);
    EXPECT_EQ(layout[1].dedicated, 1);
    EXPECT_EQ(remote("fselect 1"), ok("1"));
    EXPECT_EQ(remote("focusleft"), no_text());
    EXPECT_EQ(dump()[0].dedicated, 1);
}

TEST_F(frames, hooks_that_change_the_layout_while_a_frame_becomes_current_are_survived) {
    open_window("a");
    open_window("b");
    // Four frames for two windows, so the hooks meet empty frames as well as filled ones.
    for (const char* c : {"hsplit", "vsplit", "hsplit"})
        ASSERT_EQ(remote(c), no_text());
    // The hook removes the frame that has just become current, or undoes
    // the layout that is being restored.
    ASSERT_EQ(remote("addhook switchframe remove"), no_text());
    EXPECT_EQ(remote("focus"), no_text());
    EXPECT_EQ(remote("focusright"), no_text());
    ASSERT_EQ(remote("remhook switchframe remove"), no_text());
    ASSERT_EQ(remote("addhook switchframe undo"), no_text());
    // Undo makes a frame current, which runs the hook and so another undo inside the first. What
    // counts is that an answer arrives, not what it says.
    EXPECT_TRUE(remote("undo").has_value());
    EXPECT_TRUE(remote("focus").has_value());
    ASSERT_TRUE(wm().responsive());
    std::vector<dumped_frame> layout = dump();
    EXPECT_FALSE(layout.empty());
    EXPECT_TRUE(windows_fill_frames(layout));
}

// Two real xterms through the whole round of layout commands: after every
// command each frame's xterm sits at the frame's corner and fills it up to
// less than one of its resize increments.
TEST_F(frames, two_xterms_keep_filling_their_frames_through_the_layout_commands) {
    std::vector<harness::process> xterms;
    unsigned long first = 0;
    for (const char* title : {"first", "second"}) {
        harness::spawn_options o;
        o.argv = {"xterm", "-title", title};
        o.env = {{"DISPLAY", server().name()}};
        xterms.emplace_back(o);
        const std::size_t shown = xterms.size();
        // The second xterm has to take the place of the first in the single frame. Without the
        // comparison with first, the wait would end at once on the window already there.
        ASSERT_TRUE(harness::wait_until(
            dpy(),
            [&] {
                std::vector<dumped_frame> layout = dump();
                return layout.size() == 1 && layout[0].window != 0 &&
                       place_of(dpy(), layout[0].window).viewable &&
                       (shown == 1 || layout[0].window != first);
            },
            10s))
            << title << " never showed in the frame";
        if (shown == 1)
            first = dump()[0].window;
    }

    // Takes the part of windows_fill_frames, which knows only the windows in windows_ and expects
    // an exact fit. It returns the layout it checked, so a caller can compare boxes without
    // another dump.
    auto fills = [&](const std::string& after) {
        std::vector<dumped_frame> layout = dump();
        for (const dumped_frame& f : layout) {
            if (!f.window)
                continue;
            window_place p = place_of(dpy(), f.window);
            XSizeHints hints{};
            long supplied = 0;
            XGetWMNormalHints(dpy(), f.window, &hints, &supplied);
            // A window that sets no increment, or a zero one, counts as 1, which allows no spare
            // pixel at all.
            const int wi = (hints.flags & PResizeInc) && hints.width_inc > 0 ? hints.width_inc : 1;
            const int hi =
                (hints.flags & PResizeInc) && hints.height_inc > 0 ? hints.height_inc : 1;
            EXPECT_TRUE(p.viewable) << after << ": " << f;
            EXPECT_EQ(p.x, f.x) << after << ": " << f;
            EXPECT_EQ(p.y, f.y) << after << ": " << f;
            EXPECT_EQ(p.border, 1) << after;
            // The space inside the border minus the window's width. With an increment of 6, a 500
            // wide frame offers 498, so widths from 493 to 498 pass: at 492 another step would
            // have fitted.
            const int spare_w = f.width - 2 - p.width;
            const int spare_h = f.height - 2 - p.height;
            EXPECT_TRUE(spare_w >= 0 && spare_w < wi) << after << ": " << p << " in " << f;
            EXPECT_TRUE(spare_h >= 0 && spare_h < hi) << after << ": " << p << " in " << f;
        }
        return layout;
    };

    // Each command works on the layout the one before left. After vsplit there are three frames
    // for two xterms, so one is empty and is skipped; undo takes back the remove, so the text
    // saved below has three frames again.
    for (const char* c : {"hsplit", "vsplit", "resize 40 -20", "remove", "undo"}) {
        ASSERT_EQ(remote(c), no_text()) << c;
        fills(c);
    }
    const std::string text = remote("fdump")->text;
    ASSERT_EQ(remote("only"), no_text());
    fills("only");
    ASSERT_EQ(remote("frestore " + text), no_text());
    std::vector<dumped_frame> restored = fills("frestore");
    EXPECT_EQ(boxes_of(restored), boxes_of(parse_layout(text)));
}

class frames_two_screens : public frames {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        // This list replaces the base fixture's instead of adding to it. The first screen keeps
        // its 1000x700, and the second differs in size so that a mix-up shows in the boxes.
        o.screens = {harness::screen_size{1000, 700, 24}, harness::screen_size{800, 600, 24}};
        return o;
    }
};

// Frame numbers and access stamps run on across the screens, while x and y start at 0 on each.
// Without an argument fdump describes the current screen, here screen 0.
TEST_F(frames_two_screens, every_screen_has_its_frame_and_sfdump_names_the_screens) {
    const std::string first =
        "(frame :number 0 :x 0 :y 0 :width 1000 :height 700 :window 0 :last-access 0 :dedicated 0)";
    const std::string second =
        "(frame :number 1 :x 0 :y 0 :width 800 :height 600 :window 0 :last-access 1 :dedicated 0)";
    EXPECT_EQ(remote("fdump"), ok(first + ","));
    EXPECT_EQ(remote("fdump 1"), ok(second + ","));
    EXPECT_EQ(remote("sfdump"), ok(first + " 0," + second + " 1,"));
    EXPECT_EQ(remote("fdump 2"), fail("fdump: invalid argument"));

    // Frame numbers are shared: the split takes the lowest free one, 2.
    ASSERT_EQ(remote("hsplit"), no_text());
    std::vector<dumped_frame> layout = dump();
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[1].number, 2);
    // fselect reaches frames of every screen; focuslast comes back.
    EXPECT_EQ(remote("fselect 1"), ok("1"));
    EXPECT_EQ(current_of(parse_layout(remote("fdump 1")->text)), 1);
    EXPECT_EQ(remote("focuslast"), no_text());
    EXPECT_EQ(current_of(dump()), 0);

    // Going to the other screen's only frame shows the indicator there and
    // runs switchframe.
    ASSERT_EQ(remote("addhook switchframe dedicate 1"), no_text());
    EXPECT_EQ(remote("fselect 1"), ok("1"));
    // The dedication is the hook's trace on the frame of screen 1, which had 0 in the first dump.
    EXPECT_EQ(parse_layout(remote("fdump 1")->text)[0].dedicated, 1);
    bar_helpers::bar_font font(dpy());
    bar_helpers::placed_window expected;
    expected.width = font.width("Current Frame") + 2 * 4;
    expected.height = font.line_height();
    expected.border = 1;
    // The centre of the 800x600 screen. Coordinates count from that screen's own root window, so
    // the search below starts at root 1.
    expected.x = 400 - expected.width / 2;
    expected.y = 300 - expected.height / 2;
    EXPECT_NE(bar_helpers::wait_for_window_at(dpy(), RootWindow(dpy(), 1), expected), None);
}

} // namespace
