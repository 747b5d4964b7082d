// External programs against a real server: exec and its failure reports, the
// shell prefix, what a started program inherits, newwm and tmpwm.
#include "windows_helpers.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bar_helpers.h"
#include "keys_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

// The manager starts without a welcome text, so that any bar seen is one the
// test caused; its children report into files of the test's own directory.
class programs : public x_test {
  protected:
    std::optional<std::string> startup_file() const override {
        return std::string("startup_message off\n");
    }
    void adjust_manager(manager_options& o) const override {
        o.env = {{"SHELL", std::nullopt}, {"SHELLRUN", std::nullopt}};
        // Started programs must not inherit what the manager ignores.
        o.ignored_signals = {SIGUSR1};
        for (const env_change& c : extra_env_)
            o.env.push_back(c);
    }
    void SetUp() override {
        x_test::SetUp();
        font_ = std::make_unique<bar_helpers::bar_font>(dpy());
        ASSERT_TRUE(font_->loaded());
    }
    void TearDown() override {
        font_.reset(); // its font lives on the test's connection
        x_test::TearDown();
    }

    // Waits until the bar shows exactly this one line (by its size and place).
    ::testing::AssertionResult bar_shows(const std::string& text) {
        bar_helpers::placed_window want = bar_helpers::northeast(font_->bar_for({text}), 0, 1024);
        if (bar_helpers::wait_for_window_at(dpy(), root(), want) == None)
            return ::testing::AssertionFailure() << "no bar with \"" << text << "\"";
        return ::testing::AssertionSuccess();
    }
    bool any_bar_up() {
        // The bar: a window at the top right as high as lines of text.
        for (const auto& w : bar_helpers::viewable_top_windows(dpy(), root()))
            if (w.y == 0 && w.x + w.width + 2 * w.border == 1024 &&
                w.height % font_->line_height() == 0 && w.height < 768 / 2)
                return true;
        return false;
    }

    // Waits until a program started by the manager has written the file.
    std::optional<std::string> wait_file(const std::filesystem::path& path,
                                         milliseconds timeout = 5s) {
        std::optional<std::string> content;
        wait_until(
            dpy(),
            [&] {
                std::error_code ec;
                // The programs write a file under another name and rename it:
                // once it exists it is complete.
                if (!std::filesystem::exists(path, ec))
                    return false;
                content = read_file(path);
                return true;
            },
            timeout);
        return content;
    }
    // A shell command line that writes `what`'s output to `path`, atomically.
    static std::string into(const std::string& what, const std::filesystem::path& path) {
        return "{ " + what + "; } > " + path.string() + ".part && mv " + path.string() + ".part " +
               path.string();
    }

    std::vector<env_change> extra_env_;
    temp_dir dir_;
    std::unique_ptr<bar_helpers::bar_font> font_;
};

TEST_F(programs, a_failing_command_is_reported_with_the_shell_prefix_and_its_status) {
    EXPECT_EQ(remote("exec exit 3"), no_text());
    EXPECT_TRUE(bar_shows("/bin/sh -c \"exit 3\" finished (3)"));
    // The prefix is computed when the report is made, from the environment
    // then in force.
    EXPECT_EQ(remote("setenv SHELL sh"), no_text());
    EXPECT_EQ(remote("exec exit 7"), no_text());
    EXPECT_TRUE(bar_shows("sh -c \"exit 7\" finished (7)"));
    // A shell that cannot be started ends the child with status 1.
    EXPECT_EQ(remote("setenv SHELL /nonexistent/shell"), no_text());
    EXPECT_EQ(remote("exec true"), no_text());
    EXPECT_TRUE(bar_shows("/nonexistent/shell -c \"true\" finished (1)"));
}

TEST_F(programs, a_command_that_succeeds_or_is_killed_shows_nothing) {
    for (const char* how : {"true", "kill -9 $$"}) {
        const auto pid_file = dir_ / "pid";
        std::filesystem::remove(pid_file);
        EXPECT_EQ(remote("exec " + into("echo $$", pid_file) + "; " + how), no_text());
        auto pid = wait_file(pid_file);
        ASSERT_TRUE(pid) << how;
        // Gone from /proc once the manager has reaped it; the next command's
        // turn of the loop has reported it, if it were to be reported.
        const std::string proc = "/proc/" + std::to_string(std::stoi(*pid));
        EXPECT_TRUE(wait_until(
            dpy(), [&] { return !std::filesystem::exists(proc); }, 5s))
            << how;
        EXPECT_EQ(remote("version").has_value(), true);
        EXPECT_FALSE(any_bar_up()) << how;
    }
}

