// Benchmark of the remote command channel: client start-up cost and command round trip.
//
// Starts its own Xvfb (display number chosen by the server through -displayfd)
// and a paneward manager on it, waits until the manager answers, then measures:
//   (a) a whole `paneward -d :N -c version` process against spawning /bin/true;
//   (b) one persistent client that speaks the property protocol directly on
//       XCB, as `paneward -c` does, against the bare X round trip
//       (xcb_get_input_focus) on the same connection: the figure is the
//       protocol's, with no Xlib bookkeeping on either side of the ratio.
//
// Usage: bench_remote [--runs N] [--check] [--paneward PATH | PATH]
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common.h"

const char* const bench::program = "bench_remote";

namespace {

using namespace bench;

constexpr int reply_timeout_ms = 5'000;
constexpr int readiness_try_ms = 250;
constexpr int warmup_runs = 20;
// The goals: a client costs at most half a process more than any process,
// and a command at most five X round trips (the protocol itself needs about
// four: two reads by the manager, one by the client, two event deliveries).
constexpr double process_target = 1.5;
constexpr double round_trip_target = 5.0;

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

// The persistent client of (b), on XCB like the real client: atoms interned
// once, one request window, the command and its queue entry written without
// waiting, the reply read (and deleted) in one request.
struct xcb_remote_client {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t command = 0, request = 0, result = 0;
};

xcb_remote_client make_xcb_client(const std::string& display_name) {
    xcb_remote_client c;
    int screen_number = 0;
    c.connection = xcb_connect(display_name.c_str(), &screen_number);
    if (xcb_connection_has_error(c.connection))
        die("cannot open display %s over XCB", display_name.c_str());
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    c.root = screens.data->root;
    const char* names[] = {"PW_COMMAND", "PW_COMMAND_REQUEST", "PW_COMMAND_RESULT"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(c.connection, 0, static_cast<uint16_t>(std::strlen(names[i])),
                                     names[i]);
    xcb_atom_t* atoms[] = {&c.command, &c.request, &c.result};
    for (int i = 0; i < 3; ++i) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c.connection, cookies[i], nullptr);
        if (!r)
            die("cannot intern %s", names[i]);
        *atoms[i] = r->atom;
        std::free(r);
    }
    c.window = xcb_generate_id(c.connection);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c.connection, XCB_COPY_FROM_PARENT, c.window, c.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    std::free(xcb_get_input_focus_reply(c.connection, xcb_get_input_focus(c.connection), nullptr));
    return c;
}

void xcb_round_trip(xcb_remote_client& c) {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(c.connection, xcb_get_input_focus(c.connection), nullptr);
    if (!r)
        die("the X server went away");
    std::free(r);
}

// Sends `line` and returns the reply's text once it has come; dies without one.
std::string xcb_command(xcb_remote_client& c, const char* line) {
    std::string text(1, '\0');
    text += line;
    text.push_back('\0');
    xcb_change_property(c.connection, XCB_PROP_MODE_REPLACE, c.window, c.command, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(text.size()), text.data());
    const uint32_t id = c.window;
    xcb_change_property(c.connection, XCB_PROP_MODE_APPEND, c.root, c.request, XCB_ATOM_WINDOW, 8,
                        4, &id);
    xcb_flush(c.connection);
    const auto deadline = deadline_in(reply_timeout_ms);
    for (;;) {
        xcb_generic_event_t* e = xcb_poll_for_event(c.connection);
        if (!e) {
            if (xcb_connection_has_error(c.connection))
                die("the X server went away");
            pollfd p{xcb_get_file_descriptor(c.connection), POLLIN, 0};
            if (poll(&p, 1, ms_left(deadline)) <= 0)
                die("no reply to '%s' within %d ms", line, reply_timeout_ms);
            continue;
        }
        const bool ours =
            (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(e)->window == c.window &&
            reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == c.result &&
            reinterpret_cast<xcb_property_notify_event_t*>(e)->state == XCB_PROPERTY_NEW_VALUE;
        std::free(e);
        if (ours)
            break;
    }
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c.connection,
        xcb_get_property(c.connection, 1, c.window, c.result, XCB_ATOM_STRING, 0, 1u << 20),
        nullptr);
    if (!r || r->format != 8 || r->type != XCB_ATOM_STRING || xcb_get_property_value_length(r) < 1)
        die("unreadable reply to '%s'", line);
    const char* value = static_cast<const char*>(xcb_get_property_value(r));
    std::string out(value, static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    if (out[0] != '1')
        die("'%s' failed: %s", line, out.c_str() + 1);
    return out.substr(1);
}

void print_row(const char* name, const stats& s) {
    bench::print_row(name, s, 40);
}

bool print_ratio(const char* name, const stats& measured, const stats& base, double target) {
    double ratio = measured.median / base.median;
    bool ok = ratio <= target;
    std::printf("  %-40s %8.2fx  (target <= %.1fx: %s)\n", name, ratio, target,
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
    if (auto status = parse_options(argc, argv, {{"--runs", &runs}}, &check, paneward, usage))
        return *status;
    if (runs < 1) {
        die("--runs wants a positive number");
    }
    require_executable(paneward);
    std::string display_name = start_xvfb();
    // The children (and anything they start) use the private server only.
    setenv("DISPLAY", display_name.c_str(), 1);
    start_manager(paneward, display_name);

    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        die("cannot open display %s", display_name.c_str());
    }
    remote_client c = make_remote_client(display);
    std::string version = wait_until_ready(c, readiness_try_ms);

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

    XCloseDisplay(c.display);

    // (b) one connection, one request window, atoms interned once.
    xcb_remote_client x = make_xcb_client(display_name);
    std::vector<double> x_times, command_times;
    for (int i = 0; i < warmup_runs + runs; ++i) {
        auto t0 = clock_type::now();
        xcb_round_trip(x);
        auto t1 = clock_type::now();
        const std::string text = xcb_command(x, "version");
        auto t2 = clock_type::now();
        if (text != version)
            die("unexpected reply to 'version': %s", text.c_str());
        if (i >= warmup_runs) {
            x_times.push_back(ms_between(t0, t1));
            command_times.push_back(ms_between(t1, t2));
        }
    }
    xcb_destroy_window(x.connection, x.window);
    xcb_disconnect(x.connection);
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
    print_row("X round trip (xcb_get_input_focus)", x_s);
    print_row("version command round trip", command_s);
    std::printf("\n");
    bool ok = print_ratio("(a) paneward -c version / /bin/true", client_s, true_s, process_target);
    ok = print_ratio("(b) version round trip / X round trip", command_s, x_s, round_trip_target) &&
         ok;
    return check && !ok ? 1 : 0;
}
