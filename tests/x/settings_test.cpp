// Settings on a real server: the bar placed by every gravity, borders,
// paddings, fonts and colours applied at once, and the window list's names
// and format.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "frame_helpers.h"
#include "harness.h"

namespace {

using namespace std::chrono_literals;
using namespace bar_helpers;
using namespace frame_helpers;
using harness::fail;
using harness::no_text;
using harness::ok;
using harness::remote_reply;

// The expected positions and frame sizes below are worked out from this size, some as plain
// numbers such as 490 and 960, so a change here means recomputing those too.
constexpr int screen_width = 1000;
constexpr int screen_height = 700;

// A font loaded on the test's own connection, for the sizes the manager's
// bar must take with it.
class test_font {
  public:
    // XLoadQueryFont gives null for a font the server lacks. Tests must check `loaded()` before
    // `bar_for`, which uses the font without a test of its own.
    test_font(Display* dpy, const char* name) : dpy_(dpy), font_(XLoadQueryFont(dpy, name)) {}
    ~test_font() {
        if (font_)
            XFreeFont(dpy_, font_);
    }
    // A copy would free the same font twice.
    test_font(const test_font&) = delete;
    test_font& operator=(const test_font&) = delete;
    bool loaded() const { return font_ != nullptr; }

    // The bar for one line of text, with these paddings and border.
    placed_window bar_for(const std::string& text, int pad_x, int pad_y, int border) const {
        // The position is left for `placed` to fill in.
        placed_window w;
        // X window sizes leave out the border, so only the paddings are added. With a font 9
        // pixels wide, "hello" and a padding of 4 give 5 * 9 + 8 = 53.
        w.width = XTextWidth(font_, text.data(), static_cast<int>(text.size())) + 2 * pad_x;
        w.height = font_->max_bounds.ascent + font_->max_bounds.descent + 2 * pad_y;
        w.border = border;
        return w;
    }

  private:
    Display* dpy_;
    XFontStruct* font_;
};

// Where a bar goes on the whole screen for an X gravity 1..9.
placed_window placed(placed_window bar, int gravity) {
    // The border lies outside the width but still takes room on the screen, once on each side. A
    // bar 53 wide with border 1 leaves 1000 - 53 - 2 = 945, which is its x when placed at the
    // east.
    const int free_x = screen_width - bar.width - 2 * bar.border;
    const int free_y = screen_height - bar.height - 2 * bar.border;
    // Gravities run row by row from the north-west, so 6 gives column 5 % 3 = 2 and row 5 / 3 = 1:
    // east, middle. Values outside 1..9 do not fit this arithmetic.
    const int column = (gravity - 1) % 3; // west, middle, east
    const int row = (gravity - 1) / 3;    // north, middle, south
    bar.x = column == 0 ? 0 : column == 1 ? free_x / 2 : free_x;
    bar.y = row == 0 ? 0 : row == 1 ? free_y / 2 : free_y;
    return bar;
}

class settings_test : public harness::x_test {
  protected:
    harness::server_options server_setup() const override {
        harness::server_options o;
        o.screens = {harness::screen_size{screen_width, screen_height, 24}};
        return o;
    }

    void TearDown() override {
        // The test windows were made on the fixture's connection, so they are destroyed before the
        // base class takes its own parts down.
        windows_.clear();
        x_test::TearDown();
    }

    // Returns once the window is viewable, so a test can go on to split or measure frames knowing
    // that the manager has shown it. A time-out is recorded as a failure but the id is still
    // returned. The object stays in `windows_` to keep the window alive until TearDown.
    Window open_window(harness::window_options o) {
        windows_.push_back(std::make_unique<harness::test_window>(dpy(), o));
        windows_.back()->map();
        EXPECT_TRUE(harness::wait_viewable(dpy(), windows_.back()->id()));
        return windows_.back()->id();
    }
    Window open_window(const std::string& name) {
        harness::window_options o;
        o.name = name;
        return open_window(o);
    }

    std::vector<dumped_frame> dump() {
        std::optional<remote_reply> r = remote("fdump");
        EXPECT_TRUE(r && r->has_text && r->success);
        // Without an answer the failure is already recorded, and an empty layout keeps the callers
        // from reading a missing reply.
        return r ? parse_layout(r->text) : std::vector<dumped_frame>{};
    }

    // Every window shown in a frame fills it with this border.
    ::testing::AssertionResult windows_fill_frames(int border) {
        // The layout is read once and each window is then awaited against it, so call this after
        // the command that changes the frames has been answered.
        const std::vector<dumped_frame> layout = dump();
        for (const dumped_frame& f : layout) {
            if (!f.window)
                continue;
            // A window's position is its outer corner, so x and y are the frame's own. Its size
            // excludes the border: a frame 500 wide with border 7 wants a window 486 wide.
            const window_place want{f.x,    f.y, f.width - 2 * border, f.height - 2 * border,
                                    border, true};
            // The condition stores what it last saw, so the failure message can show where the
            // window really was when the time ran out.
            window_place seen;
            harness::wait_until(
                dpy(), [&] { return (seen = place_of(dpy(), f.window)) == want; }, 5s);
            if (seen != want)
                return ::testing::AssertionFailure()
                       << "window 0x" << std::hex << f.window << std::dec << " is " << seen
                       << ", not " << want << " in " << f;
        }
        return ::testing::AssertionSuccess();
    }

    // One pixel of the screen as it is shown (the root's image holds its children).
    unsigned long screen_pixel(int x, int y) {
        XImage* image = XGetImage(dpy(), root(), x, y, 1, 1, AllPlanes, ZPixmap);
        // No 24-bit colour equals this value, so a failed read counts as a mismatch and a polling
        // caller simply tries again.
        if (!image)
            return ~0UL;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }

    std::vector<std::unique_ptr<harness::test_window>> windows_;
};

struct gravity_word {
    const char* word;
    int gravity;
};

// Goes through all nine places for three sets of looks. With border 6 and paddings 9 and 3, "at e"
// is 4 * 9 + 18 = 54 wide, so its x must be 1000 - 54 - 12 = 934.
TEST_F(settings_test, the_bar_is_placed_by_every_bargravity_with_its_border_and_paddings) {
    test_font font(dpy(), "9x15bold");
    ASSERT_TRUE(font.loaded());
    // Words are accepted short or long and in either case. A digit is not the X gravity number:
    // "2" means south, which is 8.
    const gravity_word gravities[] = {
        {"nw", 1}, {"north", 2}, {"NE", 3}, {"4", 4},         {"center", 5},
        {"e", 6},  {"sw", 7},    {"2", 8},  {"southeast", 9},
    };
    struct looks {
        int border, pad_x, pad_y;
    };
    for (const looks& l : {looks{1, 4, 0}, looks{6, 9, 3}, looks{0, 0, 0}}) {
        ASSERT_EQ(remote("set barborder " + std::to_string(l.border)), no_text());
        ASSERT_EQ(
            remote("set barpadding " + std::to_string(l.pad_x) + " " + std::to_string(l.pad_y)),
            no_text());
        for (const gravity_word& g : gravities) {
            SCOPED_TRACE(std::string("bargravity ") + g.word + ", border " +
                         std::to_string(l.border));
            ASSERT_EQ(remote(std::string("set bargravity ") + g.word), no_text());
            const std::string text = std::string("at ") + g.word;
            // A new message is needed for each gravity, because a bar already on the screen stays
            // put when only the gravity changes.
            ASSERT_EQ(remote("echo " + text), no_text());
            EXPECT_NE(wait_for_window_at(
                          dpy(), root(),
                          placed(font.bar_for(text, l.pad_x, l.pad_y, l.border), g.gravity)),
                      static_cast<Window>(None));
        }
    }
}

TEST_F(settings_test,
       a_shown_bar_keeps_its_place_for_a_new_gravity_and_is_placed_anew_for_a_new_border) {
    test_font font(dpy(), "9x15bold");
    ASSERT_TRUE(font.loaded());
    ASSERT_EQ(remote("echo hello"), no_text());
    // These are the looks in force before any setting: paddings 4 and 0, border 1, gravity 3 for
    // the north-east. Later tests rely on the same values.
    const placed_window at_ne = placed(font.bar_for("hello", 4, 0, 1), 3);
    const Window bar = wait_for_window_at(dpy(), root(), at_ne);
    ASSERT_NE(bar, static_cast<Window>(None));

    ASSERT_EQ(remote("set bargravity sw"), no_text());
    ASSERT_EQ(remote("set bargravity"), ok("sw")); // a barrier: the change is done
    // Read directly instead of awaited: the point is that nothing moved, and waiting for the old
    // place could not show that.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy(), bar, &a));
    EXPECT_EQ(a.x, at_ne.x);
    EXPECT_EQ(a.y, at_ne.y);
    EXPECT_EQ(a.map_state, IsViewable);

    // A thicker border makes the bar larger: it is placed again, by the new gravity.
    ASSERT_EQ(remote("set barborder 5"), no_text());
    // Comparing with `bar` also requires that the same window was moved and not replaced by a new
    // one.
    EXPECT_EQ(wait_for_window_at(dpy(), root(), placed(font.bar_for("hello", 4, 0, 5), 7)), bar);
}

TEST_F(settings_test, border_refits_every_window_in_a_frame_and_defborder_does_the_same) {
    // The focus must move to the new right frame before the second window opens, so that both
    // frames hold a window and both are checked.
    open_window("left");
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());
    open_window("right");
    ASSERT_TRUE(windows_fill_frames(1));

