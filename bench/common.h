// What every benchmark needs around its measurement: a private Xvfb, a
// manager on it, child processes that never outlive the benchmark, the
// remote-command client and medians.
//
// Header-only: each benchmark is one executable of one source file. That file
// defines bench::program, the name its messages start with.
#pragma once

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
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#ifndef PANEWARD_BINARY
#define PANEWARD_BINARY "paneward"
#endif

namespace bench {

// "bench_layout" and so on; defined by each benchmark.
extern const char* const program;

using clock_type = std::chrono::steady_clock;

inline constexpr int startup_timeout_ms = 10'000;

inline pid_t xvfb_pid = -1;
inline pid_t manager_pid = -1;
// What the messages about manager_pid call it: another manager runs there
// while a peer is measured.
inline std::string manager_name = "paneward";
// Further children, each a server or a manager of its own (bench_remote runs
// the peers side by side); ended after the manager, newest first. A deque, so
// that a slot stays where it is while more are added.
inline std::deque<pid_t> other_children;

inline double ms_between(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline int ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return std::max<int>(0, static_cast<int>(left.count()));
}

inline clock_type::time_point deadline_in(int timeout_ms) {
    return clock_type::now() + std::chrono::milliseconds(timeout_ms);
}

// ---------------------------------------------------------------------------
// Child processes

// Waits at most timeout_ms for the child to end; true when it was reaped.
inline bool wait_child(pid_t pid, int timeout_ms) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, timeout_ms);
        close(fd);
        if (n <= 0)
            return false;
    }
    int status = 0;
    // With a pidfd that reported the exit this does not block; without one
    // (old kernels) the caller has already sent a signal.
    return waitpid(pid, &status, 0) == pid;
}

// A child that leads a process group of its own (a peer manager, which may
// start programs of its own) is ended with its whole group.
inline void stop_child(pid_t& pid) {
    if (pid <= 0)
        return;
    const bool group = getpgid(pid) == pid;
    kill(group ? -pid : pid, SIGTERM);
    if (!wait_child(pid, 5'000)) {
        kill(group ? -pid : pid, SIGKILL);
        wait_child(pid, 5'000);
    }
    // Whatever the group's leader left running (the group's number is not
    // given to another process while any of it is left).
    if (group)
        kill(-pid, SIGKILL);
    pid = -1;
}

inline void stop_children() {
    stop_child(manager_pid);
    for (auto it = other_children.rbegin(); it != other_children.rend(); ++it)
        stop_child(*it);
    other_children.clear();
    stop_child(xvfb_pid);
}

// Prints "<program>: <message>", ends the children and exits with status 2
// (the benchmark itself could not run).
[[noreturn]] inline void die(const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    std::fprintf(stderr, "%s: ", program);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    stop_children();
    std::exit(2);
}

// How spawn starts a child.
struct spawn_options {
    bool quiet_stderr = false; // stderr on /dev/null too
    // The child gets SIGTERM when the benchmark dies, so none is left behind.
    bool tie_to_parent = true;
    int keep_fd = -1;               // stays open in the child
    std::vector<std::string> env{}; // "NAME=VALUE", added to the child's environment
    // Standard output and error go to this file, made anew, instead.
    std::string log_file{};
    // A process group of its own, so that stop_child ends it with all it started.
    bool own_group = false;
};

// fork + exec with stdin and stdout on /dev/null.
inline pid_t spawn(const std::vector<std::string>& args, const spawn_options& o = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        die("fork: %s", std::strerror(errno));
    if (pid == 0) {
        if (o.own_group)
            setpgid(0, 0);
        if (o.tie_to_parent)
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            if (o.quiet_stderr)
                dup2(null_fd, 2);
            if (null_fd > 2 && null_fd != o.keep_fd)
                close(null_fd);
        }
        if (!o.log_file.empty()) {
            int log_fd = open(o.log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log_fd >= 0) {
                dup2(log_fd, 1);
                dup2(log_fd, 2);
            }
        }
        // The child's own copy of the strings: they live until the exec.
        for (const std::string& e : o.env)
            putenv(const_cast<char*>(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Also from this side, so that the group exists before anything may end it.
    if (o.own_group)
        setpgid(pid, pid);
    return pid;
}

// Starts Xvfb with one screen of that size, its process in `pid`, and
// returns its display name (":N"); the server picks a free number and
// reports it through -displayfd.
inline std::string start_xvfb_as(pid_t& pid, int width = 1280, int height = 800) {
    int fds[2];
    if (pipe(fds) != 0)
        die("pipe: %s", std::strerror(errno));
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry,
                 "-nolisten", "tcp"},
                {.quiet_stderr = true, .keep_fd = fds[1]});
    close(fds[1]);
    std::string number;
    auto deadline = deadline_in(startup_timeout_ms);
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

inline std::string start_xvfb(int width = 1280, int height = 800) {
    return start_xvfb_as(xvfb_pid, width, height);
}

// The manager on that display, with no start-up file whatever HOME holds.
inline void start_manager(const std::string& paneward, const std::string& display_name) {
    manager_pid = spawn({paneward, "-d", display_name, "-f", "/dev/null"});
}

// Dies when the manager has exited; `when` completes "paneward exited ...".
inline void check_manager_alive(const char* when) {
    int status = 0;
    if (manager_pid > 0 && waitpid(manager_pid, &status, WNOHANG) == manager_pid) {
        manager_pid = -1;
        die("%s exited %s (status %d)", manager_name.c_str(), when, status);
    }
}

inline void require_executable(const std::string& path) {
    if (access(path.c_str(), X_OK) != 0)
        die("%s is not an executable (build it, or pass --paneward PATH)", path.c_str());
}

// ---------------------------------------------------------------------------
// The command line

// A count the benchmark takes as "--name N".
struct count_option {
    const char* name;
    int* value;
};

// Reads the counts, "--check" (only where `check` is given), "--paneward PATH"
// or a bare PATH, and "-h"/"--help". An exit status when the benchmark is to
// stop at once (0 after the help, 2 after a bad option; the usage printed
// either way), nothing when it is to go on.
inline std::optional<int> parse_options(int argc, char** argv,
                                        std::initializer_list<count_option> counts, bool* check,
                                        std::string& paneward, void (*usage)()) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const count_option* count = nullptr;
        for (const count_option& c : counts)
            if (a == c.name)
                count = &c;
        if (count && i + 1 < argc) {
            *count->value = std::atoi(argv[++i]);
        } else if (check && a == "--check") {
            *check = true;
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
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Events

// Waits (blocking on the connection, never spinning) for an event that
// `match` accepts; the others are dropped. Nothing when the time runs out.
template <typename F>
std::optional<XEvent> wait_event(Display* d, F match, clock_type::time_point deadline) {
    const int fd = ConnectionNumber(d);
    for (;;) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (match(ev))
                return ev;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0)
            return std::nullopt;
    }
}

// Maps a 200x100 client window called `name`, selecting `events` on it, and
// waits until the manager has made it viewable (asked again after each event
// or every 20 ms); events that come meanwhile are dropped.
inline Window open_client_window(Display* d, const std::string& name, long events = NoEventMask) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(d, w, name.c_str());
    XSelectInput(d, w, events);
    XMapWindow(d, w);
    auto deadline = deadline_in(startup_timeout_ms);
    for (;;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
        if (clock_type::now() >= deadline)
            die("client window '%s' was not shown within %d ms", name.c_str(), startup_timeout_ms);
        XEvent ev;
        while (XPending(d) > 0)
            XNextEvent(d, &ev);
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, std::min(20, ms_left(deadline)));
    }
}

// ---------------------------------------------------------------------------
// The remote channel, spoken directly over a persistent connection

struct remote_client {
    Display* display = nullptr;
    Window root = None;
    Atom command = None;
    Atom request = None;
    Atom result = None;
    Window window = None; // the request window; None until one is made
};

// A client on `d` with the channel's atoms interned once.
inline remote_client make_remote_client(Display* d) {
    remote_client c;
    c.display = d;
    c.root = DefaultRootWindow(d);
    c.command = XInternAtom(d, "PW_COMMAND", False);
    c.request = XInternAtom(d, "PW_COMMAND_REQUEST", False);
    c.result = XInternAtom(d, "PW_COMMAND_RESULT", False);
    return c;
}

inline Window create_request_window(remote_client& c) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = PropertyChangeMask;
    attrs.background_pixel = 0;
    attrs.border_pixel = 0;
    return XCreateWindow(c.display, c.root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                         CopyFromParent,
                         CWOverrideRedirect | CWEventMask | CWBackPixel | CWBorderPixel, &attrs);
}

inline void send_command(remote_client& c, const std::string& line, bool interactive = false) {
    std::string text;
    text.push_back(interactive ? '\1' : '\0');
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

// Reads (and deletes) the result in one request.
inline reply read_reply(remote_client& c) {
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
    if (data != nullptr && type == XA_STRING && format == 8 && count > 0) {
        r.success = data[0] == '1';
        r.text.emplace(reinterpret_cast<char*>(data) + 1, count - 1);
    }
    if (data != nullptr)
        XFree(data);
    return r;
}

// Waits for the NewValue of PW_COMMAND_RESULT on the request window and reads
// it; nothing when the time runs out.
inline std::optional<reply> wait_reply(remote_client& c, int timeout_ms) {
    auto ev = wait_event(
        c.display,
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == c.window &&
                   e.xproperty.atom == c.result && e.xproperty.state == PropertyNewValue;
        },
        deadline_in(timeout_ms));
    if (!ev)
        return std::nullopt;
    return read_reply(c);
}

// One command and its reply; dies when none comes within the time-out.
inline reply command(remote_client& c, const std::string& line, int timeout_ms = 5'000) {
    send_command(c, line);
    std::optional<reply> r = wait_reply(c, timeout_ms);
    if (!r)
        die("no reply to '%s' within %d ms", line.c_str(), timeout_ms);
    return *r;
}

// Sends "version" until the manager answers and returns the reply's text.
// Each try has a request window of its own, so that a late answer to an
// earlier try is never taken for the answer to a later command; the client is
// left without a request window.
inline std::string wait_until_ready(remote_client& c, int try_ms = 250) {
    auto deadline = deadline_in(startup_timeout_ms);
    while (clock_type::now() < deadline) {
        check_manager_alive("during start-up");
        c.window = create_request_window(c);
        send_command(c, "version");
        std::optional<reply> r = wait_reply(c, std::min(try_ms, ms_left(deadline)));
        XDestroyWindow(c.display, c.window);
        c.window = None;
        if (r) {
            if (!r->success || !r->text)
                die("'version' did not succeed: %s", r->text ? r->text->c_str() : "(no text)");
            return *r->text;
        }
    }
    die("paneward did not answer within %d ms", startup_timeout_ms);
}

// ---------------------------------------------------------------------------
// Statistics

// The median (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct stats {
    double median = 0, p10 = 0, p90 = 0;
};

inline stats summarize(std::vector<double> v) {
    stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    s.median = median(v);
    s.p10 = at(0.10);
    s.p90 = at(0.90);
    return s;
}

// One table row: the name in a column of `name_width`, then median, p10, p90.
inline void print_row(const std::string& name, const stats& s, int name_width) {
    std::printf("  %-*s %9.3f %9.3f %9.3f\n", name_width, name.c_str(), s.median, s.p10, s.p90);
}

} // namespace bench
