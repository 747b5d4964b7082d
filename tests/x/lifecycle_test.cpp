// Leaving the event loop: quit and restart, by command and by signal, each
// after its hook has run and after the command's reply has been delivered.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

namespace {

// Waits until the hook (`exec touch <marker>`) has made the marker file; the
// shell it started may finish after the manager has gone. The manager is not
// reaped meanwhile: reaping kills what is left of its process group, and the
// shell may not have left it yet. False when the time runs out.
::testing::AssertionResult hook_touched(const std::filesystem::path& marker,
                                        milliseconds timeout = 5s) {
    auto deadline = steady::now() + timeout;
    for (;;) {
        if (std::filesystem::exists(marker))
            return ::testing::AssertionSuccess();
        if (steady::now() >= deadline)
            return ::testing::AssertionFailure() << "the hook did not make " << marker;
        // Nothing announces the file: it is looked for again shortly.
        poll(nullptr, 0, 10);
    }
}

enum class trigger { remote_command, client_command, signal_term, signal_int, signal_hup };

struct ending_case {
    std::string name;
    trigger how;
};
// Cases print as their names in test listings.
void PrintTo(const ending_case& c, std::ostream* os) {
    *os << c.name;
}

// The manager reads its start-up file through -f, so that restart must
// re-execute it with the same arguments to find the file again.
class ending : public x_test, public ::testing::WithParamInterface<ending_case> {
  protected:
    ending() {
        marker_ = dir_ / "hook.ran";
        write_file(dir_ / "rc", "alias from_rc sdump\n"
                                "addhook quit exec touch " +
                                    marker_.string() + "\n" + "addhook restart exec touch " +
                                    marker_.string() + "\n");
    }
    void adjust_manager(manager_options& o) const override {
        o.args = {"-f", (dir_ / "rc").string()};
    }

    void pull(const std::string& command) {
        switch (GetParam().how) {
        case trigger::remote_command:
            EXPECT_EQ(remote(command), no_text());
            break;
        case trigger::client_command: {
            program_result r = client({"-c", command});
            EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            break;
        }
        case trigger::signal_term:
            wm().signal(SIGTERM);
            break;
        case trigger::signal_int:
            wm().signal(SIGINT);
            break;
        case trigger::signal_hup:
            wm().signal(SIGHUP);
            break;
        }
    }

    temp_dir dir_;
    std::filesystem::path marker_;
};

auto case_name = [](const auto& info) { return info.param.name; };

} // namespace

class quitting : public ending {};

TEST_P(quitting, runs_the_quit_hook_and_exits_with_status_0) {
    pull("quit");
    EXPECT_TRUE(hook_touched(marker_));
    expect_manager_exit();
}

INSTANTIATE_TEST_SUITE_P(triggers, quitting,
                         ::testing::Values(ending_case{"remote_quit", trigger::remote_command},
                                           ending_case{"client_quit", trigger::client_command},
                                           ending_case{"sigterm", trigger::signal_term},
                                           ending_case{"sigint", trigger::signal_int}),
                         case_name);

class restarting : public ending {};

TEST_P(restarting, runs_the_restart_hook_and_comes_back_fresh) {
    ASSERT_EQ(remote("alias at_runtime sdump"), no_text());
    ASSERT_EQ(remote("at_runtime"), ok("0 0 0 1024 768 1"));
    pid_t before = wm().pid();

    pull("restart");
    ASSERT_TRUE(hook_touched(marker_));
    ASSERT_TRUE(wm().wait_ready());

    // The same process, re-executed with the same arguments: its start-up
    // file is read again, what was defined at run time is gone.
    EXPECT_EQ(wm().pid(), before);
    EXPECT_EQ(remote("from_rc"), ok("0 0 0 1024 768 1"));
    EXPECT_EQ(remote("at_runtime"), fail(": unknown command 'at_runtime'"));
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
    EXPECT_EQ(wm().stderr_text(), "");
    // The re-read start-up file armed the quit hook again; disarm it, so
    // that no shell outlives the manager when the fixture stops it.
    EXPECT_EQ(remote("remhook quit exec touch " + marker_.string()), no_text());
}

