// The harness checked on its own: servers, processes, time-outs and client
// windows behave as the other tests rely on, with no manager involved.
#include "harness.h"

#include <X11/extensions/Xinerama.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace harness;

namespace {

// Origin comes first and size second, the order the braces in the cases below follow, while
// failures print in X geometry style: {1024, 0, 1024, 768} shows as 1024x768+1024+0.
struct rect {
    int x, y, width, height;
    bool operator==(const rect&) const = default;
};

void PrintTo(const rect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// Gone, or a zombie waiting for whoever inherited it.
bool process_gone(pid_t pid) {
    // A pid that has exited and been reaped has no /proc entry, so failing to open the file
    // already settles the answer.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // is the anchor and the state letter sits two characters on. In "42 (sh) Z 1" it is at index 6
    // and the 'Z' at index 8. A line too short for that counts as not gone, and callers that poll
    // simply look again.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

struct server_case {
    std::string name;
    server_options options;
    std::vector<rect> screens; // one per X screen
    std::vector<rect> heads;   // Xinerama heads (empty: no Xinerama)
};
// Cases print as their names in test listings.
void PrintTo(const server_case& c, std::ostream* os) {
    *os << c.name;
}

class harness_server : public ::testing::TestWithParam<server_case> {};

TEST_P(harness_server, starts_with_the_requested_geometry) {
    const server_case& c = GetParam();
    x_server server(c.options);
    ASSERT_EQ(server.name().front(), ':');
    display_ptr d = server.open();
    std::vector<rect> screens;
    // Each X screen has a root of its own, so the origin is 0,0 for every one; only Xinerama heads
    // have offsets.
    for (int i = 0; i < ScreenCount(d.get()); ++i)
        screens.push_back({0, 0, DisplayWidth(d.get(), i), DisplayHeight(d.get(), i)});
    EXPECT_EQ(screens, c.screens);

    std::vector<rect> heads;
    int event_base, error_base, count = 0;
    if (XineramaQueryExtension(d.get(), &event_base, &error_base) && XineramaIsActive(d.get())) {
        XineramaScreenInfo* info = XineramaQueryScreens(d.get(), &count);
        for (int i = 0; i < count; ++i)
            heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
        XFree(info);
    }
    // A server without the requested heads may still describe its single screen as one head, so
    // none or one is accepted.
    if (c.heads.empty())
        EXPECT_LE(heads.size(), 1u);
    else
        EXPECT_EQ(heads, c.heads);
}

// In the nested braces the first member is the screen list and the second the xinerama flag. With
// the flag set, two 1024-wide entries become one X screen of 2048x768 whose second head starts at
// x = 1024. The closing lambda turns each case's name into the test's suffix, so names must be
// unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(layouts, harness_server,
                         ::testing::Values(server_case{"one_screen", {}, {{0, 0, 1024, 768}}, {}},
                                           server_case{"two_screens",
                                                       {{{1024, 768, 24}, {800, 600, 24}}},
                                                       {{0, 0, 1024, 768}, {0, 0, 800, 600}},
                                                       {}},
                                           server_case{"xinerama_heads",
                                                       {{{1024, 768, 24}, {1024, 768, 24}}, true},
                                                       {{0, 0, 2048, 768}},
                                                       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}}),
                         [](const auto& info) { return info.param.name; });

TEST(harness, servers_get_distinct_displays_and_vanish_with_their_owner) {
    pid_t first_pid, second_pid;
    {
        x_server first;
        x_server second({{screen_size{}}, true});
        // The pids are copied out because both server objects are gone when the block ends.
        first_pid = first.pid();
        second_pid = second.pid();
        EXPECT_NE(first.name(), second.name());
    }
    // A display number is soon taken by the next test's server, so it is the
    // processes that are looked at.
    for (pid_t pid : {first_pid, second_pid}) {
        // Each pid gets its own five seconds; poll without descriptors serves as a 10 ms sleep.
        auto deadline = steady::now() + 5s;
        while (!process_gone(pid) && steady::now() < deadline)
            poll(nullptr, 0, 10);
        EXPECT_TRUE(process_gone(pid)) << "server " << pid << " survived";
    }
}

TEST(harness, run_program_captures_output_status_and_environment) {
    // ${HARNESS_B-unset}, without a colon, falls back only when the variable is truly unset, so an
    // empty value left in place would give "set-" and fail.
    program_result r = run_program(
        {"sh", "-c", "printf '%s' \"$HARNESS_A-${HARNESS_B-unset}\"; printf 'e\\n' >&2; exit 3"},
        5s, {{"HARNESS_A", "set"}, {"HARNESS_B", std::nullopt}});
    EXPECT_EQ(r.exit_code(), 3);
    EXPECT_EQ(r.out, "set-unset");
    EXPECT_EQ(r.err, "e\n");
}

TEST(harness, a_program_that_overstays_is_killed_with_its_whole_group) {
    // The shell prints the pid of a background child, then hangs.
    program_result r = run_program({"sh", "-c", "sleep 60 & echo $!; wait"}, 300ms);
    EXPECT_TRUE(r.timed_out());
    EXPECT_LT(r.elapsed, 5s);
    // atoi yields 0 when nothing was printed, and the assertion below then stops the test before a
    // meaningless pid is looked up.
    pid_t grandchild = std::atoi(r.out.c_str());
    ASSERT_GT(grandchild, 0) << r.out;
    // The killed child may linger as a zombie until its new parent reaps it,
    // so its state is looked at a few times, briefly.
    auto deadline = steady::now() + 5s;
    while (!process_gone(grandchild) && steady::now() < deadline)
        poll(nullptr, 0, 10);
    EXPECT_TRUE(process_gone(grandchild)) << "pid " << grandchild << " survived";
}

TEST(harness, a_missing_program_is_reported_at_spawn) {
    spawn_options o;
    o.argv = {"/nonexistent/program"};
    EXPECT_THROW(process p(o), std::runtime_error);
}

TEST(harness, stopping_a_process_that_ignores_sigterm_escalates_to_sigkill) {
    int ready[2];
    // Close-on-exec keeps both ends out of the child by default; only the write end, listed in
    // keep_fds, gets through.
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    spawn_options o;
    // The trap is set before "ready" is written, so once the pipe is readable SIGTERM is known to
    // be ignored. The sleep children inherit the ignored signal too.
    o.argv = {"sh", "-c",
              "trap '' TERM; echo ready >&" + std::to_string(ready[1]) +
                  "; while :; do sleep 1; done"};
    o.keep_fds = {ready[1]};
    process p(o);
    ::close(ready[1]);
    pollfd fd{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 5000), 1) << "the shell never got ready";
    ::close(ready[0]);

