// The event stream through real `paneward --events` clients: the snapshot,
// the events in order for several subscribers, escaping and JSON, the bound
// on unread text, subscribers that vanish, quit and restart.
#include <signal.h>

#include <functional>

#include "hints_helpers.h"
#include "keys_helpers.h"
#include "stream_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace windows_helpers;
using stream_helpers::event_client;
using stream_helpers::line_name;

namespace {

window_options named(const std::string& name) {
    window_options o;
    o.name = name;
    return o;
}

// Reads the list of subscribers that the manager keeps in a root property, which shows
// registration and removal without asking a client.
class stream_test : public window_test {
  protected:
    // The windows the manager lists as its subscribers on the root.
    std::vector<Window> listed_subscribers() {
        // Stays empty when the property is missing or has another type or format. At most 1024
        // entries are read.
        std::vector<Window> ids;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands out format 32 data as an array of long, also where long has 64 bits; hence
        // the cast. A missing property is still Success, but with type None, so the type is
        // compared too.
        if (XGetWindowProperty(dpy(), root(), intern(dpy(), "PW_EVENTS_SUBSCRIBERS"), 0, 1024,
                               False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            type == XA_WINDOW && format == 32)
            for (unsigned long i = 0; i < items; ++i)
                ids.push_back(reinterpret_cast<unsigned long*>(data)[i]);
        if (data)
            XFree(data);
        return ids;
    }

    bool wait_subscriber_count(std::size_t n) {
        return wait_until(
            dpy(), [&] { return listed_subscribers().size() == n; }, 5s);
    }
};

// Both clients subscribe before anything happens, so they must print the same events after
// `ready`. The message of the last command marks the end: what comes before it is the complete
// list to compare.
TEST_F(stream_test, two_subscribers_print_the_same_lines_in_order_after_the_snapshot) {
    event_client a(server().name());
    event_client b(server().name());
    const std::vector<std::string> snapshot = a.lines_until("ready");
    // A screen line gives number, place, size and whether it is current; a frame line gives
    // screen, frame number, place, size, window (0 for none) and whether it is current on its
    // screen.
    EXPECT_EQ(snapshot, (std::vector<std::string>{"version\t1", "screen\t0\t0\t0\t800\t600\t1",
                                                  "frame\t0\t0\t0\t0\t800\t600\t0\t1",
                                                  "group\t0\tdefault\t1", "ready"}));
    EXPECT_EQ(b.lines_until("ready"), snapshot);

    test_window w(dpy(), named("first"));
    const std::string id = std::to_string(w.id());
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    XStoreName(dpy(), w.id(), "second");
    // The new title must be handled before the split is asked for, or the two lines could change
    // places. The barrier after destroy() does the same for the closing message.
    barrier();
    EXPECT_EQ(command("hsplit"), no_text());
    EXPECT_EQ(command("gnew two"), no_text());
    w.destroy();
    barrier();
    EXPECT_EQ(command("echo end"), no_text());

    const std::vector<std::string> events = a.lines_until("message\tend");
    EXPECT_EQ(b.lines_until("message\tend"), events);
    // `hsplit` halves the 800 pixels: frame 0 keeps the window at x 0 with width 400, and the new
    // frame 1 is empty at x 400.
    const std::string layout =
        "layout\t0\t(frame :number 0 :x 0 :y 0 :width 400 :height 600 :window " + id +
        " :last-access 0 :dedicated 0) 0,(frame :number 1 :x 400 :y 0 "
        ":width 400 :height 600 :window 0 :last-access 0 :dedicated 0) 0,";
    EXPECT_EQ(events, (std::vector<std::string>{
                          "window_managed\t" + id + "\t0\t0\tfirst", "window_focused\t" + id,
                          "window_title\t" + id + "\tsecond", layout, "group_created\t1\ttwo",
                          "group_selected\t1\ttwo", "window_withdrawn\t" + id,
                          "window_destroyed\t" + id, "message\tend"}));
}

// Everything is set up before subscribing, so it has to come from the snapshot alone: `vsplit`
// gives two frames 300 high, the second one empty, and `gnewbg` a group whose last field is 0
// because it is not selected.
TEST_F(stream_test, the_snapshot_tells_the_state_at_subscription) {
    test_window w(dpy(), named("present"));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    EXPECT_EQ(command("vsplit"), no_text());
    EXPECT_EQ(command("gnewbg other"), no_text());
    event_client c(server().name());
    const std::string id = std::to_string(w.id());
    EXPECT_EQ(c.lines_until("ready"),
              (std::vector<std::string>{"version\t1", "screen\t0\t0\t0\t800\t600\t1",
                                        "frame\t0\t0\t0\t0\t800\t300\t" + id + "\t1",
                                        "frame\t0\t1\t0\t300\t800\t300\t0\t0",
                                        "group\t0\tdefault\t1", "group\t1\tother\t0",
                                        "window\t" + id + "\t0\t0\t1\tpresent", "ready"}));
}

TEST_F(stream_test, text_fields_are_escaped_and_json_lines_carry_them_whole) {
    event_client plain(server().name());
    event_client json(server().name(), {"--json"});
    plain.lines_until("ready");
    EXPECT_EQ(json.lines_until(R"({"event":"ready"})").front(),
              R"({"event":"version","version":1})");

    // Titles hold no control characters (they are shown in their place), so
    // the tab and the newline travel in a message.
    test_window w(dpy(), named("back\\slash \"q\""));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    // The C++ literal holds a real tab, a real newline and one backslash. The plain form writes
    // them as `\t`, `\n` and `\\`, so that tabs still separate fields and newlines still separate
    // lines; JSON writes these three the same way.
    EXPECT_EQ(command("echo tab\there\nnew\\line"), no_text());
    const std::string id = std::to_string(w.id());
    EXPECT_EQ(plain.next_line(), "window_managed\t" + id + "\t0\t0\tback\\\\slash \"q\"");
    EXPECT_EQ(plain.next_line(), "window_focused\t" + id);
    EXPECT_EQ(plain.next_line(), "message\ttab\\there\\nnew\\\\line");
    EXPECT_EQ(json.next_line(), R"({"event":"window_managed","id":)" + id +
                                    R"(,"number":0,"group":0,"title":"back\\slash \"q\""})");
    EXPECT_EQ(json.next_line(), R"({"event":"window_focused","id":)" + id + "}");
    EXPECT_EQ(json.next_line(), R"({"event":"message","text":"tab\there\nnew\\line"})");
}

// Each command, and the lines it gives; `<id>` stands for the window's id, and
// a line ending in `*` is matched by what comes before the star.
struct command_case {
    std::string command;
    // In order; an empty list means that the command must print nothing.
    std::vector<std::string> lines;
};

TEST_F(stream_test, each_command_that_changes_what_a_bar_shows_gives_its_lines) {
    test_window w(dpy(), named("only"));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    event_client c(server().name());
    c.lines_until("ready");
    const std::string id = std::to_string(w.id());
    // The cases run one after the other on the same frames and groups, so their order counts: the
    // second `focusleft` finds no frame further left, `gmerge` takes back the window that `gmove`
    // sent away, and `resize -40 0` works on the 400 pixels of the first split, giving 360.
    const std::vector<command_case> cases = {
        {"hsplit", {"layout\t0\t(frame :number 0 :x 0 :y 0 :width 400 :height 600 :window <id>*"}},
        {"fselect 1", {"frame_current\t0\t1\t0"}},
        {"focusleft", {"window_focused\t<id>", "frame_current\t0\t0\t<id>"}},
        {"focusleft", {}},
        {"title renamed", {"window_title\t<id>\trenamed"}},
        {"gnewbg spare", {"group_created\t1\tspare"}},
        {"gmove spare", {"window_group\t<id>\t1"}},
        {"gmerge spare", {"window_group\t<id>\t0", "group_merged\t1\t0"}},
        {"gdelete spare", {"group_deleted\t1"}},
        {"gnext", {}},
        {"resize -40 0", {"layout\t0\t(frame :number 0 :x 0 :y 0 :width 360 *"}},
        // `resize` keeps no undo step: undo takes the split back.
        {"undo", {"layout\t0\t(frame :number 0 :x 0 :y 0 :width 800 *"}},
        {"vsplit", {"layout\t0\t(frame :number 0 :x 0 :y 0 :width 800 :height 300 *"}},
        {"remove",
         {"layout\t0\t(frame :number 1 :x 0 :y 0 :width 800 *", "frame_current\t0\t1\t0"}},
        {"echo two\\nlines", {"message\ttwo\\\\nlines"}},
    };
    for (const command_case& k : cases) {
        SCOPED_TRACE(k.command);
        command(k.command);
        // This message ends the command's lines, so a command that gives none is seen as such
        // without waiting for a timeout. The marker itself is then taken off.
        command("echo --");
        std::vector<std::string> got = c.lines_until("message\t--");
        ASSERT_FALSE(got.empty());
        got.pop_back();
        ASSERT_EQ(got.size(), k.lines.size()) << ::testing::PrintToString(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            std::string want = k.lines[i];
            // Only the first `<id>` of a line is replaced.
            if (std::size_t at = want.find("<id>"); at != std::string::npos)
                want.replace(at, 4, id);
            if (!want.empty() && want.back() == '*')
                EXPECT_EQ(got[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
            else
                EXPECT_EQ(got[i], want);
        }
    }
}

// The layout line tells the frames as the command left them, down to the
// access stamps of the frame it made current at the end: what `sfdump` says
// right after.
TEST_F(stream_test, the_layout_line_after_a_command_is_what_sfdump_says_then) {
    test_window a(dpy(), named("a"));
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    test_window b(dpy(), named("b"));
    b.map();
    ASSERT_TRUE(wait_focused(dpy(), b.id()));
    event_client c(server().name());
    c.lines_until("ready");
    // Each sequence starts from a single frame and ends by taking frames away, so the current
    // frame can still change in the last step of the last command.
    const std::vector<std::vector<std::string>> sequences = {
        {"vsplit", "remove"},
        {"hsplit", "focusright", "remove"},
        {"hsplit", "focusright", "vsplit", "fselect 0", "remove"},
        {"vsplit", "focusdown", "hsplit", "remove", "remove"},
        {"vsplit", "focusdown", "only"},
    };
    for (const std::vector<std::string>& commands : sequences) {
        SCOPED_TRACE(::testing::PrintToString(commands));
        for (const std::string& line : commands)
            command(line);
        const remote_reply dump = command("sfdump");
        ASSERT_TRUE(dump.success) << dump.text;
        command("echo --");
        // A sequence can give several layout lines; each overwrites the one before, so the last is
        // compared. If none came, nullopt equals no text and the check fails.
        std::optional<std::string> layout;
        for (const std::string& line : c.lines_until("message\t--"))
            if (line_name(line) == "layout")
                layout = line;
        EXPECT_EQ(layout, "layout\t0\t" + dump.text);
        // Back to one frame, and the lines this gives are read away so that the next sequence does
        // not take them for its own.
        command("only");
        command("echo --");
        c.lines_until("message\t--");
    }
}

TEST_F(stream_test, urgency_is_told_as_it_comes_and_goes_and_in_the_snapshot) {
    test_window a(dpy(), named("a"));
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    test_window b(dpy(), named("b"));
    b.map();
    ASSERT_TRUE(wait_focused(dpy(), b.id()));
    event_client c(server().name());
    c.lines_until("ready");
    const std::string id = std::to_string(a.id());

    hints_helpers::set_wm_hints(dpy(), a.id(), XUrgencyHint);
    // The hint must be known to the manager before the late client subscribes, or it would arrive
    // as an event and not in the snapshot.
    barrier();
    event_client late(server().name());
    std::vector<std::string> snapshot = late.lines_until("ready");
    ASSERT_GE(snapshot.size(), 2u);
    // `ready` comes last, so the line before it is the one about the urgent window.
    EXPECT_EQ(snapshot[snapshot.size() - 2], "window_urgent\t" + id + "\t1");

    EXPECT_EQ(command("urgent"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    EXPECT_EQ(command("echo --"), no_text());
    // Bringing the window to the focus is what clears the mark: first 1, then the notice, the
    // focus and at last 0.
    EXPECT_EQ(c.lines_until("message\t--"),
              (std::vector<std::string>{
                  "window_urgent\t" + id + "\t1", "message\tWindow 0 (a) wants attention",
                  "window_focused\t" + id, "window_urgent\t" + id + "\t0", "message\t--"}));
}

TEST_F(stream_test, fullscreen_is_told_when_it_starts_and_ends) {
    test_window a(dpy(), named("a"));
    a.map();
    ASSERT_TRUE(wait_focused(dpy(), a.id()));
    event_client c(server().name());
    c.lines_until("ready");
    const std::string id = std::to_string(a.id());

    // The command toggles: the first call starts fullscreen, the second ends it.
    EXPECT_EQ(command("fullscreen"), no_text());
    EXPECT_EQ(command("fullscreen"), no_text());
    EXPECT_EQ(command("echo --"), no_text());
    EXPECT_EQ(c.lines_until("message\t--"),
              (std::vector<std::string>{"window_fullscreen\t" + id + "\t1",
                                        "window_fullscreen\t" + id + "\t0", "message\t--"}));
}

// One client is stopped while the other reads on. What the live one prints is the record that the
// lines of the stopped one are compared with.
TEST_F(stream_test, a_subscriber_that_stops_reading_is_dropped_with_overflow) {
    event_client stuck(server().name());
    event_client live(server().name());
    stuck.lines_until("ready");
    live.lines_until("ready");
    // The process is halted but its window lives on, so the text piles up there unread.
    stuck.process().signal_group(SIGSTOP);

    // 1000 windows, each with a long title that then changes twice: well
    // over the bound of unread text (titles are read up to 400 bytes).
    const std::string title(390, 't');
    std::vector<std::unique_ptr<test_window>> storm;
    for (int i = 0; i < 1000; ++i) {
        storm.push_back(std::make_unique<test_window>(dpy(), named(title + std::to_string(i))));
        storm.back()->map();
    }
    for (const char* change : {"a", "b"}) {
        // The round trip lets the manager catch up before the names change again. Otherwise it
        // could find the newer title when it looks for the older one, and title lines would be
        // missing. With a thousand windows to handle it gets 30 seconds.
        XSync(dpy(), False);
        ASSERT_TRUE(remote("version", false, 30s).has_value());
        for (int i = 0; i < 1000; ++i)
            XStoreName(dpy(), storm[static_cast<std::size_t>(i)]->id(),
                       (title + change + std::to_string(i)).c_str());
    }
    XSync(dpy(), False);
    ASSERT_TRUE(remote("version", false, 30s).has_value());
    EXPECT_EQ(command("echo storm over"), no_text());
    const std::vector<std::string> seen = live.lines_until("message\tstorm over", 30s);
    EXPECT_GE(seen.size(), 4000u); // managed, focused and two new titles each
    EXPECT_TRUE(wait_subscriber_count(1));

    // Running again, it reads what was written before the drop and then `overflow`.
    stuck.process().signal_group(SIGCONT);
    std::vector<std::string> got = stuck.lines_until("overflow", 30s);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "overflow");
    got.pop_back();
    // Everything up to the drop, in order, nothing lost; then nothing more.
    ASSERT_LT(got.size(), seen.size());
    // What it got is the beginning of what the live client saw; the size check above keeps
    // std::equal within `seen`.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), seen.begin()));
    std::size_t text = 0;
    // One more for the newline, which the split lines no longer hold.
    for (const std::string& line : got)
        text += line.size() + 1;
    EXPECT_GT(text, 1024u * 1024u);
    EXPECT_EQ(exit_code(stuck.process().wait(5s)), 1);
    EXPECT_EQ(stuck.next_line(100ms), std::nullopt);
}

TEST_F(stream_test, a_subscriber_that_vanishes_is_forgotten) {
    event_client gone(server().name());
    event_client staying(server().name());
    gone.lines_until("ready");
    staying.lines_until("ready");
    EXPECT_TRUE(wait_subscriber_count(2));
    // SIGKILL leaves the client no chance to sign off. The X server destroys its window when the
    // connection closes, and the manager has to take it off the list without any request.
    gone.process().signal_group(SIGKILL);
    gone.process().wait(5s);
    EXPECT_TRUE(wait_subscriber_count(1));

    // A queued window that does not exist is never listed.
    unsigned long bogus = 0x3fffff7;
    // Appending adds to the queue without wiping requests that other clients may have put there.
    // Xlib takes format 32 data as longs, hence the type of `bogus`.
    XChangeProperty(dpy(), root(), intern(dpy(), "PW_EVENTS_REQUEST"), XA_WINDOW, 32,
                    PropModeAppend, reinterpret_cast<unsigned char*>(&bogus), 1);
    barrier();
    EXPECT_EQ(listed_subscribers().size(), 1u);
    EXPECT_EQ(command("echo still here"), no_text());
    EXPECT_EQ(staying.lines_until("message\tstill here").size(), 1u);
}

// Any client may queue any window, also the root, one of the manager's own
// or another client's: the events the manager itself selects there stay selected.
TEST_F(stream_test, a_queued_root_manager_or_client_window_keeps_the_managers_events) {
    test_window client(dpy(), named("client"));
    client.map();
    ASSERT_TRUE(wait_wm_state(dpy(), client.id(), NormalState));
    const Window own = keys::key_window(dpy());
    ASSERT_NE(own, None);
    // XSelectInput replaces the mask a client had on a window, so a manager that selected just a
    // subscriber's events on one of these would lose what it relies on there, such as map requests
    // on the root or key presses on its own window.
    for (Window w : {root(), own, client.id()}) {
        unsigned long id = w;
        XChangeProperty(dpy(), root(), intern(dpy(), "PW_EVENTS_REQUEST"), XA_WINDOW, 32,
                        PropModeAppend, reinterpret_cast<unsigned char*>(&id), 1);
    }
    barrier();
    // `all_event_masks` joins what all clients select, so a bit speaks for the manager just where
    // nobody else asks for it.
    auto all_masks = [&](Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy(), w, &a);
        return a.all_event_masks;
    };
    EXPECT_TRUE(all_masks(root()) & SubstructureRedirectMask);
    EXPECT_TRUE(all_masks(own) & KeyPressMask);
    // Selected by the manager alone: the test's windows do not ask for it.
    EXPECT_TRUE(all_masks(client.id()) & ColormapChangeMask);
    const std::vector<Window> listed = listed_subscribers();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), root()), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), own), 0);

    // A new window still gets to NormalState, so map requests still reach the manager.
    test_window fresh(dpy(), named("fresh"));
    fresh.map();
    EXPECT_TRUE(wait_wm_state(dpy(), fresh.id(), NormalState));
}