INSTANTIATE_TEST_SUITE_P(triggers, restarting,
                         ::testing::Values(ending_case{"remote_restart", trigger::remote_command},
                                           ending_case{"client_restart", trigger::client_command},
                                           ending_case{"sighup", trigger::signal_hup}),
                         case_name);

class lifecycle : public x_test {};

TEST_F(lifecycle, sigterm_after_fontconfig_was_asked_ends_with_nothing_left_allocated) {
    // A pattern, even one of a family fontconfig does not know, reads its
    // configuration; the sanitizer build reports what an exit leaves of it.
    EXPECT_EQ(remote("set font nosuchfamily-12"), fail("deffont: unknown font"));
    wm().signal(SIGTERM);
    expect_manager_exit();
}

TEST_F(lifecycle, a_restart_that_exec_would_refuse_is_not_begun) {
    // One environment string longer than exec takes: the re-executed manager
    // could not start, and the released one could not go on.
    ASSERT_EQ(remote("setenv HUGE " + std::string(200000, 'h')), no_text());
    ASSERT_EQ(remote("alias before_restart sdump"), no_text());
    EXPECT_EQ(remote("restart"), no_text());
    EXPECT_EQ(remote("before_restart"), ok("0 0 0 1024 768 1"));
    EXPECT_TRUE(wm().alive()) << wm().stderr_text();
    // Once the environment fits again, restart works.
    ASSERT_EQ(remote("unsetenv HUGE"), no_text());
    EXPECT_EQ(remote("restart"), no_text());
    ASSERT_TRUE(wm().wait_ready());
    EXPECT_EQ(remote("before_restart"), fail(": unknown command 'before_restart'"));
}

TEST_F(lifecycle, sigterm_after_a_restart_ends_the_manager_as_quit_does) {
    // The sanitizer build checks for leaks at exit: what the first start-up
    // and the restart allocated must all be released on the way out.
    EXPECT_EQ(remote("restart"), no_text());
    ASSERT_TRUE(wm().wait_ready());
    EXPECT_EQ(remote("hsplit"), no_text());
    EXPECT_EQ(remote("echo shown"), no_text());
    wm().signal(SIGTERM);
    expect_manager_exit();
}

TEST_F(lifecycle, a_restarted_manager_still_holds_the_display) {
    ASSERT_EQ(remote("restart"), no_text());
    ASSERT_TRUE(wm().wait_ready());
    // Another manager is refused, so the restarted one took the redirect again.
    manager_options o;
    o.display = server().name();
    manager second(o);
    auto status = second.wait_exit(5s);
    EXPECT_EQ(exit_code(status), 1) << describe_status(status);
    EXPECT_EQ(second.stderr_text(), "paneward: There can be only ONE.\n");
}

TEST_F(lifecycle, after_quit_another_manager_can_take_over) {
    ASSERT_EQ(remote("quit"), no_text());
    auto status = wm().wait_exit(5s);
    EXPECT_EQ(exit_code(status), 0) << describe_status(status);
    manager_options o;
    o.display = server().name();
    manager next(o);
    EXPECT_TRUE(next.wait_ready());
    expect_manager_exit();
}

class inherited_signals : public x_test, public ::testing::WithParamInterface<int> {
  protected:
    void adjust_manager(manager_options& o) const override { o.ignored_signals = {GetParam()}; }
};

TEST_P(inherited_signals, a_signal_ignored_at_start_stays_ignored) {
    ASSERT_EQ(remote("alias before_signal sdump"), no_text());
    wm().signal(GetParam());
    // Had the signal been acted on, the next turn of the loop would have quit
    // or restarted before it ran this request.
    EXPECT_EQ(remote("before_signal"), ok("0 0 0 1024 768 1"));
    // The command still ends it (and a manager deaf to SIGTERM needs it).
    EXPECT_EQ(remote("quit"), no_text());
    expect_manager_exit();
}

INSTANTIATE_TEST_SUITE_P(signals, inherited_signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });
