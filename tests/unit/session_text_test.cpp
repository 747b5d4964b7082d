// The kept session's text: the record written and read back, the lines as
// the manual gives them, every kind of text that cannot be read, and the
// record the model's state makes.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/number.h"
#include "core/state.h"
#include "core/utf8.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/manage.h"
#include "model/session.h"
#include "model/session_text.h"
#include "model/window.h"

namespace {

const std::string layout_a = "(frame :number 0 :x 0 :y 0 :width 512 :height 768 :window 4194305 "
                             ":last-access 4 :dedicated 0),(frame :number 1 :x 512 :y 0 :width "
                             "512 :height 768 :window 0 :last-access 2 :dedicated 1),";
const std::string layout_b = "(frame :number 2 :x 0 :y 20 :width 800 :height 580 :window 6291457 "
                             ":last-access 5 :dedicated 0),";

// A session with a piece of everything: two named heads, a kept layout,
// groups with a name, an empty name and none, members out of map order,
// titles that need escaping.
session_record full_record() {
    session_record r;
    r.screens.push_back(session_screen{.head = 0,
                                       .x_screen = 0,
                                       .box = {0, 0, 1024, 768},
                                       .frames_area = {0, 0, 1024, 768},
                                       .current_frame = 1,
                                       .name = "HDMI-1",
                                       .layout = layout_a});
    r.screens.push_back(session_screen{.head = 1,
                                       .x_screen = 0,
                                       .box = {1024, 0, 800, 600},
                                       .frames_area = {0, 20, 800, 580},
                                       .current_frame = 2,
                                       .name = "",
                                       .layout = layout_b});
    r.kept.push_back(session_kept{"@640x480+1824+0", {-3, 0, 646, 480}, layout_b});
    r.current_screen = 1;
    r.groups.push_back(session_group{0, "default", {}});
    r.groups.back().members.push_back(session_window{4194305, 0, 3, 0, 7, std::nullopt});
    r.groups.back().members.push_back(session_window{
        4194312, 2, 9, 0, 2, std::string("back\\slash, new\nline, tab\tand \xC3\xA9t\xC3\xA9")});
    r.groups.push_back(session_group{1, std::string(), {}});
    r.groups.push_back(session_group{4, std::nullopt, {}});
    r.groups.back().members.push_back(
        session_window{6291457, 1, 0, 1, 5, std::string(" spaced  out ")});
    r.current_group = 4;
    r.clients = {6291457, 4194305, 4194312};
    r.focus = 6291457;
    return r;
}

std::string parse_error(std::string_view text) {
    auto parsed = parse_session(text);
    if (const std::string* e = std::get_if<std::string>(&parsed))
        return *e;
    return "(read)";
}

TEST(session_text, the_lines_are_those_the_manual_describes) {
    EXPECT_EQ(format_session(full_record()),
              "paneward session 1\n"
              "screen 0 x-screen 0 area 0 0 1024 768 frames 0 0 1024 768 current-frame 1 name "
              "HDMI-1\n"
              "layout " +
                  layout_a +
                  "\n"
                  "screen 1 x-screen 0 area 1024 0 800 600 frames 0 20 800 580 current-frame 2\n"
                  "layout " +
                  layout_b +
                  "\n"
                  "kept frames -3 0 646 480 name @640x480+1824+0\n"
                  "layout " +
                  layout_b +
                  "\n"
                  "current-screen 1\n"
                  "group 0 name default\n"
                  "window 4194305 number 0 member 3 screen 0 stamp 7\n"
                  "window 4194312 number 2 member 9 screen 0 stamp 2 title back\\\\slash, "
                  "new\\x0aline, tab\\x09and \xC3\xA9t\xC3\xA9\n"
                  "group 1 name\n"
                  "group 4\n"
                  "window 6291457 number 1 member 0 screen 1 stamp 5 title  spaced  out \n"
                  "current-group 4\n"
                  "clients 6291457 4194305 4194312\n"
                  "focus 6291457\n"
                  "end\n");
}

TEST(session_text, a_record_comes_back_whole_and_its_text_the_same) {
    const session_record r = full_record();
    const std::string text = format_session(r);
    auto parsed = parse_session(text);
    ASSERT_TRUE(std::holds_alternative<session_record>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<session_record>(parsed), r);
    EXPECT_EQ(format_session(std::get<session_record>(parsed)), text);

    // The smallest session: one screen, no group, no window, no focus.
    session_record least;
    least.screens.emplace_back().layout = layout_b;
    auto back = parse_session(format_session(least));
    ASSERT_TRUE(std::holds_alternative<session_record>(back));
    EXPECT_EQ(std::get<session_record>(back), least);
}

TEST(session_text, names_keep_every_byte_and_their_lines_stay_valid_utf8) {
    const std::string cases[] = {
        "",
        "plain",
        "\\",
        "\\x41",
        std::string("nul\0inside", 10),
        "\x7f\x1b[31m",
        "\xEF\xBF\xBD is a real character",
        "stray \x80 byte, cut \xC3",
        "overlong \xC0\xAF, surrogate \xED\xA0\x80",
        "\xF0\x9F\x99\x82",
    };
    for (const std::string& name : cases) {
        const std::string escaped = escape_session_text(name);
        EXPECT_EQ(escaped.find('\n'), std::string::npos) << escaped;
        EXPECT_EQ(clean_utf8(escaped), escaped) << "not clean UTF-8: " << escaped;
        EXPECT_EQ(unescape_session_text(escaped), name) << escaped;
    }
    EXPECT_EQ(escape_session_text("a\\b\nc\x80"), "a\\\\b\\x0ac\\x80");
    // Upper-case hex digits read too; anything else after a backslash is no escape.
    EXPECT_EQ(unescape_session_text("\\x4A\\x4a"), "JJ");
    for (const char* broken : {"\\", "\\n", "\\x4", "\\xg1", "tab\tinside", "a\\"})
        EXPECT_EQ(unescape_session_text(broken), std::nullopt) << broken;
}

// Replaces the first `from` in the valid text by `to`.
std::string altered(const std::string& from, const std::string& to) {
    std::string text = format_session(full_record());
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct malformed_case {
    const char* what;
    std::string text;
    std::string error;
};

TEST(session_text, each_kind_of_text_that_cannot_be_read_is_named) {
    const malformed_case cases[] = {
        {"empty", "", "the text is empty"},
        {"garbage", "\x01\xff\xfe garbage\n", "not a session text"},
        {"another program's text", "WM_STATE 1\n", "not a session text"},
        {"header without version", "paneward session\nend\n", "not a session text"},
        {"version with junk", "paneward session 1x\nend\n", "not a session text"},
        {"later version", "paneward session 2\nwhatever comes\nend\n", "version 2 is not known"},
        {"header only", "paneward session 1\n", "the text is cut short (no end line)"},
        {"no end", altered("end\n", ""), "the text is cut short (no end line)"},
        {"screen without its layout",
         "paneward session 1\nscreen 0 x-screen 0 area 0 0 1 1 "
         "frames 0 0 1 1 current-frame 0\n",
         "the text is cut short (no end line)"},
        {"line after the screen", altered("\nlayout ", "\nfocus 0\nlayout "),
         "line 3: a layout line must follow"},
        {"layout of no screen", altered("current-screen 1\n", "current-screen 1\nlayout x\n"),
         "line 9: a layout line without its screen"},
        {"layout that is no layout", altered("layout (frame :number 0", "layout (frome :number 0"),
         "line 3: not layout text"},
        {"text after end", format_session(full_record()) + "focus 0\n",
         "line 19: text after the end line"},
        {"empty line", altered("current-screen 1\n", "\ncurrent-screen 1\n"),
         "line 8: not a line of a session"},
        {"unknown line", altered("focus", "focused"), "line 17: not a line of a session"},
        {"window before any group", altered("group 0 name default\n", ""),
         "line 9: a window line before any group"},
        {"negative number", altered("4194305 number 0", "4194305 number -1"),
         "line 10: a window line that cannot be read"},
        {"plus sign", altered("member 3", "member +3"),
         "line 10: a window line that cannot be read"},
        {"number past int", altered("stamp 7", "stamp 2147483648"),
         "line 10: a window line that cannot be read"},
        {"xid past 32 bits", altered("\nwindow 4194305", "\nwindow 4294967296"),
         "line 10: a window line that cannot be read"},
        {"field missing", altered(" screen 0 stamp 7", " stamp 7"),
         "line 10: a window line that cannot be read"},
        {"fields swapped", altered("number 0 member 3", "member 3 number 0"),
         "line 10: a window line that cannot be read"},
        {"two spaces", altered("current-screen 1", "current-screen  1"),
         "line 8: a current-screen line that cannot be read"},
        {"trailing word", altered("group 4\n", "group 4 extra\n"),
         "line 13: a group line that cannot be read"},
        {"bad escape", altered("title back", "title \\q back"),
         "line 11: a window line that cannot be read"},
        {"raw control character", altered("name default", "name de\rfault"),
         "line 9: a group line that cannot be read"},
        {"area cut short", altered("area 0 0 1024 768", "area 0 0 1024"),
         "line 2: a screen line that cannot be read"},
        {"kept layout without name", altered(" name @640x480+1824+0", ""),
         "line 6: a kept line that cannot be read"},
        {"client that is no number", altered("clients 6291457", "clients 0x6291457"),
         "line 16: a clients line that cannot be read"},
        {"focus with junk", altered("focus 6291457", "focus 6291457 6291457"),
         "line 17: a focus line that cannot be read"},
    };
    for (const malformed_case& c : cases)
        EXPECT_EQ(parse_error(c.text), c.error) << c.what;
}

TEST(session_text, a_text_cut_anywhere_is_never_read) {
    // Whatever a writer that died half-way left: every start of the text
    // short of its end line is refused.
    const std::string text = format_session(full_record());
    const std::size_t end_line = text.rfind("end\n");
    // A layout cut inside a slot's name is still read as layout text, with
    // a diagnostic line for the slot.
    ::testing::internal::CaptureStdout();
    for (std::size_t length = 0; length < end_line + 3; ++length)
        EXPECT_NE(parse_error(text.substr(0, length)), "(read)") << length;
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(parse_error(text.substr(0, end_line + 3)), "(read)");
}

// ---------------------------------------------------------------------------
// The record of the model's state

class session_capture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        setup_groups();
        wm.frame_numbers = number_pool_new();
        screen_info& s = wm.screens.add();
        s.width = 1000;
        s.height = 700;
        s.head_name = "DP-2";
        s.frame_numbers = wm.frame_numbers;
        s.root_window = 1;
    }
    void TearDown() override {
        for (screen_info& s : wm.screens)
            free_frame_list(s.frame_list);
        wm.screens.clear();
        destroy_all_groups();
        for (auto& w : windows_)
            list_unlink(w->link);
        windows_.clear();
        number_pool_free(wm.frame_numbers);
        wm.frame_numbers = nullptr;
    }

