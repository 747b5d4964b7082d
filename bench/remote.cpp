// Benchmark of the remote command channel: client start-up cost and command round trip.
//
// Starts its own Xvfb (display number chosen by the server through -displayfd)
// and a paneward manager on it, waits until the manager answers, then measures:
//   (a) a whole `paneward -d :N -c version` process against spawning /bin/true;
//   (b) one persistent client that speaks the property protocol directly
//       against the bare X round trip (XGetInputFocus) on the same connection.
//
// Usage: bench_remote [--runs N] [--check] [--paneward PATH | PATH]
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
constexpr int warmup_runs = 20;
constexpr double process_target = 2.0;
constexpr double round_trip_target = 7.0;

pid_t xvfb_pid = -1;
pid_t manager_pid = -1;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return std::max<int>(0, static_cast<int>(left.count()));
}

// Waits at most timeout_ms for the child to end; true when it was reaped.
bool wait_child(pid_t pid, int timeout_ms) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, timeout_ms);
        close(fd);
        if (n <= 0) {
            return false;
        }
    }
    int status = 0;
    // With a pidfd that reported the exit this does not block; without one
    // (old kernels) the caller has already sent a signal.
    return waitpid(pid, &status, 0) == pid;
}

void stop_child(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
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
    std::fputs("bench_remote: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    stop_children();
    std::exit(2);
}

// fork + exec. stdout (and stderr when quiet) go to /dev/null. Long-lived
// children get SIGTERM when the benchmark dies, so none is left behind.
pid_t spawn(const std::vector<std::string>& args, bool quiet_stderr, bool tie_to_parent,
            int keep_fd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        die("fork: %s", std::strerror(errno));
    }
    if (pid == 0) {
        if (tie_to_parent) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        }
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            if (quiet_stderr) {
                dup2(null_fd, 2);
            }
            if (null_fd > 2 && null_fd != keep_fd) {
                close(null_fd);
            }
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// One measured run: fork, exec, wait. Returns the wall time in milliseconds.
double timed_run(const std::vector<std::string>& args) {
    auto t0 = clock_type::now();
    pid_t pid = spawn(args, true, false);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        die("waitpid: %s", std::strerror(errno));
    }
    auto t1 = clock_type::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die("'%s' failed (status %d)", args[0].c_str(), status);
    }
    return ms_between(t0, t1);
}

// Runs a program and returns its standard output (bounded by a time-out).
std::string capture_output(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        die("pipe: %s", std::strerror(errno));
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        die("fork: %s", std::strerror(errno));
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    auto deadline = clock_type::now() + std::chrono::milliseconds(reply_timeout_ms);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int n = poll(&p, 1, ms_left(deadline));
        if (n <= 0) {
            close(fds[0]);
            kill(pid, SIGKILL);
            wait_child(pid, 5'000);
            die("'%s' gave no answer within %d ms", args[0].c_str(), reply_timeout_ms);
        }
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die("'%s' failed (status %d)", args[0].c_str(), status);
    }
    return out;
}

// Starts Xvfb and returns its display name (":N").
std::string start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
        die("pipe: %s", std::strerror(errno));
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    xvfb_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                      "-nolisten", "tcp"},
                     true, true, fds[1]);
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
        if (got <= 0 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        die("Xvfb did not start (is the xvfb package installed?)");
    }
    return ":" + number;
}

// A client of the remote channel that keeps its connection and atoms.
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
    attrs.background_pixel = 0;
    attrs.border_pixel = 0;
    return XCreateWindow(c.display, c.root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                         CopyFromParent,
                         CWOverrideRedirect | CWEventMask | CWBackPixel | CWBorderPixel, &attrs);
}