    auto start = steady::now();
    int status = p.stop(200ms);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe_status(status);
    // The lower bound shows that the grace period was really granted before SIGKILL, the upper one
    // that the loop did not hold up the stop.
    EXPECT_GE(steady::now() - start, 200ms);
    EXPECT_LT(steady::now() - start, 5s);
}

TEST(harness, remote_command_without_a_manager_times_out) {
    x_server server;
    display_ptr d = server.open();
    auto start = steady::now();
    EXPECT_EQ(remote_command(d.get(), DefaultRootWindow(d.get()), "version", false, 300ms),
              std::nullopt);
    EXPECT_LT(steady::now() - start, 3s);
}

TEST(harness, client_windows_map_take_focus_and_carry_properties) {
    x_server server;
    display_ptr d = server.open();
    window_options o;
    o.name = "harness window";
    o.instance = "inst";
    o.klass = "Klass";
    test_window w(d.get(), o);
    EXPECT_EQ(read_property(d.get(), w.id(), XA_WM_NAME), "harness window");
    // WM_CLASS is two zero-terminated strings, 5 + 6 = 11 bytes. The explicit length is needed
    // because a plain literal would end at the first zero.
    EXPECT_EQ(read_property(d.get(), w.id(), XA_WM_CLASS), std::string("inst\0Klass\0", 11));

    w.map();
    // The X server rejects focus on a window that is not viewable with BadMatch, so this wait must
    // come before XSetInputFocus.
    ASSERT_TRUE(wait_viewable(d.get(), w.id()));
    XSetInputFocus(d.get(), w.id(), RevertToPointerRoot, CurrentTime);
    EXPECT_TRUE(wait_focused(d.get(), w.id()));

    Atom marker = intern(d.get(), "HARNESS_MARKER");
    // No one sets it: reading it is a round trip, so no time-out is needed
    // to know it is missing.
    EXPECT_FALSE(wait_property(d.get(), w.id(), marker, 0ms));
    XChangeProperty(d.get(), w.id(), marker, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("v"), 1);
    EXPECT_TRUE(wait_property(d.get(), w.id(), marker));
}

TEST(harness, wait_ready_reports_a_manager_that_exits) {
    x_server server;
    manager_options o;
    o.display = server.name();
    o.args = {"junk-argument"};
    manager m(o);
    auto start = steady::now();
    ::testing::AssertionResult ready = m.wait_ready();
    EXPECT_FALSE(ready);
    // This bound is below wait_ready's default of 10 s, so passing it means the exit itself was
    // noticed rather than the time-out reached.
    EXPECT_LT(steady::now() - start, 5s);
    EXPECT_NE(std::string(ready.message()).find("junk-argument"), std::string::npos)
        << ready.message();
}

TEST(harness, a_hung_manager_is_reported_within_the_time_given_and_then_killed) {
    x_server server;
    manager_options o;
    o.display = server.name();
    pid_t pid;
    {
        manager m(o);
        ASSERT_TRUE(m.wait_ready());
        pid = m.pid();
        // A stopped process still exists, so only the missing reply can give the hang away.
        // SIGKILL works on it even while stopped.
        m.signal(SIGSTOP);
        auto start = steady::now();
        EXPECT_FALSE(m.responsive(500ms));
        EXPECT_LT(steady::now() - start, 3s);
    }
    // No polling is needed here: the manager is this process's own child, killed and reaped by the
    // time its destructor returns.
    EXPECT_TRUE(process_gone(pid));
}
