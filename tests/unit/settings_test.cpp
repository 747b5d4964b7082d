// The settings without a server: `set` listing, showing and changing values,
// its argument checks, the setters' refusals, paddings and the undo bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "frame_fixture.h"
#include "language/interpreter.h"
#include "model/reserved.h"
#include "settings/settings.h"

namespace {

// "1text", "0text", "1" / "0" without text, or "none".
std::string run(const std::string& line) {
    auto r = run_command_line(false, line.c_str());
    if (!r)
        return "none";
    return std::string(r->success ? "1" : "0") + r->text.value_or("");
}

// What `set <name>` shows, without the success mark.
std::string shown(const std::string& name) {
    const std::string r = run("set " + name);
    EXPECT_EQ(r.substr(0, 1), "1") << name << ": " << r;
    return r.substr(1);
}

class set_command : public frame_fixture {};

} // namespace

TEST_F(set_command, set_alone_lists_every_setting_last_registered_first) {
    EXPECT_EQ(run("set"), "1"
                          "framesels: \n"
                          "winliststyle: column\n"
                          "barpadding: 4 0\n"
                          "bgcolor: white\n"
                          "fgcolor: black\n"
                          "winname: title\n"
                          "winfmt: %n%s%t\n"
                          "waitcursor: 1\n"
                          "inputwidth: 200\n"
                          "barborder: 1\n"
                          "border: 1\n"
                          "padding: 0 0 0 0\n"
                          "font: 9x15bold\n"
                          "bargravity: ne\n"
                          "maxsizegravity: c\n"
                          "transgravity: c\n"
                          "wingravity: nw\n"
                          "maxundos: 20\n"
                          "resizeunit: 10\n"
                          "focuscolor: \n"
                          "unfocuscolor: \n"
                          "mousefocus: click");
    // Interactively too: `set` never prompts for what it was not given.
    auto r = run_command_line(true, "set");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->text, run("set").substr(1));
}

TEST_F(set_command, candidates_and_lookup_follow_the_settings_list) {
    const std::vector<std::string> names = setting_candidates("");
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.front(), "framesels");
    EXPECT_EQ(names[1], "winliststyle");
    EXPECT_EQ(names[18], "resizeunit");
    EXPECT_EQ(names.back(), "mousefocus");
    for (const std::string& n : names) {
        const setting* s = find_setting(n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->name, n);
    }
    EXPECT_EQ(find_setting("Font"), nullptr);
    EXPECT_EQ(find_setting("fon"), nullptr);
    EXPECT_EQ(find_setting(""), nullptr);
}

struct change_case {
    const char* line;   // the `set` line
    const char* result; // what it returns
    const char* name;   // the setting then shown
    const char* now;    // what it shows afterwards
};

