// The session kept in PW_SESSION: what `restart` and a start after a crash
// bring back, what a clean exit leaves (nothing), what cannot be restored,
// and session texts that cannot be read at all.
#include "frame_helpers.h"
#include "stream_helpers.h"
#include "windows_helpers.h"

#include <signal.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace harness;
using namespace windows_helpers;

namespace {

server_options one_screen() {
    server_options o;
    o.screens = {screen_size{1024, 768, 24}};
    return o;
}

server_options two_heads() {
    server_options o;
    o.screens = {screen_size{800, 600, 24}, screen_size{800, 600, 24}};
    o.xinerama = true;
    return o;
}

// What a test can see of the session from outside the manager.
struct observed {
    std::string session;     // PW_SESSION itself
    std::string layouts;     // sfdump: every frame of every head, windows by id
    std::string groups;      // numbers, names, order, the current one
    std::string members;     // the current group's windows: member number, id, title, frame
    std::string client_list; // _NET_CLIENT_LIST
    Window focus = None;
    // Each window: where it is, whether shown, its desktop and visible name.
    std::map<Window, std::string> windows;
    friend bool operator==(const observed&, const observed&) = default;
};

std::ostream& operator<<(std::ostream& os, const observed& o) {
    os << "session:\n"
       << o.session << "layouts: " << o.layouts << "\ngroups:\n"
       << o.groups << "\nmembers:\n"
       << o.members << "\nclients: " << o.client_list << "\nfocus: " << o.focus << "\n";
    for (const auto& [w, text] : o.windows)
        os << w << ": " << text << "\n";
    return os;
}

// A server of the test's own, the test's windows (which outlive every
// manager), and managers started, killed and restarted on it at will.
class kept_session : public ::testing::Test {
  protected:
    explicit kept_session(server_options o = one_screen())
        : server_(std::make_unique<x_server>(o)), display_(server_->open()) {}

    void TearDown() override {
        // A manager that died meanwhile fails the test as much as one that
        // hangs.
        if (manager_) {
            EXPECT_TRUE(manager_->responsive()) << "at the end of the test";
        }
        manager_.reset();
        windows_.clear();
    }

    Display* dpy() { return display_.get(); }
    Window root() { return DefaultRootWindow(dpy()); }
    Atom session_atom() { return intern(dpy(), "PW_SESSION"); }
    Atom utf8() { return intern(dpy(), "UTF8_STRING"); }

    void start_manager() {
        manager_options o;
        o.display = server_->name();
        o.rc = std::string();
        manager_ = std::make_unique<manager>(o);
        ASSERT_TRUE(manager_->wait_ready());
    }

    // The manager dies as in a crash: nothing of it runs any more.
    void kill_manager() {
        manager_->signal(SIGKILL);
        ASSERT_TRUE(manager_->wait_exit(5s).has_value());
        manager_.reset();
    }

    remote_reply run(const std::string& command) {
        std::optional<remote_reply> r = remote_command(dpy(), root(), command);
        EXPECT_TRUE(r.has_value()) << "no answer to " << command;
        return r.value_or(fail("(no answer)"));
    }

    std::string text_of(const std::string& command) {
        remote_reply r = run(command);
        EXPECT_TRUE(r.success) << command << ": " << r.text;
        return r.text;
    }

    // A client window, mapped and shown by the manager (on the root of the
    // default screen unless `parent` says another).
    Window open_window(const std::string& name, Window parent = None) {
        window_options o;
        o.name = name;
        o.parent = parent;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        windows_.back()->map();
        EXPECT_TRUE(wait_viewable(dpy(), windows_.back()->id()));
        EXPECT_TRUE(wait_wm_state(dpy(), windows_.back()->id(), NormalState));
        return windows_.back()->id();
    }

    std::optional<std::string> session() {
        return read_property(dpy(), root(), session_atom(), utf8());
    }

    std::string client_list() {
        std::string out;
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy(), root(), intern(dpy(), "_NET_CLIENT_LIST"), 0, 4096, False,
                               XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            data) {
            const long* ids = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < n; ++i)
                out += std::to_string(ids[i]) + " ";
            XFree(data);
        }
        return out;
    }

    std::string desktop_of(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        std::string out = "none";
        if (XGetWindowProperty(dpy(), w, intern(dpy(), "_NET_WM_DESKTOP"), 0, 1, False, XA_CARDINAL,
                               &type, &format, &n, &after, &data) == Success &&
            data) {
            if (n == 1)
                out = std::to_string(*reinterpret_cast<const long*>(data));
            XFree(data);
        }
        return out;
    }

    observed observe() {
        observed o;
        o.session = session().value_or("(none)");
        o.layouts = text_of("sfdump");
        o.groups = text_of("groups");
        o.members = run("windows %n %i %t %f").text;
        o.client_list = client_list();
        o.focus = input_focus(dpy());
        for (const auto& w : windows_) {
            if (!w->id())
                continue;
            std::ostringstream text;
            text << frame_helpers::place_of(dpy(), w->id()) << " desktop " << desktop_of(w->id())
                 << " name "
                 << read_property(dpy(), w->id(), intern(dpy(), "_NET_WM_VISIBLE_NAME"), utf8())
                        .value_or("(none)")
                 << " state " << wm_state_of(dpy(), w->id()).value_or(-1);
            o.windows[w->id()] = text.str();
        }
        return o;
    }

    // Waits until the manager shows what it showed before (the pushes after
    // a start need not all be done when it first answers).
    void expect_observed(const observed& want) {
        observed now;
        wait_until(
            dpy(),
            [&] {
                now = observe();
                return now == want;
            },
            5s);
        EXPECT_EQ(now, want);
    }

    std::string stderr_text() { return manager_->stderr_text(); }

    std::unique_ptr<x_server> server_;
    display_ptr display_;
    std::unique_ptr<manager> manager_;
    std::vector<std::unique_ptr<test_window>> windows_;
};

// ---------------------------------------------------------------------------
// Two heads with two frames each, three groups, a renumbered and a titled window

class kept_session_on_heads : public kept_session {
  protected:
    kept_session_on_heads() : kept_session(two_heads()) {}

    // On head 0: a | c (default, web); hidden b (default). On head 1: d
    // over e (web), e titled and renumbered; group "empty" with no window;
    // the right frame of head 0 dedicated and current, c focused.
    void build_session() {
        ASSERT_NO_FATAL_FAILURE(start_manager());
        ASSERT_EQ(run("hsplit"), no_text());
        a_ = open_window("a");
        ASSERT_EQ(run("focus"), no_text());
        b_ = open_window("b");
        ASSERT_EQ(run("gnew web"), no_text());
        c_ = open_window("c");
        ASSERT_EQ(run("sselect 1"), no_text());
        ASSERT_EQ(run("vsplit"), no_text());
        d_ = open_window("d");
        ASSERT_EQ(run("focusdown"), no_text());
        e_ = open_window("e");
        ASSERT_EQ(run("title the editor"), no_text());
        ASSERT_EQ(run("number 7"), no_text());
        ASSERT_EQ(run("gnewbg empty"), no_text());
        ASSERT_EQ(run("sselect 0"), no_text());
        ASSERT_EQ(run("dedicate 1").success, true);
        ASSERT_TRUE(wait_focused(dpy(), c_));
    }

    Window a_ = None, b_ = None, c_ = None, d_ = None, e_ = None;
};

