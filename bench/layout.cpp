// Benchmark of the layout commands: the time per command as the number of
// frames grows.
//
// Starts its own Xvfb and a paneward manager on it, opens 5 client windows,
// then, for each frame count (2 and 50), installs a layout of that many frames
// with frestore and sends 1000 commands through one persistent remote client,
// cycling hsplit, focus, remove, vsplit, focus, remove: every split is taken
// back by the remove after it, so the frame count stays where it started.
// Reported: the median time per command (overall and per command) against
// the bare X round trip (XGetInputFocus) on the same connection, and, for
// comparison, the round trip of `version`, which touches no frame.
//
// Usage: bench_layout [--commands N] [--check] [--paneward PATH | PATH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef PANEWARD_BINARY
#define PANEWARD_BINARY "paneward"
#endif

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int startup_timeout_ms = 10'000;
constexpr int reply_timeout_ms = 5'000;
constexpr int readiness_try_ms = 250;
constexpr int warmup_commands = 24;
constexpr int client_windows = 5;
constexpr int screen_width = 1280;
constexpr int screen_height = 800;
constexpr double ratio_target = 8.0;

const char* const cycle[] = {"hsplit", "focus", "remove", "vsplit", "focus", "remove"};

pid_t xvfb_pid = -1;
pid_t manager_pid = -1;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return std::max<int>(0, static_cast<int>(left.count()));
}

bool wait_child(pid_t pid, int timeout_ms) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, timeout_ms);
        close(fd);
        if (n <= 0)
            return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid;
}

void stop_child(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!wait_child(pid, 5'000)) {
        kill(pid, SIGKILL);
        wait_child(pid, 5'000);
    }
    pid = -1;
}

void stop_children() {
    stop_child(manager_pid);
    stop_child(xvfb_pid);
}

[[noreturn]] void die(const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    std::fputs("bench_layout: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    stop_children();
    std::exit(2);
}

// fork + exec with stdout on /dev/null; the child gets SIGTERM when the
// benchmark dies, so none is left behind.
pid_t spawn(const std::vector<std::string>& args, bool quiet_stderr, int keep_fd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        die("fork: %s", std::strerror(errno));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            if (quiet_stderr)
                dup2(null_fd, 2);
            if (null_fd > 2 && null_fd != keep_fd)
                close(null_fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        die("pipe: %s", std::strerror(errno));
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string geometry =
        std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
    xvfb_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry,
                      "-nolisten", "tcp"},
                     true, fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = clock_type::now() + std::chrono::milliseconds(startup_timeout_ms);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0) {
            close(fds[0]);
            die("Xvfb did not report a display within %d ms", startup_timeout_ms);
        }
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got <= 0 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        die("Xvfb did not start (is the xvfb package installed?)");
    return ":" + number;
}

struct remote_client {
    Display* display = nullptr;
    Window root = None;
    Atom command = None;
    Atom request = None;
    Atom result = None;
    Window window = None;
};

Window create_request_window(remote_client& c) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = PropertyChangeMask;
    return XCreateWindow(c.display, c.root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
}

void send_command(remote_client& c, const std::string& line) {
    std::string text;
    text.push_back('\0');
    text += line;
    text.push_back('\0');
    XChangeProperty(c.display, c.window, c.command, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    std::uint32_t id = static_cast<std::uint32_t>(c.window);
    XChangeProperty(c.display, c.root, c.request, XA_WINDOW, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&id), 4);
    XFlush(c.display);
}

struct reply {
    bool success = true;
    std::optional<std::string> text;
};

reply read_reply(remote_client& c) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    reply r;
    if (XGetWindowProperty(c.display, c.window, c.result, 0, 1L << 20, True, XA_STRING, &type,
                           &format, &count, &after, &data) != Success) {
        r.success = false;
        return r;
    }
    if (data && type == XA_STRING && format == 8 && count > 0) {
        r.success = data[0] == '1';
        r.text.emplace(reinterpret_cast<char*>(data) + 1, count - 1);
    }
    if (data)
        XFree(data);
    return r;
}

std::optional<reply> wait_reply(remote_client& c, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    int fd = ConnectionNumber(c.display);
    for (;;) {
        while (XPending(c.display) > 0) {
            XEvent ev;
            XNextEvent(c.display, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.window == c.window &&
                ev.xproperty.atom == c.result && ev.xproperty.state == PropertyNewValue)
                return read_reply(c);
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0)
            return std::nullopt;
    }
}

reply command(remote_client& c, const std::string& line) {
    send_command(c, line);
    std::optional<reply> r = wait_reply(c, reply_timeout_ms);
    if (!r)
        die("no reply to '%s' within %d ms", line.c_str(), reply_timeout_ms);
    return *r;
}

void wait_until_ready(remote_client& c) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(startup_timeout_ms);
    while (clock_type::now() < deadline) {
        int status = 0;
        if (waitpid(manager_pid, &status, WNOHANG) == manager_pid) {
            manager_pid = -1;
            die("paneward exited during start-up (status %d)", status);
        }
        send_command(c, "version");
        if (wait_reply(c, std::min(readiness_try_ms, ms_left(deadline))))
            return;
    }
    die("paneward did not answer within %d ms", startup_timeout_ms);
}

// Maps a client window and waits until the manager has made it viewable.
Window open_client_window(Display* d, int n) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(d, w, ("bench " + std::to_string(n)).c_str());
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    auto deadline = clock_type::now() + std::chrono::milliseconds(startup_timeout_ms);
    for (;;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
        if (clock_type::now() >= deadline)
            die("client window %d was not shown within %d ms", n, startup_timeout_ms);
        XEvent ev;
        while (XPending(d) > 0)
            XNextEvent(d, &ev);
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, std::min(20, ms_left(deadline)));
    }
}

// A grid of `count` frames over the screen (rows of up to 10), the first
// ones showing the client windows, the first frame current.
std::string grid_layout(int count, const std::vector<Window>& windows) {
    const int columns = std::min(count, 10);
    const int rows = (count + columns - 1) / columns;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const int in_row = row == rows - 1 ? count - row * columns : columns;
        const int width = screen_width / in_row;
        const int height = screen_height / rows;
        const int x = column * width;
        const int y = row * height;
        const int w = column == in_row - 1 ? screen_width - x : width;
        const int h = row == rows - 1 ? screen_height - y : height;
        const unsigned long window =
            static_cast<std::size_t>(i) < windows.size() ? windows[static_cast<std::size_t>(i)] : 0;
        char piece[256];
        std::snprintf(piece, sizeof piece,
                      "(frame :number %d :x %d :y %d :width %d :height %d :window %lu "
                      ":last-access %d :dedicated 0),",
                      i, x, y, w, h, window, i == 0 ? 1 : 0);
        text += piece;
    }
    return text;
}

int frame_count(remote_client& c) {
    reply r = command(c, "fdump");
    if (!r.success || !r.text)
        die("fdump failed");
    int n = 0;
    for (std::string::size_type at = 0; (at = r.text->find("(frame", at)) != std::string::npos;
         ++at)
        ++n;
    return n;
}

struct stats {
    double median = 0, p10 = 0, p90 = 0;
};

stats summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
    };
    stats s;
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.p10 = at(0.10);
    s.p90 = at(0.90);
    return s;
}

void print_row(const std::string& name, const stats& s) {
    std::printf("  %-34s %9.3f %9.3f %9.3f\n", name.c_str(), s.median, s.p10, s.p90);
}

struct phase_result {
    int frames = 0;
    stats x_round_trip;
    stats noop;
    stats all_commands;
    std::map<std::string, stats> per_command;
    int failures = 0;
};

phase_result run_phase(remote_client& c, int frames, int commands,
                       const std::vector<Window>& windows) {
    reply r = command(c, "frestore " + grid_layout(frames, windows));
    if (!r.success)
        die("frestore of %d frames failed: %s", frames, r.text ? r.text->c_str() : "(no text)");
    if (frame_count(c) != frames)
        die("the layout has %d frames, not %d", frame_count(c), frames);

    phase_result result;
    result.frames = frames;
    std::vector<double> x_times, all, noop_times;
    std::map<std::string, std::vector<double>> by_command;
    const int n_cycle = static_cast<int>(sizeof cycle / sizeof cycle[0]);
    for (int i = 0; i < warmup_commands + commands; ++i) {
        const std::string line = cycle[i % n_cycle];
        Window focus;
        int revert;
        auto t0 = clock_type::now();
        XGetInputFocus(c.display, &focus, &revert);
        auto t1 = clock_type::now();
        reply answer = command(c, line);
        auto t2 = clock_type::now();
        // The cost of the remote channel alone, for comparison: a command
        // that touches no frame.
        auto t3 = clock_type::now();
        command(c, "version");
        auto t4 = clock_type::now();
        if (i < warmup_commands)
            continue;
        noop_times.push_back(ms_between(t3, t4));
        if (!answer.success)
            ++result.failures;
        x_times.push_back(ms_between(t0, t1));
        all.push_back(ms_between(t1, t2));
        by_command[line].push_back(ms_between(t1, t2));
    }
    // Finish the last cycle, so that every split has been taken back.
    for (int i = warmup_commands + commands; i % n_cycle != 0; ++i)
        command(c, cycle[i % n_cycle]);
    if (frame_count(c) != frames)
        die("the cycle did not keep %d frames", frames);
    result.x_round_trip = summarize(x_times);
    result.all_commands = summarize(all);
    result.noop = summarize(noop_times);
    for (auto& [name, times] : by_command)
        result.per_command[name] = summarize(times);
    return result;
}