TEST_F(stream_test, text_without_an_end_from_another_client_ends_the_client) {
    event_client c(server().name());
    c.lines_until("ready");
    ASSERT_TRUE(wait_subscriber_count(1));
    const Window subscriber = listed_subscribers().front();
    // Longer than any line the manager sends, and no newline: the client
    // must not keep it all.
    const std::string junk(1024 * 1024, 'x');
    // Written straight to the client's window, in the property where it expects the manager's
    // text: three appends of 1 MiB without a single newline.
    for (int i = 0; i < 3; ++i)
        XChangeProperty(dpy(), subscriber, intern(dpy(), "PW_EVENTS"), XA_STRING, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(junk.data()),
                        static_cast<int>(junk.size()));
    XSync(dpy(), False);
    EXPECT_EQ(exit_code(c.process().wait(10s)), 1);
    EXPECT_NE(c.stderr_text().find("text the manager did not write"), std::string::npos)
        << c.stderr_text();
    EXPECT_TRUE(wm().responsive());
}

TEST_F(stream_test, the_number_of_subscribers_is_bounded) {
    // Plain windows of the test's own, queued in one append: each would be
    // written every event, so the manager takes only so many.
    std::vector<Window> windows;
    // Override-redirect and never mapped, so the manager has no cause to manage them. InputOnly
    // windows must have a border of 0.
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    for (int i = 0; i < 80; ++i)
        windows.push_back(XCreateWindow(dpy(), root(), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, CWOverrideRedirect, &attrs));
    std::vector<unsigned long> ids(windows.begin(), windows.end());
    XChangeProperty(dpy(), root(), intern(dpy(), "PW_EVENTS_REQUEST"), XA_WINDOW, 32,
                    PropModeAppend, reinterpret_cast<unsigned char*>(ids.data()),
                    static_cast<int>(ids.size()));
    barrier();
    EXPECT_EQ(listed_subscribers().size(), 64u);
    // Destroying the windows is enough to get them off the list; no request is made for it.
    for (Window w : windows)
        XDestroyWindow(dpy(), w);
    EXPECT_TRUE(wait_subscriber_count(0));
}