TEST_F(kept_session_on_heads, restart_brings_back_every_frame_group_number_title_and_the_focus) {
    ASSERT_NO_FATAL_FAILURE(build_session());
    const observed before = observe();
    // What was built is what the session holds.
    EXPECT_EQ(before.groups, "0-default\n1*web\n2-empty");
    EXPECT_EQ(before.members, "0 " + std::to_string(c_) + " c 2\n1 " + std::to_string(d_) +
                                  " d 1\n7 " + std::to_string(e_) + " the editor 3");
    EXPECT_EQ(before.focus, c_);
    const std::vector<frame_helpers::dumped_frame> frames =
        frame_helpers::parse_layout(before.layouts);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].dedicated, 1);
    EXPECT_EQ(wm_state_of(dpy(), b_), IconicState);
    EXPECT_NE(before.session.find(" title the editor\n"), std::string::npos) << before.session;

    // A subscriber of the event stream hears the same snapshot from the
    // restarted manager as from this one.
    stream_helpers::event_client events(server_->name());
    std::vector<std::string> snapshot = events.lines_until("ready");
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot.front(), "version\t1");
    snapshot.erase(snapshot.begin());
    const pid_t pid = manager_->pid();
    ASSERT_EQ(run("restart"), no_text());
    std::vector<std::string> again = events.lines_until("ready", 10s);
    ASSERT_TRUE(manager_->wait_ready());
    EXPECT_EQ(manager_->pid(), pid);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front(), "restart");
    again.erase(again.begin());
    EXPECT_EQ(again, snapshot);

    expect_observed(before);
    EXPECT_EQ(manager_->stderr_text(), "");

    // The other groups came back with their members too.
    ASSERT_EQ(run("gselect default"), no_text());
    EXPECT_EQ(run("windows %n %t"), ok("0 a\n1 b"));
}

TEST_F(kept_session_on_heads, a_start_after_the_manager_was_killed_brings_the_session_back) {
    ASSERT_NO_FATAL_FAILURE(build_session());
    const observed before = observe();
    ASSERT_NO_FATAL_FAILURE(kill_manager());
    // Nothing cleaned up: the session is still on the root.
    EXPECT_EQ(session(), before.session);
    ASSERT_NO_FATAL_FAILURE(start_manager());
    expect_observed(before);
    EXPECT_EQ(stderr_text(), "");
}

TEST_F(kept_session_on_heads, a_window_destroyed_while_no_manager_ran_leaves_the_rest_restored) {
    ASSERT_NO_FATAL_FAILURE(build_session());
    const observed before = observe();
    ASSERT_NO_FATAL_FAILURE(kill_manager());
    // d shows in head 1's upper frame; it goes while nothing manages it.
    for (auto& w : windows_)
        if (w->id() == d_)
            w->destroy();
    XSync(dpy(), False);
    ASSERT_NO_FATAL_FAILURE(start_manager());

    observed after;
    wait_until(
        dpy(),
        [&] {
            after = observe();
            return after.focus == before.focus;
        },
        5s);
    EXPECT_EQ(after.groups, before.groups);
    EXPECT_EQ(after.members,
              "0 " + std::to_string(c_) + " c 2\n7 " + std::to_string(e_) + " the editor 3");
    // Its frame is empty; every other frame is as it was.
    std::vector<frame_helpers::dumped_frame> want = frame_helpers::parse_layout(before.layouts);
    for (frame_helpers::dumped_frame& f : want)
        if (f.window == d_)
            f.window = 0;
    EXPECT_EQ(frame_helpers::layout_text(frame_helpers::parse_layout(after.layouts)),
              frame_helpers::layout_text(want));
    std::string clients = before.client_list;
    clients.erase(clients.find(std::to_string(d_) + " "), std::to_string(d_).size() + 1);
    EXPECT_EQ(after.client_list, clients);
    for (const auto& [w, text] : before.windows)
        if (w != d_) {
            EXPECT_EQ(after.windows[w], text) << w;
        }
    EXPECT_EQ(stderr_text(), "");
}

// ---------------------------------------------------------------------------
// Two X screens: each screen's frames go back to that screen

class kept_session_on_screens : public kept_session {
  protected:
    kept_session_on_screens() : kept_session(two_screens()) {}
    static server_options two_screens() {
        server_options o;
        o.screens = {screen_size{800, 600, 24}, screen_size{640, 480, 24}};
        return o;
    }
};