    struct step {
        const char* line;
        remote_reply reply;
        // For a refused line this is the value from the step before, which shows that the failure
        // left the border alone.
        int border; // of every framed window afterwards
    };
    // `set border` shares its checks with the older command, so its errors are worded with
    // `defborder` too. Both a negative and an overly large width are refused.
    const step steps[] = {
        {"set border 0", no_text(), 0},
        {"set border 7", no_text(), 7},
        {"defborder 2", no_text(), 2},
        {"set border -1", fail("defborder: invalid argument"), 2},
        {"defborder -1", fail("defborder: invalid argument"), 2},
        {"set border 40000", fail("defborder: invalid argument"), 2},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(remote(s.line), s.reply);
        // Checks the stored value, while the next line checks that the windows themselves were
        // refitted to it.
        EXPECT_EQ(remote("set border"), ok(std::to_string(s.border)));
        EXPECT_TRUE(windows_fill_frames(s.border));
    }
}

TEST_F(settings_test, padding_re_lays_the_frames_and_their_windows_and_new_layouts_keep_it) {
    open_window("left");
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("focusright"), no_text());
    open_window("right");

    // The order is left, top, right, bottom.
    ASSERT_EQ(remote("set padding 10 20 30 40"), no_text());
    EXPECT_EQ(remote("set padding"), ok("10 20 30 40"));
    // The outer edges move in and the split stays at 500. The left frame runs from 10 to 500, 490
    // wide; the right from 500 to 970, 470 wide; both are 700 - 20 - 40 = 640 high.
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{10, 20, 490, 640}, {500, 20, 470, 640}}));
    EXPECT_TRUE(windows_fill_frames(1));

    // A margin that would leave the left frame no width changes nothing.
    EXPECT_EQ(remote("defpadding 600 0 0 0"), fail("defpadding: invalid argument"));
    EXPECT_EQ(remote("set padding 1 2 3"), fail("not enough arguments."));
    EXPECT_EQ(remote("set padding 1 2 3 4 5"), fail("too many arguments."));
    EXPECT_EQ(remote("set padding"), ok("10 20 30 40"));
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{10, 20, 490, 640}, {500, 20, 470, 640}}));

    // A layout made afresh stays inside the margins.
    ASSERT_EQ(remote("only"), no_text());
    // One frame now takes all the room between the margins: 1000 - 10 - 30 = 960 wide.
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{10, 20, 960, 640}}));
    EXPECT_TRUE(windows_fill_frames(1));

    ASSERT_EQ(remote("set padding 0 0 0 0"), no_text());
    // With the margins gone the existing frame grows back to the whole screen, with no new layout
    // asked for.
    EXPECT_EQ(boxes_of(dump()), (std::vector<box>{{0, 0, screen_width, screen_height}}));
    EXPECT_TRUE(windows_fill_frames(1));
}

// The expected bar is measured with the test's own copy of the font. At 10 pixels a character "big
// text" is 80 + 8 = 88 wide, so the bar must sit at x 1000 - 88 - 2 = 910.
TEST_F(settings_test, a_new_font_sizes_the_bar_and_an_unknown_one_changes_nothing) {
    test_font big(dpy(), "10x20");
    ASSERT_TRUE(big.loaded());
    EXPECT_EQ(remote("set font"), ok("9x15bold"));
    ASSERT_EQ(remote("set font 10x20"), no_text());
    EXPECT_EQ(remote("set font"), ok("10x20"));
    ASSERT_EQ(remote("echo big text"), no_text());
    EXPECT_NE(wait_for_window_at(dpy(), root(), placed(big.bar_for("big text", 4, 0, 1), 3)),
              static_cast<Window>(None));

    EXPECT_EQ(remote("deffont no-such-font-anywhere"), fail("deffont: unknown font"));
    // Reading the name back shows that the refused font did not replace the one in use.
    EXPECT_EQ(remote("set font"), ok("10x20"));
    // The name is split again by the setting's own rule: the quotes go.
    EXPECT_EQ(remote("set font \"9x15bold\""), no_text());
    EXPECT_EQ(remote("set font"), ok("9x15bold"));
    EXPECT_EQ(remote("set font 9x15bold extra"), fail("too many arguments."));
}