// 80 windows compete for the 64 places before the real client comes on top. Room is made by
// dropping other subscribers, so the client must still get a full snapshot and the events after
// it.
TEST_F(stream_test, a_full_table_makes_room_for_a_new_subscriber) {
    // Squatters: windows that register and never read what they are sent.
    std::vector<Window> squatters;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    for (int i = 0; i < 80; ++i)
        squatters.push_back(XCreateWindow(dpy(), root(), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                          CopyFromParent, CWOverrideRedirect, &attrs));
    std::vector<unsigned long> ids(squatters.begin(), squatters.end());
    XChangeProperty(dpy(), root(), intern(dpy(), "PW_EVENTS_REQUEST"), XA_WINDOW, 32,
                    PropModeAppend, reinterpret_cast<unsigned char*>(ids.data()),
                    static_cast<int>(ids.size()));
    barrier();
    ASSERT_EQ(listed_subscribers().size(), 64u);

    event_client late(server().name());
    const std::vector<std::string> got = late.lines_until("ready");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "version\t1");
    EXPECT_EQ(got.back(), "ready");
    EXPECT_EQ(command("echo heard"), no_text());
    EXPECT_EQ(late.lines_until("message\theard").size(), 1u);

    // Every squatter that made room was told so as the last thing it got.
    const std::vector<Window> listed = listed_subscribers();
    // The table stays full: the client and 63 squatters.
    EXPECT_EQ(listed.size(), 64u);
    int dropped = 0;
    for (Window w : squatters) {
        SCOPED_TRACE(w);
        const bool kept = std::count(listed.begin(), listed.end(), w) == 1;
        // The squatters never delete this property, so it still holds everything since the first
        // line of the snapshot. Each of the 80 must begin with `version`: the dropped ones had
        // been taken in as well.
        const std::string text =
            read_property(dpy(), w, intern(dpy(), "PW_EVENTS"), XA_STRING).value_or("");
        ASSERT_TRUE(text.starts_with("version\t1\n")) << text;
        const bool told = text.ends_with("\noverflow\n");
        // The two must differ: a window is on the list without `overflow` at its end, or off the
        // list with it.
        EXPECT_NE(kept, told) << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        dropped += told ? 1 : 0;
    }
    // 16 squatters had to go for 80 to pass through 64 places, and one more for the client, which
    // makes 17.
    EXPECT_EQ(dropped, 80 - 64 + 1);
    for (Window w : squatters)
        XDestroyWindow(dpy(), w);
    EXPECT_TRUE(wait_subscriber_count(1));
}

TEST_F(stream_test, restart_sends_a_fresh_snapshot_and_quit_ends_the_clients) {
    event_client c(server().name());
    event_client j(server().name(), {"--json"});
    c.lines_until("ready");
    j.lines_until(R"({"event":"ready"})");
    remote("restart");
    // The clients live through the restart, and their new snapshot opens with `restart` in place
    // of `version`.
    std::vector<std::string> again = c.lines_until("ready", 10s);
    EXPECT_EQ(again, (std::vector<std::string>{"restart", "screen\t0\t0\t0\t800\t600\t1",
                                               "frame\t0\t0\t0\t0\t800\t600\t0\t1",
                                               "group\t0\tdefault\t1", "ready"}));
    EXPECT_EQ(j.lines_until(R"({"event":"ready"})", 10s).front(), R"({"event":"restart"})");
    // Commands are sent again only once the restarted manager is ready.
    ASSERT_TRUE(wm().wait_ready());
    EXPECT_EQ(command("echo after"), no_text());
    EXPECT_EQ(c.lines_until("message\tafter"), std::vector<std::string>{"message\tafter"});

    expect_manager_exit();
    // The manager may be gone before it answers, so the reply is not looked at and gets 2 seconds
    // at most.
    remote("quit", false, 2s);
    EXPECT_EQ(c.lines_until("quit"), std::vector<std::string>{"quit"});
    // A manager that quits ends its clients with status 0; one that is killed ends them with 1.
    EXPECT_EQ(exit_code(c.process().wait(5s)), 0);
    EXPECT_EQ(exit_code(j.process().wait(5s)), 0);
    EXPECT_EQ(c.stderr_text(), "");
}