TEST_F(kept_session_on_screens, restart_puts_each_screens_frames_and_windows_back_on_it) {
    ASSERT_NO_FATAL_FAILURE(start_manager());
    const Window on_first = open_window("first");
    ASSERT_EQ(run("sselect 1"), no_text());
    ASSERT_EQ(run("hsplit"), no_text());
    const Window left = open_window("left", RootWindow(dpy(), 1));
    ASSERT_EQ(run("focus"), no_text());
    const Window right = open_window("right", RootWindow(dpy(), 1));
    const std::string layouts = text_of("sfdump");
    const std::string before = session().value_or("(none)");
    ASSERT_EQ(frame_helpers::parse_layout(text_of("fdump 1")).size(), 2u);

    ASSERT_EQ(run("restart"), no_text());
    ASSERT_TRUE(manager_->wait_ready());
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return session() == before; }, 5s))
        << session().value_or("(none)") << "\nbefore:\n"
        << before;
    EXPECT_EQ(text_of("sfdump"), layouts);
    EXPECT_TRUE(wait_focused(dpy(), right));
    for (Window w : {on_first, left, right})
        EXPECT_TRUE(wait_wm_state(dpy(), w, NormalState)) << w;
    EXPECT_EQ(stderr_text(), "");
}

// ---------------------------------------------------------------------------
// A clean exit leaves nothing

struct exit_case {
    std::string name;
    std::string command; // empty: SIGTERM
};

void PrintTo(const exit_case& c, std::ostream* os) {
    *os << c.name;
}

class clean_exit : public kept_session, public ::testing::WithParamInterface<exit_case> {};

TEST_P(clean_exit, leaves_no_session_and_the_next_start_is_fresh) {
    ASSERT_NO_FATAL_FAILURE(start_manager());
    const Window a = open_window("a");
    ASSERT_EQ(run("hsplit"), no_text());
    ASSERT_EQ(run("focus"), no_text());
    const Window b = open_window("b");
    ASSERT_EQ(run("title kept?"), no_text());
    ASSERT_EQ(run("gnew other"), no_text());
    ASSERT_TRUE(session().has_value());

    if (GetParam().command.empty())
        manager_->signal(SIGTERM);
    else
        remote_command(dpy(), root(), GetParam().command, false, 2s);
    EXPECT_EQ(exit_code(manager_->wait_exit(5s)), 0);
    manager_.reset();
    EXPECT_EQ(session(), std::nullopt);

    // A fresh start: one frame, the one group, windows numbered in
    // stacking order with their own names.
    ASSERT_NO_FATAL_FAILURE(start_manager());
    EXPECT_EQ(run("groups"), ok("0*default"));
    EXPECT_EQ(frame_helpers::parse_layout(text_of("fdump")).size(), 1u);
    EXPECT_EQ(run("windows %n %i %t"),
              ok("0 " + std::to_string(a) + " a\n1 " + std::to_string(b) + " b"));
}

INSTANTIATE_TEST_SUITE_P(ways, clean_exit,
                         ::testing::Values(exit_case{"quit", "quit"}, exit_case{"sigterm", ""},
                                           exit_case{"newwm", "newwm true"}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// tmpwm lends the display with the session in place

TEST_F(kept_session, tmpwm_keeps_the_session_while_the_other_manager_runs) {
    if (!installed("xprop"))
        GTEST_SKIP() << "xprop (x11-utils) is not installed";
    ASSERT_NO_FATAL_FAILURE(start_manager());
    open_window("a");
    ASSERT_EQ(run("hsplit"), no_text());
    const std::string before = session().value_or("(none)");
    temp_dir dir;
    const std::string seen = (dir / "seen").string();
    // The other "manager" copies what it finds, then deletes it as a
    // manager that quits would.
    ASSERT_EQ(
        run("tmpwm xprop -root -notype PW_SESSION > " + seen + "; xprop -root -remove PW_SESSION"),
        no_text());
    EXPECT_NE(read_file(seen).find("paneward session 1"), std::string::npos) << read_file(seen);
    // Taken back, the manager writes it again: the same frames and windows
    // (the focus stamps move on, as the window is focused again).
    auto without_stamps = [](std::string text) {
        for (std::size_t at = text.find(" stamp "); at != std::string::npos;
             at = text.find(" stamp ", at + 1))
            text.erase(at, text.find_first_not_of("0123456789", at + 7) - at);
        return text;
    };
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return without_stamps(session().value_or("")) == without_stamps(before); },
        5s))
        << session().value_or("(none)") << "\nbefore:\n"
        << before;
}