TEST_F(programs, verbexec_shows_what_it_runs) {
    EXPECT_EQ(remote("verbexec true"), no_text());
    EXPECT_TRUE(bar_shows("Running true"));
}

TEST_F(programs, a_started_program_gets_the_screen_its_own_session_and_clean_signals) {
    const auto out = dir_ / "out";
    // $$ of the shell is the program's process: session and group leader.
    // The shell reads its own signal masks with builtins only: while it waits
    // for a child of its own it blocks every signal, and a child reading the
    // shell's status then would see that instead.
    const std::string report =
        "echo \"$DISPLAY\"; echo $$; cut -d' ' -f5,6 /proc/$$/stat; "
        "while IFS= read -r l; do case $l in SigBlk*|SigIgn*) echo \"$l\";; esac; "
        "done < /proc/$$/status; ls -l /proc/$$/fd";
    EXPECT_EQ(remote("exec " + into(report, out)), no_text());
    auto text = wait_file(out);
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::string display;
    std::getline(lines, display);
    EXPECT_EQ(display, server().name() + ".0");
    long pid = 0;
    long pgid = 0;
    long sid = 0;
    lines >> pid >> pgid >> sid;
    std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pgid, pid);
    EXPECT_EQ(sid, pid);
    EXPECT_NE(rest.find("SigBlk:\t0000000000000000"), std::string::npos) << rest;
    EXPECT_NE(rest.find("SigIgn:\t0000000000000000"), std::string::npos) << rest;
    // The manager's X connection is no business of the program.
    EXPECT_EQ(rest.find("socket:"), std::string::npos) << rest;
}

class programs_shellrun : public programs {
  protected:
    programs_shellrun() {
        runner_ = dir_ / "runner";
        // Records its arguments, one a line, and fails with 5.
        write_file(runner_, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " +
                                (dir_ / "args").string() + ".part\nmv " + (dir_ / "args").string() +
                                ".part " + (dir_ / "args").string() + "\nexit 5\n");
        std::filesystem::permissions(runner_, std::filesystem::perms::owner_all);
        extra_env_ = {{"SHELLRUN", runner_.string() + " --flag"}, {"SHELL", "/bin/false"}};
    }
    std::filesystem::path runner_;
};

TEST_F(programs_shellrun, shellrun_runs_the_command_and_names_itself_in_the_report) {
    EXPECT_EQ(remote("exec echo  two   words"), no_text());
    auto args = wait_file(dir_ / "args");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, "--flag\necho  two   words\n");
    EXPECT_TRUE(bar_shows(runner_.string() + " --flag \"echo  two   words\" finished (5)"));
}

TEST_F(programs, chdir_and_setenv_reach_the_programs_started_afterwards) {
    const auto work = dir_ / "work";
    std::filesystem::create_directory(work);
    EXPECT_EQ(remote("chdir " + work.string()), no_text());
    EXPECT_EQ(remote("exec " + into("pwd", "here")), no_text());
    EXPECT_EQ(wait_file(work / "here"), work.string() + "\n");

    // Without an argument: the home directory.
    EXPECT_EQ(remote("chdir"), no_text());
    EXPECT_EQ(remote("exec " + into("pwd", "here")), no_text());
    EXPECT_EQ(wait_file(wm().home() / "here"), wm().home().string() + "\n");

    EXPECT_EQ(remote("setenv PW_TEST_VAR two  words"), no_text());
    EXPECT_EQ(remote("getenv PW_TEST_VAR"), ok("two  words"));
    EXPECT_EQ(remote("exec " + into("printf %s \"$PW_TEST_VAR\"", dir_ / "var")), no_text());
    EXPECT_EQ(wait_file(dir_ / "var"), "two  words");

    // unsetenv removes the variable: the program does not see it at all.
    EXPECT_EQ(remote("unsetenv PW_TEST_VAR"), no_text());
    EXPECT_EQ(remote("getenv PW_TEST_VAR"), no_text());
    EXPECT_EQ(remote("exec " + into("printf %s \"${PW_TEST_VAR-unset}\"", dir_ / "unset")),
              no_text());
    EXPECT_EQ(wait_file(dir_ / "unset"), "unset");
}

struct reply_case {
    const char* line;
    remote_reply reply;
};