TEST_F(stream_test, an_interrupted_client_lets_go_of_its_window) {
    event_client c(server().name());
    c.lines_until("ready");
    EXPECT_TRUE(wait_subscriber_count(1));
    c.process().signal_group(SIGINT);
    std::optional<int> status = c.process().wait(5s);
    ASSERT_TRUE(status.has_value());
    // The client must end by the signal itself and not with a status of its own, so that a calling
    // shell can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << describe_status(status);
    EXPECT_TRUE(wait_subscriber_count(0));
}

class two_screen_stream_test : public stream_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{800, 600, 24}, screen_size{640, 480, 24}};
        return o;
    }
};

TEST_F(two_screen_stream_test, every_screen_is_in_the_snapshot_and_the_current_one_is_followed) {
    event_client c(server().name());
    EXPECT_EQ(c.lines_until("ready"),
              (std::vector<std::string>{
                  "version\t1", "screen\t0\t0\t0\t800\t600\t1", "screen\t1\t0\t0\t640\t480\t0",
                  "frame\t0\t0\t0\t0\t800\t600\t0\t1", "frame\t1\t1\t0\t0\t640\t480\t0\t1",
                  "group\t0\tdefault\t1", "ready"}));
    EXPECT_EQ(command("sselect 1"), no_text());
    // Selecting the current screen again gives no line. `nextscreen` then goes round from screen 1
    // to 0.
    EXPECT_EQ(command("sselect 1"), no_text());
    EXPECT_EQ(command("nextscreen"), no_text());
    EXPECT_EQ(command("echo --"), no_text());
    EXPECT_EQ(
        c.lines_until("message\t--"),
        (std::vector<std::string>{"screen_current\t1", "frame_current\t1\t1\t0",
                                  "screen_current\t0", "frame_current\t0\t0\t0", "message\t--"}));
}

class resized_screen_stream_test : public stream_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{1024, 768, 24}};
        // Lets xrandr change the size while the server runs.
        o.resizeable = true;
        return o;
    }
};

TEST_F(resized_screen_stream_test, a_change_of_the_heads_is_told_with_each_screen) {
    event_client c(server().name());
    c.lines_until("ready");
    program_result r =
        run_program({"xrandr", "-s", "800x600"}, 10s, {{"DISPLAY", server().name()}});
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(command("echo --"), no_text());
    // The frames were fitted to the new size: the layout follows the heads.
    EXPECT_EQ(c.lines_until("message\t--"),
              (std::vector<std::string>{"heads\t1", "screen\t0\t0\t0\t800\t600\t1",
                                        "layout\t0\t" + command("sfdump").text, "message\t--"}));
}

// A dock that reserves other room moves the frames' edges: a script that
// mirrors the layout hears of it as of a layout command.
TEST_F(stream_test, a_dock_that_comes_changes_its_strut_and_goes_tells_the_layout) {
    test_window w(dpy(), named("w"));
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    event_client c(server().name());
    c.lines_until("ready");
    window_options d = named("dock");
    d.height = 24;
    test_window dock(dpy(), d);
    // Set before mapping, so that the manager can know the window as a dock with a strut from the
    // start.
    hints_helpers::set_window_type(dpy(), dock.id(), {"DOCK"});
    hints_helpers::set_strut(dpy(), dock.id(), {0, 0, 24, 0});
    struct step {
        const char* what;
        std::function<void()> act;
        int top; // the room the dock keeps at the top
    };
    // Each step starts from what the one before left: 24 rows are reserved, then 30, then none.
    const step steps[] = {
        {"comes", [&] { dock.map(); }, 24},
        {"changes its strut",
         [&] {
             hints_helpers::set_strut(dpy(), dock.id(), {0, 0, 30, 0});
         },
         30},
        {"goes", [&] { dock.unmap(); }, 0},
    };
    for (const step& s : steps) {
        s.act();
        // The window fills the room less its own two border pixels: 600 - 24 - 2 = 574 high, then
        // 568, then 598. Waiting for this size also makes sure that the change was handled before
        // the marker is sent.
        EXPECT_TRUE(wait_geometry(dpy(), w.id(), {0, s.top, 798, 598 - s.top, 1})) << s.what;
        EXPECT_EQ(command("echo --"), no_text());
        // All layout lines are collected, so a step that tells the layout twice fails like one
        // that does not tell it.
        std::vector<std::string> layouts;
        for (const std::string& line : c.lines_until("message\t--"))
            if (line_name(line) == "layout")
                layouts.push_back(line);
        EXPECT_EQ(layouts, std::vector<std::string>{"layout\t0\t" + command("sfdump").text})
            << s.what;
    }
}

// Has a server and a manager of its own, outside the shared fixture, because the manager is killed
// here.
TEST(event_client_alone, a_manager_that_dies_ends_it_with_status_1) {
    x_server server;
    manager_options options;
    options.display = server.name();
    manager m(options);
    ASSERT_TRUE(m.wait_ready());
    event_client c(server.name());
    c.lines_until("ready");
    // SIGKILL leaves the manager no time to send `quit`, so the client must notice the loss by
    // itself and report it with status 1.
    m.signal(SIGKILL);
    m.wait_exit(5s);
    EXPECT_EQ(exit_code(c.process().wait(5s)), 1);
    EXPECT_EQ(c.stderr_text(), "paneward: the window manager went away\n");
}

TEST(event_client_alone, without_a_manager_says_so_and_fails) {
    x_server server;
    program_result r = run_client({"-d", server.name(), "--events"});
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "paneward: no paneward manager is running on display " + server.name() +
                         ", screen 0\n");
    // No manager runs here either, yet the complaint is about the screen: its number is checked
    // before a manager is looked for.
    program_result bad = run_client({"-d", server.name(), "--events", "-s", "3"});
    EXPECT_EQ(bad.exit_code(), 1);
    EXPECT_EQ(bad.err, "3 is an invalid screen for the display\n");
}

} // namespace