void usage() {
    std::printf("usage: bench_layout [--commands N] [--check] [--paneward PATH | PATH]\n"
                "  --commands N     measured commands per frame count (default 1000)\n"
                "  --check          exit with status 1 when a target is missed\n"
                "  --paneward PATH  the paneward binary (default %s)\n",
                PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int commands = 1000;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--commands" && i + 1 < argc) {
            commands = std::atoi(argv[++i]);
        } else if (a == "--check") {
            check = true;
        } else if (a == "--paneward" && i + 1 < argc) {
            paneward = argv[++i];
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-') {
            paneward = a;
        } else {
            usage();
            return 2;
        }
    }
    if (commands < 1)
        die("--commands wants a positive number");
    if (access(paneward.c_str(), X_OK) != 0)
        die("%s is not an executable (build it, or pass --paneward PATH)", paneward.c_str());

    std::string display_name = start_xvfb();
    setenv("DISPLAY", display_name.c_str(), 1);
    manager_pid = spawn({paneward, "-d", display_name, "-f", "/dev/null"}, false);

    remote_client c;
    c.display = XOpenDisplay(display_name.c_str());
    if (!c.display)
        die("cannot open display %s", display_name.c_str());
    c.root = DefaultRootWindow(c.display);
    c.command = XInternAtom(c.display, "PW_COMMAND", False);
    c.request = XInternAtom(c.display, "PW_COMMAND_REQUEST", False);
    c.result = XInternAtom(c.display, "PW_COMMAND_RESULT", False);
    c.window = create_request_window(c);
    XSync(c.display, False);
    wait_until_ready(c);

    std::vector<Window> windows;
    for (int i = 0; i < client_windows; ++i)
        windows.push_back(open_client_window(c.display, i));

    std::vector<phase_result> phases;
    for (int frames : {2, 50})
        phases.push_back(run_phase(c, frames, commands, windows));

    for (Window w : windows)
        XDestroyWindow(c.display, w);
    XDestroyWindow(c.display, c.window);
    XCloseDisplay(c.display);
    stop_children();

    std::printf("paneward layout command benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  display : %s (Xvfb, %dx%dx24), %d client windows\n", display_name.c_str(),
                screen_width, screen_height, client_windows);
    std::printf("  cycle   : hsplit focus remove vsplit focus remove; %d commands per frame count "
                "after %d warm-up commands; times in ms\n",
                commands, warmup_commands);
    bool ok = true;
    for (const phase_result& p : phases) {
        std::printf("\n  %d frames%s\n", p.frames,
                    p.failures ? (" (" + std::to_string(p.failures) + " commands failed)").c_str()
                               : "");
        std::printf("  %-34s %9s %9s %9s\n", "series", "median", "p10", "p90");
        print_row("X round trip (XGetInputFocus)", p.x_round_trip);
        print_row("version (remote channel alone)", p.noop);
        print_row("any layout command", p.all_commands);
        for (const auto& [name, s] : p.per_command)
            print_row("  " + name, s);
        const double ratio = p.all_commands.median / p.x_round_trip.median;
        const bool met = ratio <= ratio_target;
        ok = ok && met;
        std::printf("  %-34s %8.2fx  (target <= %.0fx: %s)\n", "command / X round trip", ratio,
                    ratio_target, met ? "met" : "MISSED");
        std::printf("  %-34s %8.2fx\n", "version / X round trip",
                    p.noop.median / p.x_round_trip.median);
    }
    return check && !ok ? 1 : 0;
}
