// Benchmark of the key path: from the key after the prefix to the new focus.
//
// Starts its own Xvfb and a paneward manager on it, maps 10 windows and then,
// 500 times, types Control-t and a key through XTest from one client, as a
// user would: Control-t, then (once the manager holds the keyboard to read the
// next key) the key, then it waits for the FocusIn that the command gives
// another of its windows. Measured: the time from sending the key to that
// FocusIn, against the bare X round trip (XGetInputFocus) on the same
// connection.
//
// The key is n, bound to `next`. A manager without `next` cycles the focus
// between two frames instead: the screen is split once and the key is Tab,
// bound to `focus`; the report says which was measured.
//
// Usage: bench_keys [--runs N] [--windows N] [--paneward PATH | PATH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
#include <optional>
#include <string>
#include <vector>

#ifndef PANEWARD_BINARY
#define PANEWARD_BINARY "paneward"
#endif

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int startup_timeout_ms = 10'000;
constexpr int step_timeout_ms = 5'000;
constexpr int warmup_runs = 20;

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
    std::fputs("bench_keys: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    stop_children();
    std::exit(2);
}

// fork + exec with stdout (and, when quiet, stderr) on /dev/null; the child
// dies with the benchmark.
pid_t spawn(const std::vector<std::string>& args, bool quiet, int keep_fd = -1) {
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
            if (quiet)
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
    xvfb_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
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

Display* dpy = nullptr;
Window root = None;

// Waits for an event that `match` accepts (other events are dropped).
template <typename F> std::optional<XEvent> wait_event(F match, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (match(ev))
                return ev;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0)
            return std::nullopt;
    }
}

// One remote command over the property protocol; the reply's text or none.
struct reply {
    bool success = false;
    std::optional<std::string> text;
};

std::optional<reply> remote(const std::string& line, int timeout_ms = step_timeout_ms) {
    static const Atom command = XInternAtom(dpy, "PW_COMMAND", False);
    static const Atom request = XInternAtom(dpy, "PW_COMMAND_REQUEST", False);
    static const Atom result = XInternAtom(dpy, "PW_COMMAND_RESULT", False);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = PropertyChangeMask;
    Window w = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWEventMask, &attrs);
    std::string text(1, '\0');
    text += line;
    text.push_back('\0');
    XChangeProperty(dpy, w, command, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    std::uint32_t id = static_cast<std::uint32_t>(w);
    XChangeProperty(dpy, root, request, XA_WINDOW, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&id), 4);
    XFlush(dpy);
    auto ev = wait_event(
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == w &&
                   e.xproperty.atom == result && e.xproperty.state == PropertyNewValue;
        },
        timeout_ms);
    std::optional<reply> r;
    if (ev) {
        r.emplace();
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, result, 0, 1L << 20, True, XA_STRING, &type, &format, &count,
                               &after, &data) == Success &&
            data && type == XA_STRING && format == 8 && count > 0) {
            r->success = data[0] == '1';
            r->text.emplace(reinterpret_cast<char*>(data) + 1, count - 1);
        } else {
            r->success = true;
        }
        if (data)
            XFree(data);
    }
    XDestroyWindow(dpy, w);
    return r;
}

void wait_until_ready() {
    auto deadline = clock_type::now() + std::chrono::milliseconds(startup_timeout_ms);
    while (clock_type::now() < deadline) {
        int status = 0;
        if (waitpid(manager_pid, &status, WNOHANG) == manager_pid) {
            manager_pid = -1;
            die("paneward exited during start-up (status %d)", status);
        }
        if (remote("version", 250))
            return;
    }
    die("paneward did not answer within %d ms", startup_timeout_ms);
}

Window focus_now() {
    Window focus = None;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

// Whether another client holds the keyboard, asked with a grab time stamp an
// hour ahead: refused as AlreadyGrabbed when someone holds it, and as
// GrabInvalidTime (so never taken) when nobody does.
Window probe_window = None;
bool keyboard_grabbed_elsewhere() {
    static const Atom stamp = XInternAtom(dpy, "PW_BENCH_TIME", False);
    unsigned char byte = 0;
    XChangeProperty(dpy, probe_window, stamp, XA_STRING, 8, PropModeReplace, &byte, 1);
    auto ev = wait_event(
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == probe_window;
        },
        step_timeout_ms);
    if (!ev)
        die("no time stamp from the server");
    const int status = XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync,
                                     ev->xproperty.time + 3'600'000);
    if (status == GrabSuccess)
        XUngrabKeyboard(dpy, CurrentTime);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void tap(KeySym sym, KeySym modifier = NoSymbol) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(dpy, modifier);
    if (mod)
        XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
    XFlush(dpy);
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

void print_row(const char* name, const stats& s) {
    std::printf("  %-44s %9.3f %9.3f %9.3f\n", name, s.median, s.p10, s.p90);
}

void usage() {
    std::printf("usage: bench_keys [--runs N] [--windows N] [--paneward PATH | PATH]\n"
                "  --runs N         measured key presses (default 500)\n"
                "  --windows N      managed windows (default 10)\n"
                "  --paneward PATH  the paneward binary (default %s)\n",
                PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int runs = 500;
    int window_count = 10;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (a == "--windows" && i + 1 < argc) {
            window_count = std::atoi(argv[++i]);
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
    if (runs < 1 || window_count < 2)
        die("--runs wants a positive number and --windows at least 2");
    if (access(paneward.c_str(), X_OK) != 0)
        die("%s is not an executable (build it, or pass --paneward PATH)", paneward.c_str());

    std::string display_name = start_xvfb();
    setenv("DISPLAY", display_name.c_str(), 1);
    manager_pid = spawn({paneward, "-d", display_name, "-f", "/dev/null"}, false);
    dpy = XOpenDisplay(display_name.c_str());
    if (!dpy)
        die("cannot open display %s", display_name.c_str());
    root = DefaultRootWindow(dpy);
    int ev_base, err_base, major, minor;
    if (!XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor))
        die("the server has no XTEST extension");
    wait_until_ready();
    probe_window = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, probe_window, PropertyChangeMask);

    // Which command the key after the prefix runs.
    std::optional<reply> next_reply = remote("next");
    const bool have_next =
        next_reply && !(next_reply->text && next_reply->text->rfind(": unknown command", 0) == 0);

    std::vector<Window> windows;
    for (int i = 0; i < window_count; ++i) {
        Window w = XCreateSimpleWindow(dpy, root, 0, 0, 300, 200, 0, 0, 0xffffff);
        XStoreName(dpy, w, ("bench " + std::to_string(i)).c_str());
        XSelectInput(dpy, w, FocusChangeMask);
        XMapWindow(dpy, w);
        windows.push_back(w);
        // Each new window takes the focus; wait for it before the next.
        if (!wait_event([&](const XEvent& e) { return e.type == FocusIn && e.xfocus.window == w; },
                        step_timeout_ms))
            die("window %d was not managed and focused", i);
    }
    KeySym key = XK_n;
    const char* measured = "Control-t n (next)";
    if (!have_next) {
        // Two frames, each with a window: Tab (focus) moves between them.
        std::optional<reply> split = remote("vsplit");
        if (!split || !split->success)
            die("neither `next` nor `vsplit` works in this manager");
        key = XK_Tab;
        measured = "Control-t Tab (focus; no `next` yet)";
    }
    auto is_ours = [&](Window w) {
        return std::find(windows.begin(), windows.end(), w) != windows.end();
    };

    std::vector<double> key_times, x_times;
    for (int i = 0; i < warmup_runs + runs; ++i) {
        const Window before = focus_now();
        auto x0 = clock_type::now();
        focus_now();
        auto x1 = clock_type::now();

        tap(XK_t, XK_Control_L);
        auto deadline = clock_type::now() + std::chrono::milliseconds(step_timeout_ms);
        while (!keyboard_grabbed_elsewhere())
            if (clock_type::now() > deadline)
                die("run %d: the manager did not read a key after Control-t", i);
        while (XPending(dpy) > 0) {
            XEvent drop;
            XNextEvent(dpy, &drop);
        }
        auto t0 = clock_type::now();
        tap(key);
        auto ev = wait_event(
            [&](const XEvent& e) {
                return e.type == FocusIn && e.xfocus.mode == NotifyNormal &&
                       e.xfocus.window != before && is_ours(e.xfocus.window);
            },
            step_timeout_ms);
        auto t1 = clock_type::now();
        if (!ev)
            die("run %d: no other window got the focus within %d ms", i, step_timeout_ms);
        if (i >= warmup_runs) {
            key_times.push_back(ms_between(t0, t1));
            x_times.push_back(ms_between(x0, x1));
        }
    }
    XCloseDisplay(dpy);
    stop_children();

    stats key_s = summarize(key_times), x_s = summarize(x_times);
    std::printf("paneward key path benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  display : %s (Xvfb, 1280x800x24), %d windows\n", display_name.c_str(),
                window_count);
    std::printf("  keys    : %s\n", measured);
    std::printf("  runs    : %d after %d warm-up runs; times in ms\n\n", runs, warmup_runs);
    std::printf("  %-44s %9s %9s %9s\n", "series", "median", "p10", "p90");
    print_row("X round trip (XGetInputFocus)", x_s);
    print_row("key after the prefix -> FocusIn elsewhere", key_s);
    std::printf("\n  %-44s %8.2fx\n", "key-to-focus / X round trip", key_s.median / x_s.median);
    return 0;
}