// ---------------------------------------------------------------------------
// What cannot be restored is passed over

TEST_F(kept_session, what_cannot_be_restored_is_passed_over) {
    ASSERT_NO_FATAL_FAILURE(start_manager());
    const Window a = open_window("a");
    const Window b = open_window("b");
    const Window c = open_window("c");
    ASSERT_NO_FATAL_FAILURE(kill_manager());
    const std::string ids[] = {std::to_string(a), std::to_string(b), std::to_string(c)};
    const std::string gone = "8388607"; // no window of this server
    // A frame showing a window that is gone; two windows of one number and
    // one member number; two groups of one number; a head that is no more.
    const std::string text =
        "paneward session 1\n"
        "screen 0 x-screen 0 area 0 0 1024 768 frames 0 0 1024 768 current-frame 0\n"
        "layout (frame :number 0 :x 0 :y 0 :width 512 :height 768 :window " +
        gone +
        " :last-access 1 :dedicated 0),(frame :number 1 :x 512 :y 0 :width 512 :height 768 "
        ":window " +
        ids[1] +
        " :last-access 2 :dedicated 0),\n"
        "screen 1 x-screen 0 area 1024 0 800 600 frames 0 0 800 600 current-frame 5 name "
        "GONE-HEAD\n"
        "layout (frame :number 5 :x 0 :y 0 :width 800 :height 600 :window " +
        ids[2] +
        " :last-access 3 :dedicated 0),\n"
        "current-screen 1\n"
        "group 3 name work\n"
        "window " +
        ids[0] +
        " number 4 member 2 screen 0 stamp 1\n"
        "window " +
        gone +
        " number 0 member 0 screen 0 stamp 2\n"
        "window " +
        ids[1] +
        " number 4 member 2 screen 0 stamp 3\n"
        "group 3 name dup\n"
        "window " +
        ids[2] + " number 1 member 0 screen 1 stamp 4 title from the gone head\n" +
        "current-group 3\n"
        "clients " +
        ids[2] + " " + ids[0] + " " + gone + " " + ids[1] + "\nfocus " + ids[1] + "\nend\n";
    set_raw_property(dpy(), root(), session_atom(), utf8(), 8, {}, text);
    ASSERT_NO_FATAL_FAILURE(start_manager());

    EXPECT_EQ(run("groups"), ok("3*work\n0-dup"));
    EXPECT_EQ(run("windows %n %i"), ok("0 " + ids[1] + "\n2 " + ids[0]));
    std::vector<frame_helpers::dumped_frame> frames = frame_helpers::parse_layout(text_of("fdump"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].window, 0u);
    EXPECT_EQ(frames[1].window, b);
    EXPECT_TRUE(wait_focused(dpy(), b));
    EXPECT_EQ(client_list(), ids[2] + " " + ids[0] + " " + ids[1] + " ");
    EXPECT_EQ(wm_state_of(dpy(), c), IconicState);
    EXPECT_EQ(wm_state_of(dpy(), a), IconicState);
    // The window numbers: the first of two gets the number, the other the
    // lowest free one; the head that went keeps its layout with c in it.
    const std::string now = session().value_or("");
    EXPECT_NE(now.find("window " + ids[0] + " number 4 member 2 screen 0 stamp 1\n"),
              std::string::npos)
        << now;
    EXPECT_NE(now.find("window " + ids[1] + " number 0 member 0 screen 0 stamp 3\n"),
              std::string::npos)
        << now;
    EXPECT_NE(now.find("window " + ids[2] +
                       " number 1 member 0 screen 0 stamp 4 title from the gone head\n"),
              std::string::npos)
        << now;
    EXPECT_NE(now.find("kept frames 0 0 800 600 name GONE-HEAD\nlayout (frame :number 5 :x 0 :y "
                       "0 :width 800 :height 600 :window " +
                       ids[2] + " :last-access 3 :dedicated 0),\n"),
              std::string::npos)
        << now;
    EXPECT_EQ(stderr_text(), "");
}