TEST_F(set_command, changing_and_refusing_values) {
    const change_case cases[] = {
        // Numbers; the checks refuse and keep the old value.
        {"set resizeunit 25", "1", "resizeunit", "25"},
        {"set resizeunit -1", "0defresizeunit: invalid argument", "resizeunit", "10"},
        {"set resizeunit 40000", "0defresizeunit: invalid argument", "resizeunit", "10"},
        {"set maxundos -1", "0defmaxundos: invalid argument", "maxundos", "20"},
        {"set border 0", "1", "border", "0"},
        {"set border -1", "0defborder: invalid argument", "border", "1"},
        {"set border 2147483647", "0defborder: invalid argument", "border", "1"},
        {"set barborder -1", "0defbarborder: invalid argument", "barborder", "1"},
        {"set barborder 99999", "0defbarborder: invalid argument", "barborder", "1"},
        {"set barborder 3", "1", "barborder", "3"},
        {"set inputwidth -5", "0definputwidth: invalid argument", "inputwidth", "200"},
        {"set inputwidth 12abc", "1", "inputwidth", "12"},
        {"set waitcursor 0", "1", "waitcursor", "0"},
        {"set waitcursor -7", "1", "waitcursor", "-7"},
        {"set barpadding 2 3", "1", "barpadding", "2 3"},
        {"set barpadding -1 0", "0defbarpadding: invalid arguments", "barpadding", "4 0"},
        {"set barpadding 0 -1", "0defbarpadding: invalid arguments", "barpadding", "4 0"},
        {"set barpadding 1", "0not enough arguments.", "barpadding", "4 0"},
        {"set barpadding 1 2 3", "0too many arguments.", "barpadding", "4 0"},
        // Gravities are read in every form and shown by their short names.
        {"set wingravity SE", "1", "wingravity", "se"},
        {"set transgravity 8", "1", "transgravity", "n"},
        {"set maxsizegravity southWest", "1", "maxsizegravity", "sw"},
        {"set bargravity c", "1", "bargravity", "c"},
        {"set wingravity sou", "0bad gravity 'sou'", "wingravity", "nw"},
        {"set bargravity 0", "0bad gravity '0'", "bargravity", "ne"},
        // Names: only their first characters count.
        {"set winname names", "1", "winname", "name"},
        {"set winname classy", "1", "winname", "class"},
        {"set winname titlebar", "1", "winname", "title"},
        {"set winname Title", "0defwinname: invalid argument", "winname", "title"},
        {"set winname nam", "0defwinname: invalid argument", "winname", "title"},
        {"set winliststyle row", "1", "winliststyle", "row"},
        // Whole words only, of which click is the first value.
        {"set mousefocus sloppy", "1", "mousefocus", "sloppy"},
        {"set mousefocus none", "1", "mousefocus", "none"},
        {"set mousefocus click", "1", "mousefocus", "click"},
        {"set mousefocus Sloppy", "0defmousefocus: invalid argument", "mousefocus", "click"},
        {"set mousefocus clicks", "0defmousefocus: invalid argument", "mousefocus", "click"},
        {"set mousefocus focus", "0defmousefocus: invalid argument", "mousefocus", "click"},
        {"set winliststyle Column", "0defwinliststyle: invalid argument", "winliststyle", "column"},
        {"set winliststyle columns", "0defwinliststyle: invalid argument", "winliststyle",
         "column"},
        // Free text is kept verbatim, quotes, backslashes and inner spaces included.
        {"set winfmt %n  %t \"x\" \\y", "1", "winfmt", "%n  %t \"x\" \\y"},
        // A word is split again by the setting's own argument kinds: the
        // quotes go, the space stays.
        {"set framesels \"a b\"", "1", "framesels", "a b"},
        {"set framesels \"\"", "1", "framesels", ""},
        {"set framesels qwer", "1", "framesels", "qwer"},
        {"set framesels a\"b", "0parse error in 'a\"b'", "framesels", ""},
        {"set framesels a b", "0too many arguments.", "framesels", ""},
        // Without a server no font or colour can be had; nothing changes.
        {"set font fixed", "0deffont: unknown font", "font", "9x15bold"},
        {"set fgcolor red", "0deffgcolor: unknown color", "fgcolor", "black"},
        {"set bgcolor red", "0defbgcolor: unknown color", "bgcolor", "white"},
    };
    for (const change_case& c : cases) {
        set_initial_settings();
        EXPECT_EQ(run(c.line), c.result) << c.line;
        EXPECT_EQ(shown(c.name), c.now) << c.line;
    }
}

TEST_F(set_command, names_that_are_no_setting_and_lines_that_are_no_value) {
    EXPECT_EQ(run("set nosuch"), "0unknown variable 'nosuch'");
    EXPECT_EQ(run("set nosuch 1"), "0unknown variable 'nosuch'");
    EXPECT_EQ(run("set Font"), "0unknown variable 'Font'");
    // Two spaces after `set` give an empty setting name.
    EXPECT_EQ(run("set  font"), "0unknown variable ''");
    // A value that ends in spaces is only the setting's name.
    EXPECT_EQ(run("set font   "), "19x15bold");
    EXPECT_EQ(run("set padding 1 2 3"), "0not enough arguments.");
    EXPECT_EQ(run("set padding 1 2 3 4 5"), "0too many arguments.");
    EXPECT_EQ(run("set border 1 2"), "0too many arguments.");
    // A word that cannot be read is reported before a wrong count.
    EXPECT_EQ(run("set wingravity up down"), "0bad gravity 'up'");
}