TEST_F(settings_test, colours_paint_the_shown_bar_at_once_and_an_unknown_colour_changes_nothing) {
    test_font font(dpy(), "9x15bold");
    ASSERT_TRUE(font.loaded());
    ASSERT_EQ(remote("echo colours"), no_text());
    const placed_window where = placed(font.bar_for("colours", 4, 0, 1), 3);
    const Window bar = wait_for_window_at(dpy(), root(), where);
    ASSERT_NE(bar, static_cast<Window>(None));

    // Pixel values on the 24-bit screen, compared directly with what the server's images return.
    constexpr unsigned long red = 0xff0000;
    constexpr unsigned long blue = 0x0000ff;
    // No new `echo` follows the two colour commands, so the bar already shown must be repainted by
    // them. One goes through `set` and the other through its `def` form, covering both spellings.
    ASSERT_EQ(remote("set fgcolor red"), no_text());
    ASSERT_EQ(remote("defbgcolor blue"), no_text());
    // The border (top-left outer corner) in the text colour, the padding
    // column inside it in the background colour, and the text in red ink.
    EXPECT_TRUE(harness::wait_until(
        dpy(), [&] { return screen_pixel(where.x, where.y) == red; }, 5s));
    // One pixel in from the outer corner is past the border, whose width is 1, and still within
    // the left padding of 4, where no text is drawn.
    EXPECT_TRUE(harness::wait_until(
        dpy(), [&] { return screen_pixel(where.x + 1, where.y + 1) == blue; }, 5s));
    {
        // Taken only after both colours have been seen on the screen, so that the image does not
        // catch the bar in its old colours.
        window_image image(dpy(), bar, where.width, where.height);
        ASSERT_TRUE(image.valid());
        int ink = 0;
        int other = 0;
        for (int y = 0; y < where.height; ++y)
            for (int x = 0; x < where.width; ++x) {
                const unsigned long p = image.pixel(x, y);
                ink += p == red;
                // Counts pixels of neither colour. It must end at zero, so nothing of the former
                // colours may remain, while `ink` above zero shows that the text was drawn at all.
                other += p != red && p != blue;
            }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(other, 0);
    }

    EXPECT_EQ(remote("set fgcolor no-such-colour"), fail("deffgcolor: unknown color"));
    EXPECT_EQ(remote("set bgcolor no-such-colour"), fail("defbgcolor: unknown color"));
    EXPECT_EQ(remote("set fgcolor"), ok("red"));
    EXPECT_EQ(remote("set bgcolor"), ok("blue"));
    // X colour names are free of case and spaces.
    EXPECT_EQ(remote("set bgcolor \"Light Gray\""), no_text());
    // The name comes back as it was given, with its capitals and space.
    EXPECT_EQ(remote("set bgcolor"), ok("Light Gray"));
}

TEST_F(settings_test, winname_and_winfmt_change_the_list_and_a_shown_list_follows) {
    // Title, instance and class all differ, so the list tells which of them was used.
    harness::window_options o;
    o.name = "Some Title";
    o.instance = "inst";
    o.klass = "Klass";
    open_window(o);
    EXPECT_EQ(remote("windows"), ok("0*Some Title"));

    struct step {
        const char* line;
        remote_reply reply;
        // What `windows` must print afterwards; a refused line repeats the list of the step
        // before.
        const char* list;
    };
    // `%t` stands for whichever name `winname` selects, so it changes from "inst" to "Some Title"
    // under the same format, while `%c` stays the class. The setting's words depend on case:
    // "class" is taken and "Class" is refused.
    const step steps[] = {
        {"set winname class", no_text(), "0*Klass"},
        {"defwinname names", no_text(), "0*inst"},
        {"set winname Class", fail("defwinname: invalid argument"), "0*inst"},
        {"set winfmt [%n] %t  %c", no_text(), "[0] inst  Klass"},
        {"set winname title", no_text(), "[0] Some Title  Klass"},
        {"set nosuch 1", fail("unknown variable 'nosuch'"), "[0] Some Title  Klass"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(remote(s.line), s.reply);
        EXPECT_EQ(remote("windows"), ok(s.list));
    }
    EXPECT_EQ(remote("set winfmt"), ok("[%n] %t  %c"));

    // The list in the bar is drawn again when the names change.
    test_font font(dpy(), "9x15bold");
    ASSERT_TRUE(font.loaded());
    // The second argument has the list shown in the bar, so the reply carries no text and the
    // bar's size has to tell what it shows.
    ASSERT_EQ(remote("windows", true), no_text());
    const Window bar = wait_for_window_at(
        dpy(), root(), placed(font.bar_for("[0] Some Title  Klass", 4, 0, 1), 3));
    ASSERT_NE(bar, static_cast<Window>(None));
    ASSERT_EQ(remote("set winname name"), no_text());
    // The list shrinks from 21 to 15 characters, so at 9 pixels each the bar goes from 197 to 143
    // wide and its x from 801 to 855. It must be the same window, resized and moved.
    EXPECT_EQ(
        wait_for_window_at(dpy(), root(), placed(font.bar_for("[0] inst  Klass", 4, 0, 1), 3)),
        bar);
}

} // namespace