void send_command(remote_client& c, const std::string& line, bool interactive) {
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
    if (data != nullptr && type == XA_STRING && format == 8 && count > 0) {
        r.success = data[0] == '1';
        r.text.emplace(reinterpret_cast<char*>(data) + 1, count - 1);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return r;
}

// Waits (blocking on the connection, never spinning) for the NewValue of
// PW_COMMAND_RESULT on the request window; nothing when the time runs out.
std::optional<reply> wait_reply(remote_client& c, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    int fd = ConnectionNumber(c.display);
    for (;;) {
        while (XPending(c.display) > 0) {
            XEvent ev;
            XNextEvent(c.display, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.window == c.window &&
                ev.xproperty.atom == c.result && ev.xproperty.state == PropertyNewValue) {
                return read_reply(c);
            }
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0) {
            return std::nullopt;
        }
    }
}

// Sends "version" until the manager answers; returns its reply text.
std::string wait_until_ready(remote_client& c) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(startup_timeout_ms);
    while (clock_type::now() < deadline) {
        int status = 0;
        if (waitpid(manager_pid, &status, WNOHANG) == manager_pid) {
            manager_pid = -1;
            die("paneward exited during start-up (status %d)", status);
        }
        c.window = create_request_window(c);
        send_command(c, "version", false);
        std::optional<reply> r = wait_reply(c, std::min(readiness_try_ms, ms_left(deadline)));
        XDestroyWindow(c.display, c.window);
        c.window = None;
        if (r) {
            if (!r->success || !r->text) {
                die("'version' did not succeed: %s", r->text ? r->text->c_str() : "(no text)");
            }
            return *r->text;
        }
    }
    die("paneward did not answer within %d ms", startup_timeout_ms);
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
    if (v.size() % 2 == 1) {
        s.median = v[v.size() / 2];
    } else {
        s.median = (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    s.p10 = at(0.10);
    s.p90 = at(0.90);
    return s;
}

void print_row(const char* name, const stats& s) {
    std::printf("  %-40s %9.3f %9.3f %9.3f\n", name, s.median, s.p10, s.p90);
}

bool print_ratio(const char* name, const stats& measured, const stats& base, double target) {
    double ratio = measured.median / base.median;
    bool ok = ratio <= target;
    std::printf("  %-40s %8.2fx  (target <= %.0fx: %s)\n", name, ratio, target,
                ok ? "met" : "MISSED");
    return ok;
}

void usage() {
    std::printf("usage: bench_remote [--runs N] [--check] [--paneward PATH | PATH]\n"
                "  --runs N         measured runs per series (default 300)\n"
                "  --check          exit with status 1 when a target is missed\n"
                "  --paneward PATH  the paneward binary (default %s)\n",
                PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int runs = 300;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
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
    if (runs < 1) {
        die("--runs wants a positive number");
    }
    if (access(paneward.c_str(), X_OK) != 0) {
        die("%s is not an executable (build it, or pass --paneward PATH)", paneward.c_str());
    }
    std::string display_name = start_xvfb();
    // The children (and anything they start) use the private server only.
    setenv("DISPLAY", display_name.c_str(), 1);
    // -f /dev/null: no start-up file, whatever HOME holds.
    manager_pid = spawn({paneward, "-d", display_name, "-f", "/dev/null"}, false, true);

    remote_client c;
    c.display = XOpenDisplay(display_name.c_str());
    if (c.display == nullptr) {
        die("cannot open display %s", display_name.c_str());
    }
    c.root = DefaultRootWindow(c.display);
    c.command = XInternAtom(c.display, "PW_COMMAND", False);
    c.request = XInternAtom(c.display, "PW_COMMAND_REQUEST", False);
    c.result = XInternAtom(c.display, "PW_COMMAND_RESULT", False);
    std::string version = wait_until_ready(c);

    const std::vector<std::string> true_args{"/bin/true"};
    const std::vector<std::string> client_args{paneward, "-d", display_name, "-c", "version"};

    // The client process must print the same reply the manager gave.
    std::string printed = capture_output(client_args);
    if (printed != version + "\n") {
        die("'paneward -c version' printed '%s', expected '%s'", printed.c_str(), version.c_str());
    }

    // (a) whole client processes against the cost of any process.
    std::vector<double> true_times, client_times;
    for (int i = 0; i < warmup_runs; ++i) {
        timed_run(true_args);
        timed_run(client_args);
    }
    for (int i = 0; i < runs; ++i) {
        true_times.push_back(timed_run(true_args));
        client_times.push_back(timed_run(client_args));
    }

    // (b) one connection, one request window, atoms interned once.
    c.window = create_request_window(c);
    XSync(c.display, False);
    std::vector<double> x_times, command_times;
    for (int i = 0; i < warmup_runs + runs; ++i) {
        Window focus;
        int revert;
        auto t0 = clock_type::now();
        XGetInputFocus(c.display, &focus, &revert);
        auto t1 = clock_type::now();
        send_command(c, "version", false);
        std::optional<reply> r = wait_reply(c, reply_timeout_ms);
        auto t2 = clock_type::now();
        if (!r) {
            die("no reply to 'version' within %d ms", reply_timeout_ms);
        }
        if (!r->success || r->text != version) {
            die("unexpected reply to 'version': %s", r->text ? r->text->c_str() : "(no text)");
        }
        if (i >= warmup_runs) {
            x_times.push_back(ms_between(t0, t1));
            command_times.push_back(ms_between(t1, t2));
        }
    }
    XDestroyWindow(c.display, c.window);
    XCloseDisplay(c.display);
    stop_children();

    stats true_s = summarize(true_times), client_s = summarize(client_times);
    stats x_s = summarize(x_times), command_s = summarize(command_times);

    std::printf("paneward remote channel benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  version : %s\n", version.c_str());
    std::printf("  display : %s (Xvfb, 1280x800x24)\n", display_name.c_str());
    // Both ratios move with what else the machine runs: say how busy it was.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = "";
        if (std::fgets(load, sizeof load, f))
            std::printf("  load    : %s", load);
        std::fclose(f);
    }
    std::printf("  runs    : %d per series after %d warm-up runs; times in ms\n\n", runs,
                warmup_runs);
    std::printf("  %-40s %9s %9s %9s\n", "series", "median", "p10", "p90");
    std::printf("  (a) process start-up\n");
    print_row("/bin/true (fork, exec, wait)", true_s);
    print_row("paneward -c version (fork, exec, wait)", client_s);
    std::printf("  (b) one persistent connection\n");
    print_row("X round trip (XGetInputFocus)", x_s);
    print_row("version command round trip", command_s);
    std::printf("\n");
    bool ok = print_ratio("(a) paneward -c version / /bin/true", client_s, true_s, process_target);
    ok = print_ratio("(b) version round trip / X round trip", command_s, x_s, round_trip_target) &&
         ok;
    return check && !ok ? 1 : 0;
}