TEST_F(set_command, unknown_stored_values_show_as_unknown) {
    wm.set.wingravity = 0;
    wm.set.bargravity = 12;
    wm.set.winname = 7;
    wm.set.mousefocus = -1;
    EXPECT_EQ(shown("wingravity"), "Unknown");
    EXPECT_EQ(shown("bargravity"), "Unknown");
    EXPECT_EQ(run("set winname"), "0unknown");
    EXPECT_EQ(run("set mousefocus"), "0unknown");
    const std::string all = run("set");
    EXPECT_NE(all.find("\nwinname: unknown\n"), std::string::npos) << all;
}

TEST_F(set_command, maxundos_trims_the_oldest_snapshots) {
    add_frame(0, 0, 1000, 700);
    for (int i = 0; i < 6; ++i)
        push_undo(wm.screens[0]);
    ASSERT_EQ(wm.undo_count, 6);
    frame_snapshot* newest = newest_undo();
    EXPECT_EQ(run("set maxundos 20"), "1");
    EXPECT_EQ(wm.undo_count, 6);
    EXPECT_EQ(run("set maxundos 2"), "1");
    EXPECT_EQ(wm.undo_count, 2);
    EXPECT_EQ(newest_undo(), newest) << "the newest snapshots stay";
    EXPECT_EQ(run("set maxundos 0"), "1");
    EXPECT_EQ(wm.undo_count, 0);
    EXPECT_EQ(newest_undo(), nullptr);
}

struct repad_case {
    area frame;
    paddings old_pad, new_pad;
    wide_box expected;
};

TEST(repadded_frame, edges_on_the_old_padding_follow_the_new_one) {
    const repad_case cases[] = {
        // The whole screen, then a margin on every side, then back.
        {{0, 0, 1000, 700}, {}, {10, 20, 30, 40}, {10, 20, 960, 640}},
        {{10, 20, 960, 640}, {10, 20, 30, 40}, {}, {0, 0, 1000, 700}},
        // The left half keeps its right edge, the right half its left edge.
        {{0, 0, 500, 700}, {}, {10, 0, 30, 0}, {10, 0, 490, 700}},
        {{500, 0, 500, 700}, {}, {10, 0, 30, 0}, {500, 0, 470, 700}},
        // A frame in the middle touches no padding edge and stays.
        {{100, 100, 200, 200}, {}, {50, 50, 50, 50}, {100, 100, 200, 200}},
        // Only the bottom edge lies on the old bottom padding.
        {{0, 300, 1000, 390}, {0, 0, 0, 10}, {0, 0, 0, 100}, {0, 300, 1000, 300}},
        // Too large a margin leaves a frame without size (the caller refuses it).
        {{0, 0, 500, 700}, {}, {600, 0, 0, 0}, {600, 0, -100, 700}},
        // Outside numbers cannot overflow.
        {{0, 0, 1000, 700}, {}, {0, 0, 2147483647, 0}, {0, 0, 1000 - 2147483647LL, 700}},
    };
    for (const repad_case& c : cases)
        EXPECT_EQ(repadded_frame(c.frame, 1000, 700, c.old_pad, c.new_pad), c.expected)
            << c.frame.x << "," << c.frame.y << " " << c.frame.width << "x" << c.frame.height;
}

TEST_F(set_command, padding_re_lays_the_frames_of_the_current_screen_only) {
    use_screens({{1000, 700}, {800, 600}});
    frame& left = add_frame(0, 0, 500, 700);
    frame& right = add_frame(500, 0, 500, 700);
    frame& other = add_frame(0, 0, 800, 600, 1);
    wm.current_screen_number = 0;

    EXPECT_EQ(run("set padding 10 20 30 40"), "1");
    EXPECT_EQ(shown("padding"), "10 20 30 40");
    EXPECT_EQ(rect_of(left), (rect{10, 20, 490, 640}));
    EXPECT_EQ(rect_of(right), (rect{500, 20, 470, 640}));
    EXPECT_EQ(rect_of(other), (rect{0, 0, 800, 600}));

    EXPECT_EQ(run("set padding 0 0 0 0"), "1");
    EXPECT_EQ(rect_of(left), (rect{0, 0, 500, 700}));
    EXPECT_EQ(rect_of(right), (rect{500, 0, 500, 700}));
}