TEST_F(programs, directory_and_environment_errors) {
    const reply_case cases[] = {
        {"chdir /nonexistent/dir", fail("chdir: /nonexistent/dir: No such file or directory")},
        {"setenv A=B c", fail("setenv: invalid variable name 'A=B'")},
        {"unsetenv A=B", fail("unsetenv: invalid variable name 'A=B'")},
        {"getenv PW_NEVER_SET", no_text()},
        {"unsetenv HOME", no_text()},
        {"chdir", fail("chdir: HOME not set")},
        {"setenv HOME", fail("not enough arguments.")},
    };
    for (const reply_case& c : cases)
        EXPECT_EQ(remote(c.line), c.reply) << c.line;
}

TEST_F(programs, newwm_with_a_missing_program_reports_it_and_carries_on) {
    EXPECT_EQ(remote("newwm /nonexistent/wm"), no_text());
    EXPECT_TRUE(wm().responsive());
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return wm().stderr_text().find(" failed: ") != std::string::npos; }, 5s));
    // The two parts make one line when both streams go to a terminal.
    const std::string out = wm().stdout_text();
    const std::string first_part = "paneward:programs:";
    EXPECT_EQ(out.rfind(first_part, 0), 0u) << out;
    const std::string tail = " error: exec /nonexistent/wm ";
    EXPECT_TRUE(out.size() >= tail.size() &&
                out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << out;
    EXPECT_NE(wm().stderr_text().find(" failed: No such file or directory\n"), std::string::npos)
        << wm().stderr_text();
    // The name is forgotten: the next turns do not try again.
    EXPECT_EQ(remote("version").has_value(), true);
    std::string err = wm().stderr_text();
    EXPECT_EQ(err.find(" failed: "), err.rfind(" failed: "));
}

TEST_F(programs, newwm_replaces_the_process_and_the_new_manager_takes_the_display) {
    // The new manager is this program again, started by name only: it can
    // take the redirect only if the old connection did not survive the exec.
    EXPECT_EQ(remote("newwm " + paneward_binary()), no_text());
    const std::string cmdline_path = "/proc/" + std::to_string(wm().pid()) + "/cmdline";
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return read_file(cmdline_path) == paneward_binary() + std::string(1, '\0'); },
        5s))
        << read_file(cmdline_path);
    EXPECT_TRUE(wm().wait_ready());
    EXPECT_TRUE(wm().alive());
    EXPECT_EQ(wm().stderr_text().find("ONE"), std::string::npos) << wm().stderr_text();
}

// ---------------------------------------------------------------------------
// tmpwm

class tmpwm : public programs {
  protected:
    test_window& add(const std::string& name) {
        window_options o;
        o.name = name;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        test_window& w = *windows_.back();
        w.map();
        EXPECT_TRUE(wait_wm_state(dpy(), w.id(), NormalState)) << name;
        return w;
    }
    // Whether another client holds the redirect on the root.
    bool redirect_taken() {
        x_error_trap trap(dpy());
        XSelectInput(dpy(), root(), SubstructureRedirectMask);
        const bool taken = trap.errors() > 0;
        XSelectInput(dpy(), root(), NoEventMask);
        XSync(dpy(), False);
        return taken;
    }
    // A temporary manager that runs until release(): it reads a FIFO whose
    // only writer the test holds. The writer is closed however the test ends,
    // so the manager always comes back for the teardown's checks.
    struct held_tmpwm {
        std::unique_ptr<remote_request> request;
        int writer = -1;
        void release() {
            if (writer >= 0)
                ::close(writer);
            writer = -1;
        }
        ~held_tmpwm() { release(); }
    };
    void hold_tmpwm(held_tmpwm& held) {
        const auto fifo = dir_ / "tmpwm.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        held.request =
            std::make_unique<remote_request>(dpy(), root(), "tmpwm read line < " + fifo.string());
        ASSERT_TRUE(wait_until(
            dpy(),
            [&] {
                held.writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                return held.writer >= 0;
            },
            5s));
    }
    void TearDown() override {
        windows_.clear();
        programs::TearDown();
    }
    std::vector<std::unique_ptr<test_window>> windows_;
};

TEST_F(tmpwm, a_manager_that_exits_at_once_gives_everything_back) {
    test_window& first = add("first");
    const auto layout = remote("sfdump");
    ASSERT_TRUE(layout);

    EXPECT_EQ(remote("tmpwm true"), no_text());
    EXPECT_TRUE(redirect_taken());
    EXPECT_EQ(remote("sfdump"), layout);
    EXPECT_TRUE(is_viewable(dpy(), keys::key_window(dpy())));
    EXPECT_TRUE(wait_focused(dpy(), first.id()));
    // The prefix key works on the window that was there before.
    EXPECT_TRUE(keys::prefix_then(dpy(), XK_g, {XK_Control_L}));
    EXPECT_TRUE(keys::wait_keyboard_grab(dpy(), false));
    // New windows are managed again.
    test_window& second = add("second");
    EXPECT_TRUE(wait_focused(dpy(), second.id()));
    EXPECT_FALSE(any_bar_up());
}

TEST_F(tmpwm, a_temporary_manager_that_fails_is_reported_like_any_command) {
    EXPECT_EQ(remote("tmpwm exit 4"), no_text());
    EXPECT_TRUE(bar_shows("/bin/sh -c \"exit 4\" finished (4)"));
    EXPECT_TRUE(redirect_taken());
}

TEST_F(tmpwm, windows_opened_and_closed_meanwhile_are_taken_in_and_forgotten) {
    test_window& stays = add("stays");
    test_window& goes = add("goes");
    held_tmpwm tmp;
    ASSERT_NO_FATAL_FAILURE(hold_tmpwm(tmp));

    // The display is free while it runs: no redirect, windows map at once.
    EXPECT_FALSE(redirect_taken());
    goes.destroy();
    window_options o;
    o.name = "newcomer";
    windows_.push_back(std::make_unique<test_window>(dpy(), o));
    test_window& newcomer = *windows_.back();
    newcomer.map();
    EXPECT_TRUE(wait_viewable(dpy(), newcomer.id()));
    // A request sent meanwhile is answered once the manager is back.
    remote_request waiting(dpy(), root(), "echo back");
    EXPECT_FALSE(tmp.request->answered());

    tmp.release();
    EXPECT_EQ(tmp.request->wait_reply(), no_text());
    EXPECT_EQ(waiting.wait_reply(), no_text());
    EXPECT_TRUE(redirect_taken());
    EXPECT_TRUE(wait_wm_state(dpy(), newcomer.id(), NormalState));
    EXPECT_EQ(remote("windows %t"), ok("stays\nnewcomer"));
    EXPECT_TRUE(wait_focused(dpy(), newcomer.id()));
    EXPECT_EQ(remote("select stays"), no_text());
    EXPECT_TRUE(wait_focused(dpy(), stays.id()));
}

TEST_F(tmpwm, a_title_set_meanwhile_is_read_when_the_manager_is_back) {
    test_window& renamed = add("before");
    held_tmpwm tmp;
    ASSERT_NO_FATAL_FAILURE(hold_tmpwm(tmp));
    // The manager listens to no window while the other one runs: this
    // change sends it nothing.
    XStoreName(dpy(), renamed.id(), "after");
    XSync(dpy(), False);
    tmp.release();
    EXPECT_EQ(tmp.request->wait_reply(), no_text());
    EXPECT_EQ(remote("windows %t"), ok("after"));
}

TEST_F(tmpwm, the_window_of_a_dedicated_current_frame_stays_in_that_frame_alone) {
    add("first");
    test_window& second = add("second");
    // The current frame keeps "second"; the new one on the right gets "first".
    ASSERT_EQ(remote("hsplit"), no_text());
    ASSERT_EQ(remote("dedicate 1"), ok("Consider this frame chaste."));
    const auto before = remote("windows %t %f");
    ASSERT_TRUE(before);

    EXPECT_EQ(remote("tmpwm true"), no_text());
    // Refocusing the window must not hand it to the next free frame as well.
    EXPECT_EQ(remote("windows %t %f"), before);
    EXPECT_TRUE(wait_focused(dpy(), second.id()));
}

// ---------------------------------------------------------------------------
// The pointer

class pointer_commands : public tmpwm {
  protected:
    std::pair<int, int> pointer() {
        Window r, c;
        int x = 0, y = 0, wx, wy;
        unsigned int mask;
        XQueryPointer(dpy(), root(), &r, &c, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }
};

TEST_F(pointer_commands, banish_and_the_warps_move_the_pointer) {
    EXPECT_EQ(remote("banish"), no_text());
    EXPECT_EQ(pointer(), std::make_pair(1022, 766));
    EXPECT_EQ(remote("ratwarp 10 20"), no_text());
    EXPECT_EQ(pointer(), std::make_pair(10, 20));
    EXPECT_EQ(remote("ratrelwarp 5 -3"), no_text());
    EXPECT_EQ(pointer(), std::make_pair(15, 17));
}

// With warp on, each window keeps the place the pointer had when it lost the
// focus (at first, the place at its creation), and gets the pointer back there.
TEST_F(pointer_commands, warp_returns_the_pointer_to_where_each_window_left_it) {
    EXPECT_EQ(remote("warp on"), no_text());
    auto new_window = [&](const char* name) -> test_window& {
        window_options o;
        o.name = name;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        return *windows_.back();
    };
    EXPECT_EQ(remote("ratwarp 100 100"), no_text());
    test_window& first = new_window("first");
    first.map();
    ASSERT_TRUE(wait_focused(dpy(), first.id()));
    EXPECT_EQ(pointer(), std::make_pair(100, 100));

    EXPECT_EQ(remote("ratwarp 300 200"), no_text());
    test_window& second = new_window("second"); // made with the pointer at 300 200
    EXPECT_EQ(remote("ratwarp 500 400"), no_text());
    second.map();
    ASSERT_TRUE(wait_focused(dpy(), second.id()));
    EXPECT_EQ(pointer(), std::make_pair(300, 200));

    EXPECT_EQ(remote("ratwarp 20 30"), no_text());
    EXPECT_EQ(remote("other"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), first.id()));
    EXPECT_EQ(pointer(), std::make_pair(500, 400));
    EXPECT_EQ(remote("other"), no_text());
    ASSERT_TRUE(wait_focused(dpy(), second.id()));
    EXPECT_EQ(pointer(), std::make_pair(20, 30));
}

TEST_F(pointer_commands, button_and_state_words_are_checked) {
    const reply_case cases[] = {
        {"ratclick 4", fail("ratclick: invalid argument")},
        {"ratclick 0", fail("ratclick: invalid argument")},
        {"rathold Down", fail("rathold: 'Down' invalid argument")},
        {"rathold sideways 1", fail("rathold: 'sideways' invalid argument")},
        // The button is tested first, and named as typed.
        {"rathold Down 4x", fail("rathold: '4x' invalid argument")},
        {"rathold", fail("not enough arguments.")},
        {"warp ON", no_text()},
        {"warp Off", no_text()},
        {"warp yes", fail("warp: invalid argument")},
        {"startup_message On", no_text()},
        {"startup_message 1", fail("startup_message: invalid argument")},
    };
    for (const reply_case& c : cases)
        EXPECT_EQ(remote(c.line), c.reply) << c.line;
}

TEST_F(pointer_commands, clicks_reach_the_window_under_the_pointer) {
    window_options o;
    o.name = "target";
    o.event_mask |= ButtonPressMask | ButtonReleaseMask;
    windows_.push_back(std::make_unique<test_window>(dpy(), o));
    test_window& w = *windows_.back();
    w.map();
    ASSERT_TRUE(wait_wm_state(dpy(), w.id(), NormalState));
    EXPECT_EQ(remote("ratwarp 100 100"), no_text());

    auto expect_button = [&](int type, unsigned button) {
        XEvent ev;
        EXPECT_TRUE(wait_for_event(
            dpy(),
            [&](const XEvent& e) {
                return e.type == type && e.xbutton.window == w.id() && e.xbutton.button == button;
            },
            &ev, 5s))
            << (type == ButtonPress ? "press" : "release") << " of " << button;
    };
    EXPECT_EQ(remote("ratclick"), no_text());
    expect_button(ButtonPress, 1);
    expect_button(ButtonRelease, 1);
    EXPECT_EQ(remote("ratclick 3"), no_text());
    expect_button(ButtonPress, 3);
    expect_button(ButtonRelease, 3);
    EXPECT_EQ(remote("rathold down 2"), no_text());
    expect_button(ButtonPress, 2);
    EXPECT_EQ(remote("rathold up 2"), no_text());
    expect_button(ButtonRelease, 2);
}

} // namespace

namespace {

// Two X screens: each screen's records are checked against its own root only.
class tmpwm_two_screens : public tmpwm {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{640, 480, 24}, screen_size{640, 480, 24}};
        return o;
    }
};

TEST_F(tmpwm_two_screens, keeps_the_windows_of_every_screen) {
    window_options o;
    o.name = "left";
    windows_.push_back(std::make_unique<test_window>(dpy(), o));
    o.name = "right";
    o.parent = RootWindow(dpy(), 1);
    windows_.push_back(std::make_unique<test_window>(dpy(), o));
    for (auto& w : windows_) {
        w->map();
        ASSERT_TRUE(wait_wm_state(dpy(), w->id(), NormalState));
    }
    const auto before = remote("windows %t");
    ASSERT_TRUE(before);
    EXPECT_EQ(remote("tmpwm true"), no_text());
    EXPECT_EQ(remote("windows %t"), before);
    for (auto& w : windows_)
        EXPECT_TRUE(is_viewable(dpy(), w->id()));
}

} // namespace
