// The event stream's lines without a server: escaping, the JSON form, the
// snapshot and the lines each emit function queues.
#include <gtest/gtest.h>

#include <string>

#include "model/news.h"
#include "stream/format.h"
#include "stream/stream.h"
#include "window_fixture.h"

namespace {

// Checks the text form of the event stream at three levels: the escaping of one field, whole lines
// and their JSON form, and the lines queued for a subscriber. A line is a name and its fields
// parted by raw tabs and ended by a newline, so tabs and newlines inside a text must be escaped.
// Escaping and JSON run from tables of input and expected text. The stream_lines tests call the
// note functions or record_news first, then take_queued, and compare the complete queued text,
// which fixes the order of the lines too.
struct escape_case {
    std::string raw;
    std::string escaped;
};

class field_escaping : public ::testing::TestWithParam<escape_case> {};

// Each direction is held against the written pair. A bare round trip would also pass if both
// functions shared the same mistake.
TEST_P(field_escaping, escapes_and_comes_back) {
    EXPECT_EQ(escape_field(GetParam().raw), GetParam().escaped);
    EXPECT_EQ(unescape_field(GetParam().escaped), GetParam().raw);
}

// A backslash followed by the letter t must become two backslashes and a t; left as it is, it
// would come back as a tab. Bytes above ASCII pass unchanged.
INSTANTIATE_TEST_SUITE_P(cases, field_escaping,
                         ::testing::Values(escape_case{"plain", "plain"}, escape_case{"", ""},
                                           escape_case{"a\tb", "a\\tb"},
                                           escape_case{"two\nlines", "two\\nlines"},
                                           escape_case{"back\\slash", "back\\\\slash"},
                                           escape_case{"\\t", "\\\\t"},
                                           escape_case{"\t\n\\", "\\t\\n\\\\"},
                                           escape_case{"caf\xc3\xa9", "caf\xc3\xa9"}));

TEST(field_escaping, keeps_an_unknown_or_trailing_escape) {
    // Unescaping has no failure result: the backslash before q and the lone one at the end both
    // stay in the text.
    EXPECT_EQ(unescape_field("a\\qb\\"), "a\\qb\\");
}

TEST(event_line, joins_fields_with_tabs_and_escapes_text_only) {
    EXPECT_EQ(event_line("window_title").number(42).text("x\ty").take(),
              "window_title\t42\tx\\ty\n");
    EXPECT_EQ(event_line("ready").take(), "ready\n");
    // split_line gets the line without its newline. It has to split at raw tabs before it
    // unescapes, or the tab inside x and y would make a fourth field.
    EXPECT_EQ(split_line("window_title\t42\tx\\ty"),
              (std::vector<std::string>{"window_title", "42", "x\ty"}));
}

struct json_case {
    std::string line;
    std::string json;
};

class json_lines : public ::testing::TestWithParam<json_case> {};

TEST_P(json_lines, name_the_fields_and_type_the_values) {
    EXPECT_EQ(line_to_json(GetParam().line), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    cases, json_lines,
    ::testing::Values(
        json_case{"version\t1", R"({"event":"version","version":1})"},
        json_case{"ready", R"({"event":"ready"})"},
        json_case{
            "window_managed\t4194307\t0\t0\ta\\tb\\nc\\\\d\"e",
            R"({"event":"window_managed","id":4194307,"number":0,"group":0,"title":"a\tb\nc\\d\"e"})"},
        json_case{"window_urgent\t7\t1", R"({"event":"window_urgent","id":7,"urgent":1})"},
        json_case{"window_fullscreen\t7\t0",
                  R"({"event":"window_fullscreen","id":7,"fullscreen":0})"},
        json_case{"heads\t2", R"({"event":"heads","count":2})"},
        json_case{"message\tbell\x01", R"({"event":"message","text":"bell\u0001"})"},
        json_case{"group\t1\t\t0", R"({"event":"group","group":1,"name":"","current":0})"},
        // A number field that holds no number stays a string.
        json_case{"window_focused\tx", R"({"event":"window_focused","id":"x"})"},
        // Unknown names and wrong field counts keep their fields as strings.
        json_case{"someday\t1\tz", R"({"event":"someday","fields":["1","z"]})"},
        json_case{"quit\textra", R"({"event":"quit","fields":["extra"]})"}));

TEST(event_formats, every_name_is_listed_once) {
    for (const event_format& f : event_formats()) {
        int seen = 0;
        // The inner pass also meets f itself, so a unique name counts 1 and a name listed twice
        // counts 2.
        for (const event_format& g : event_formats())
            seen += f.name == g.name;
        EXPECT_EQ(seen, 1) << f.name;
    }
}

// A subscriber with no window: lines are queued for it, never written.
class stream_lines : public window_fixture {
  protected:
    void SetUp() override {
        window_fixture::SetUp();
        wm.stream.subscribers.emplace_back();
    }
    void TearDown() override {
        wm.stream.subscribers.clear();
        window_fixture::TearDown();
    }
    // Calls stream_write_news first so that news recorded so far reaches the queue, then copies
    // and empties the queue, so a second call gives later lines only. There must be a subscriber,
    // since front() of an empty container is undefined.
    std::string take_queued() {
        stream_write_news();
        std::string text = wm.stream.subscribers.front().queued;
        wm.stream.subscribers.front().queued.clear();
        return text;
    }
};

TEST_F(stream_lines, the_snapshot_lists_screens_frames_groups_windows_then_ready) {
    managed_window& w = add_window(1);
    w.xid = 100;
    show(w);
    // This window is never shown, so its line has 0 before the title, where the shown window 100
    // has 1. The frame line carries 100 as well.
    add_window(0).xid = 101;
    EXPECT_EQ(stream_snapshot(), "screen\t0\t0\t0\t1000\t700\t1\n"
                                 "frame\t0\t0\t0\t0\t0\t0\t100\t1\n"
                                 "group\t0\tdefault\t1\n"
                                 "window\t100\t0\t0\t1\tw0\n"
                                 "window\t101\t1\t0\t0\tw1\n"
                                 "ready\n");
}

TEST_F(stream_lines, window_events_name_the_window_by_its_id) {
    managed_window& w = add_window(1);
    w.xid = 4194307;
    note_window_urgent(w, true);
    note_window_fullscreen(w, true);
    note_window_fullscreen(w, false);
    note_window_managed(w);
    note_window_withdrawn(w);
    EXPECT_EQ(take_queued(), "window_urgent\t4194307\t1\n"
                             "window_fullscreen\t4194307\t1\n"
                             "window_fullscreen\t4194307\t0\n"
                             "window_managed\t4194307\t0\t0\tw0\n"
                             "window_withdrawn\t4194307\n");
}

TEST_F(stream_lines, repeats_of_the_focus_and_the_current_screen_say_nothing) {
    managed_window& w = add_window(1);
    w.xid = 5;
    // None and -1 match neither window 5 nor screen 0, so the first note of each kind counts as a
    // change and the second as a repeat.
    wm.stream.reported_focus = None;
    wm.stream.reported_screen = -1;
    note_window_focused(w);
    note_window_focused(w);
    note_screen_current(screen());
    note_screen_current(screen());
    EXPECT_EQ(take_queued(), "window_focused\t5\nscreen_current\t0\n");
}

TEST_F(stream_lines, heads_are_followed_by_one_screen_line_each) {
    note_heads_changed();
    EXPECT_EQ(take_queued(), "heads\t1\nscreen\t0\t0\t0\t1000\t700\t1\n");
}

TEST_F(stream_lines, messages_and_groups_escape_their_text) {
    record_news(happening::message, None, 0, 0, "one\ttwo\nthree");
    note_group_created(*wm.active_group);
    // Merging and deleting are reported from bare numbers; creation takes the group itself because
    // its line also gives the name.
    note_group_merged(2, 0);
    note_group_deleted(2);
    EXPECT_EQ(take_queued(), "message\tone\\ttwo\\nthree\n"
                             "group_created\t0\tdefault\n"
                             "group_merged\t2\t0\n"
                             "group_deleted\t2\n");
}

TEST_F(stream_lines, nothing_is_queued_without_subscribers) {
    // Removes the subscriber that SetUp added. News must then be dropped as it is recorded, not
    // kept for a later subscriber, which is why the list is checked without calling
    // stream_write_news.
    wm.stream.subscribers.clear();
    record_news(happening::message, None, 0, 0, "nobody listens");
    EXPECT_TRUE(wm.stream.news.empty());
    EXPECT_TRUE(wm.stream.subscribers.empty());
}

} // namespace