// ---------------------------------------------------------------------------
// Session texts that cannot be read

struct unreadable_case {
    std::string name;
    Atom (*type)(Display*);
    int format;
    // The text from the session the manager wrote.
    std::string (*make)(const std::string& written);
    std::string problem;
};

void PrintTo(const unreadable_case& c, std::ostream* os) {
    *os << c.name;
}

Atom utf8_type(Display* d) {
    return intern(d, "UTF8_STRING");
}
Atom string_type(Display*) {
    return XA_STRING;
}

class unreadable_session : public kept_session,
                           public ::testing::WithParamInterface<unreadable_case> {};

TEST_P(unreadable_session, gives_a_fresh_start_with_every_window_managed) {
    const unreadable_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_manager());
    const Window a = open_window("a");
    ASSERT_EQ(run("hsplit"), no_text());
    ASSERT_EQ(run("focus"), no_text());
    const Window b = open_window("b");
    ASSERT_EQ(run("gnew other"), no_text());
    const Window d = open_window("d");
    ASSERT_EQ(run("title titled"), no_text());
    const std::string written = session().value_or("");
    ASSERT_NO_FATAL_FAILURE(kill_manager());
    set_raw_property(dpy(), root(), session_atom(), c.type(dpy()), c.format, {1, 2},
                     c.make(written));

    ASSERT_NO_FATAL_FAILURE(start_manager());
    EXPECT_EQ(stderr_text(), "paneward: session not restored: " + c.problem + "\n");
    EXPECT_EQ(run("groups"), ok("0*default"));
    EXPECT_EQ(frame_helpers::parse_layout(text_of("fdump")).size(), 1u);
    EXPECT_EQ(run("windows %n %i %t"), ok("0 " + std::to_string(a) + " a\n1 " + std::to_string(b) +
                                          " b\n2 " + std::to_string(d) + " d"));
    // The manager's own session replaces what it could not read.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return session().value_or("").starts_with("paneward session 1\n"); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(
    kinds, unreadable_session,
    ::testing::Values(
        unreadable_case{"wrong_type", string_type, 8, [](const std::string& s) { return s; },
                        "PW_SESSION has type STRING, not UTF8_STRING"},
        unreadable_case{"wrong_format", utf8_type, 32,
                        [](const std::string&) { return std::string(); },
                        "PW_SESSION has format 32, not 8"},
        unreadable_case{"empty", utf8_type, 8, [](const std::string&) { return std::string(); },
                        "the text is empty"},
        unreadable_case{"garbage", utf8_type, 8,
                        [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\0\0", 10); },
                        "not a session text"},
        unreadable_case{"truncated", utf8_type, 8,
                        [](const std::string& s) { return s.substr(0, s.size() / 2); },
                        "the text is cut short (no end line)"},
        unreadable_case{
            "later_version", utf8_type, 8,
            [](const std::string& s) { return "paneward session 2" + s.substr(s.find('\n')); },
            "version 2 is not known"},
        unreadable_case{"broken_line", utf8_type, 8,
                        [](const std::string& s) {
                            std::string t = s;
                            return t.replace(t.find("\ngroup 0"), 8, "\ngroup -0");
                        },
                        "line 5: a group line that cannot be read"},
        unreadable_case{"huge", utf8_type, 8,
                        [](const std::string& s) {
                            std::string t = s.substr(0, s.find("\nend\n") + 1);
                            while (t.size() <= (4u << 20))
                                t += "focus 0\n";
                            return t + "end\n";
                        },
                        "PW_SESSION is longer than 4194304 bytes"}),
    [](const auto& info) { return info.param.name; });

} // namespace