TEST_F(set_command, negative_padding_pushes_the_frame_edges_off_the_screen) {
    use_screens({{1000, 700}});
    frame& left = add_frame(0, 0, 500, 700);
    frame& right = add_frame(500, 0, 500, 700);
    struct padding_case {
        const char* line;
        const char* result;
        const char* now;
        rect left, right;
    };
    const padding_case cases[] = {
        {"set padding -10 0 0 0", "1", "-10 0 0 0", {-10, 0, 510, 700}, {500, 0, 500, 700}},
        {"set padding -10 -5 -20 -1",
         "1",
         "-10 -5 -20 -1",
         {-10, -5, 510, 706},
         {500, -5, 520, 706}},
        // Only what leaves a frame no room, or an edge no window can reach, is refused.
        {"set padding 0 0 -600 0", "1", "0 0 -600 0", {0, 0, 500, 700}, {500, 0, 1100, 700}},
        {"set padding 0 0 600 0",
         "0defpadding: invalid argument",
         "0 0 -600 0",
         {0, 0, 500, 700},
         {500, 0, 1100, 700}},
        {"set padding -40000 0 0 0",
         "0defpadding: invalid argument",
         "0 0 -600 0",
         {0, 0, 500, 700},
         {500, 0, 1100, 700}},
        {"set padding 0 -2147483648 0 0",
         "0defpadding: invalid argument",
         "0 0 -600 0",
         {0, 0, 500, 700},
         {500, 0, 1100, 700}},
        {"set padding 0 0 0 0", "1", "0 0 0 0", {0, 0, 500, 700}, {500, 0, 500, 700}},
    };
    for (const padding_case& c : cases) {
        EXPECT_EQ(run(c.line), c.result) << c.line;
        EXPECT_EQ(shown("padding"), c.now) << c.line;
        EXPECT_EQ(rect_of(left), c.left) << c.line;
        EXPECT_EQ(rect_of(right), c.right) << c.line;
    }
}

TEST_F(set_command, padding_on_a_head_away_from_the_origin_compares_in_the_heads_own_coordinates) {
    use_screens({{1000, 700}, {800, 600}});
    wm.screens[1].x = 1000;
    wm.screens[1].y = 100;
    frame& top = add_frame(0, 0, 800, 300, 1);
    frame& bottom = add_frame(0, 300, 800, 300, 1);
    frame& first = add_frame(0, 0, 1000, 700, 0);
    wm.current_screen_number = 1;

    EXPECT_EQ(run("set padding 5 6 7 8"), "1");
    EXPECT_EQ(rect_of(top), (rect{5, 6, 788, 294}));
    EXPECT_EQ(rect_of(bottom), (rect{5, 300, 788, 292}));
    EXPECT_EQ(rect_of(first), (rect{0, 0, 1000, 700}));
}

TEST_F(set_command, padding_that_leaves_a_frame_or_a_screen_no_room_is_refused) {
    use_screens({{1000, 700}, {800, 600}});
    frame& left = add_frame(0, 0, 500, 700);
    frame& right = add_frame(500, 0, 500, 700);
    ASSERT_EQ(run("set padding 5 5 5 5"), "1");
    const char* refused[] = {
        "set padding 600 0 0 0",    // the left frame would have no width
        "set padding 0 0 600 0",    // nor the right one
        "set padding 0 0 0 700",    // no height at all
        "set padding 0 300 0 300",  // the second screen (600 high) keeps no room
        "set padding -40000 0 0 0", // an edge no window could be placed at
        "set padding 0 0 0 -2147483647", "set padding 2147483647 2147483647 0 0",
    };
    for (const char* line : refused) {
        EXPECT_EQ(run(line), "0defpadding: invalid argument") << line;
        EXPECT_EQ(shown("padding"), "5 5 5 5") << line;
        EXPECT_EQ(rect_of(left), (rect{5, 5, 495, 690})) << line;
        EXPECT_EQ(rect_of(right), (rect{500, 5, 495, 690})) << line;
    }
}