    managed_window& add_window(Window xid, int number, window_group& group) {
        windows_.push_back(std::make_unique<managed_window>());
        managed_window& w = *windows_.back();
        w.screen = &wm.screens[0];
        w.xid = xid;
        w.number = number;
        w.state = IconicState;
        insert_window_sorted(w, wm.mapped_windows);
        enrol_window(group, w);
        number_window_in_all_groups(w);
        wm.client_order.push_back(client_entry{1, xid});
        return w;
    }

    std::vector<std::unique_ptr<managed_window>> windows_;
};

TEST_F(session_capture, holds_the_groups_members_titles_frames_and_focus) {
    window_group& first = *wm.active_group;
    window_group& second = *append_new_group(std::nullopt);
    managed_window& a = add_window(0x500001, 0, second);
    managed_window& b = add_window(0x500002, 1, first);
    managed_window& c = add_window(0x500003, 2, second);
    a.focus_stamp = 3;
    c.has_user_title = true;
    c.user_title = "mine";
    // A user title that was taken back is not kept.
    b.user_title = "stale";
    // Members are kept in member order, whatever the map order was.
    lookup_member(second.numbered_members, c)->number = 0;
    lookup_member(second.numbered_members, a)->number = 5;
    reorder_member(second, *lookup_member(second.numbered_members, a));
    wm.active_group = &second;

    frame* f = create_frame(wm.screens[0]);
    f->width = 1000;
    f->height = 700;
    f->window_number = c.number;
    f->dedicated = 1;
    list_insert_back(f->link, wm.screens[0].frame_list);
    wm.screens[0].current_frame_number = f->number;
    wm.kept_layouts.push_back(kept_layout{"HDMI-1", "(frame :number 9),", {0, 0, 10, 10}});
    wm.pushed_focus_window = c.xid;

    const session_record r = capture_session();
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(r.screens[0].name, "DP-2");
    EXPECT_EQ(r.screens[0].frames_area, (area{0, 0, 1000, 700}));
    EXPECT_EQ(r.screens[0].layout, layout_to_text(wm.screens[0]));
    EXPECT_EQ(r.screens[0].current_frame, f->number);
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(r.kept[0].name, "HDMI-1");
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0], (session_group{0, "default", {{0x500002, 1, 0, 0, 0, std::nullopt}}}));
    EXPECT_EQ(r.groups[1], (session_group{1,
                                          std::nullopt,
                                          {{0x500003, 2, 0, 0, 0, "mine"},
                                           {0x500001, 0, 5, 0, 3, std::nullopt}}}));
    EXPECT_EQ(r.current_group, 1);
    EXPECT_EQ(r.clients, (std::vector<Window>{0x500001, 0x500002, 0x500003}));
    EXPECT_EQ(r.focus, c.xid);
    auto back = parse_session(format_session(r));
    ASSERT_TRUE(std::holds_alternative<session_record>(back)) << std::get<std::string>(back);
    EXPECT_EQ(std::get<session_record>(back), r);
}

} // namespace
