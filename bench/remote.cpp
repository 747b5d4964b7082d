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
// With --peer NAME (i3, herbstluftwm, bspwm; repeated, or a comma list), that
// window manager runs too, on a server of its own, and its command client
// with its cheapest query is one more series of (a), interleaved with the
// others; where its protocol keeps a connection open cheaply (i3's socket),
// (b) has one more series: that query over one connection.
//
// With --before OTHER, the manager OTHER (an earlier build) runs too, on a
// server of its own, and its client and its round trips are measured with
// the same series, interleaved with the others so that both see the same
// machine load, and the two are compared.
//
// Usage: bench_remote [--runs N] [--check] [--before OTHER] [--peer NAME]...
//                     [--paneward PATH | PATH]
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common.h"
#include "peers.h"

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
// Against an earlier build (--before): at most 10% slower.
constexpr double before_target = 1.10;

// One measured run: fork, exec, wait, with `env` added to the child's
// environment. Returns the wall time in milliseconds.
double timed_run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    auto t0 = clock_type::now();
    pid_t pid = spawn(args, {.quiet_stderr = true, .tie_to_parent = false, .env = env});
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

// A peer running on a server of its own for the whole benchmark.
struct running_peer {
    const peer_kind* kind = nullptr;
    std::string dir, display_name;
    std::vector<std::string> query; // the client by its full path, and its arguments
    std::vector<std::string> env;   // what a program started under the peer has
    std::string socket_path;        // i3's, for the persistent connection
    int socket_fd = -1;
    std::vector<double> query_times, socket_times;
};

// Starts the peer on a new server (both ended with the other children) and
// waits until it manages windows.
running_peer start_running_peer(const peer_kind& kind) {
    running_peer p;
    p.kind = &kind;
    pid_t& server = other_children.emplace_back(-1);
    p.display_name = start_xvfb_as(server);
    p.dir = fresh_peer_directory(kind);
    pid_t& pid = other_children.emplace_back(-1);
    pid = start_peer(kind, p.dir, p.display_name);
    p.env = peer_environment(p.dir, p.display_name);
    p.query = kind.query;
    p.query[0] = find_in_path(p.query[0]);
    Display* d = XOpenDisplay(p.display_name.c_str());
    if (!d)
        die("cannot open display %s", p.display_name.c_str());
    wait_for_peer(d, kind, p.dir, pid);
    if (kind.persistent) {
        // i3 names its socket on the root, as its own client finds it
        // without I3SOCK.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "I3_SOCKET_PATH", False), 0,
                               1024, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 8 && after == 0 && count > 0 &&
            count < sizeof(sockaddr_un{}.sun_path))
            p.socket_path.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        if (p.socket_path.empty())
            die("%s names no socket in I3_SOCKET_PATH", kind.name);
    }
    XCloseDisplay(d);
    return p;
}

// i3's message header: the magic, then the payload's length and the
// message's type, in the machine's byte order.
constexpr char i3_magic[] = "i3-ipc";
constexpr std::size_t i3_header_size = 6 + 4 + 4;
constexpr std::uint32_t i3_get_version = 7;

void connect_i3(running_peer& p) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, p.socket_path.data(), p.socket_path.size());
    p.socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (p.socket_fd < 0 ||
        connect(p.socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        die("cannot connect to %s's socket %s: %s", p.kind->name, p.socket_path.c_str(),
            std::strerror(errno));
}

// Reads exactly `size` bytes from the socket before the deadline.
void read_exactly(const running_peer& p, char* buffer, std::size_t size,
                  clock_type::time_point deadline) {
    std::size_t have = 0;
    while (have < size) {
        pollfd fd{p.socket_fd, POLLIN, 0};
        if (poll(&fd, 1, ms_left(deadline)) <= 0)
            die("no reply from %s within %d ms", p.kind->name, reply_timeout_ms);
        ssize_t got = read(p.socket_fd, buffer + have, size - have);
        if (got <= 0)
            die("%s closed its socket", p.kind->name);
        have += static_cast<std::size_t>(got);
    }
}

// One get_version message and its whole reply; returns the reply's payload.
std::string i3_version(const running_peer& p) {
    char header[i3_header_size];
    std::memcpy(header, i3_magic, 6);
    const std::uint32_t length = 0, type = i3_get_version;
    std::memcpy(header + 6, &length, 4);
    std::memcpy(header + 10, &type, 4);
    if (write(p.socket_fd, header, sizeof header) != static_cast<ssize_t>(sizeof header))
        die("cannot write to %s's socket: %s", p.kind->name, std::strerror(errno));
    const auto deadline = deadline_in(reply_timeout_ms);
    read_exactly(p, header, sizeof header, deadline);
    std::uint32_t reply_length = 0, reply_type = 0;
    std::memcpy(&reply_length, header + 6, 4);
    std::memcpy(&reply_type, header + 10, 4);
    if (std::memcmp(header, i3_magic, 6) != 0 || reply_type != i3_get_version ||
        reply_length > (1u << 20))
        die("%s sent an unexpected reply to get_version", p.kind->name);
    std::string payload(reply_length, '\0');
    read_exactly(p, payload.data(), payload.size(), deadline);
    return payload;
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

// Each peer's series beside the same floors, and the ratios (for comparison:
// the targets are paneward's).
void print_peers(const std::vector<running_peer>& peers, const std::vector<std::string>& skipped,
                 const stats& true_s, const stats& x_s) {
    auto command_line = [](const running_peer& p) {
        std::string line = p.kind->query[0].substr(p.kind->query[0].rfind('/') + 1);
        for (std::size_t i = 1; i < p.kind->query.size(); ++i)
            line += " " + p.kind->query[i];
        return line;
    };
    std::printf("\n  peers (each on a server of its own; configurations in bench/README.md)\n");
    for (const std::string& line : skipped)
        std::printf("  %s\n", line.c_str());
    if (peers.empty())
        return;
    std::printf("  %-40s %9s %9s %9s\n", "series", "median", "p10", "p90");
    std::printf("  (a) process start-up\n");
    for (const running_peer& p : peers)
        print_row((command_line(p) + " (fork, exec, wait)").c_str(), summarize(p.query_times));
    std::printf("  (b) one persistent connection\n");
    for (const running_peer& p : peers) {
        if (p.kind->persistent)
            print_row((std::string(p.kind->name) + " get_version round trip").c_str(),
                      summarize(p.socket_times));
        else
            std::printf("  %s: none, %s\n", p.kind->name, p.kind->no_persistent_reason);
    }
    std::printf("\n");
    for (const running_peer& p : peers)
        std::printf("  %-40s %8.2fx\n", ("(a) " + command_line(p) + " / /bin/true").c_str(),
                    summarize(p.query_times).median / true_s.median);
    for (const running_peer& p : peers)
        if (p.kind->persistent)
            std::printf("  %-40s %8.2fx\n",
                        ("(b) " + std::string(p.kind->name) + " round trip / X round trip").c_str(),
                        summarize(p.socket_times).median / x_s.median);
}

// The build measured against the current one (--before): its manager on a
// server of its own for the whole benchmark, and its series.
struct earlier_build {
    std::string paneward, display_name, version;
    std::vector<double> client_times, x_times, command_times;
    xcb_remote_client x;
};

// Starts the earlier build's manager on a new server (both ended with the
// other children) and waits until it answers.
void start_earlier_build(earlier_build& b) {
    pid_t& server = other_children.emplace_back(-1);
    b.display_name = start_xvfb_as(server);
    pid_t& pid = other_children.emplace_back(-1);
    pid = spawn({b.paneward, "-d", b.display_name, "-f", "/dev/null"});
    Display* d = XOpenDisplay(b.display_name.c_str());
    if (!d)
        die("cannot open display %s", b.display_name.c_str());
    remote_client c = make_remote_client(d);
    b.version = wait_until_ready(c, readiness_try_ms);
    XCloseDisplay(d);
}

void usage() {
    std::printf("usage: bench_remote [--runs N] [--check] [--before OTHER] [--peer NAME]...\n"
                "                    [--paneward PATH | PATH]\n"
                "  --runs N         measured runs per series (default 300)\n"
                "  --check          exit with status 1 when a target is missed\n"
                "  --before OTHER   also measure the build OTHER, interleaved, and compare\n"
                "  --peer NAME      also measure that window manager's client, interleaved\n"
                "                   (i3, herbstluftwm, bspwm; repeat it or give a comma list)\n"
                "  --paneward PATH  the paneward binary (default %s)\n",
                PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int runs = 300;
    bool check = false;
    std::optional<earlier_build> before;
    std::vector<char*> without_peers, args;
    const std::vector<const peer_kind*> named_peers = take_peer_options(argc, argv, without_peers);
    for (std::size_t i = 0; i < without_peers.size(); ++i) {
        if (std::string(without_peers[i]) == "--before" && i + 1 < without_peers.size())
            before.emplace().paneward = without_peers[++i];
        else
            args.push_back(without_peers[i]);
    }
    if (auto status = parse_options(static_cast<int>(args.size()), args.data(), {{"--runs", &runs}},
                                    &check, paneward, usage))
        return *status;
    if (runs < 1) {
        die("--runs wants a positive number");
    }
    require_executable(paneward);
    if (before)
        require_executable(before->paneward);
    std::vector<std::string> skipped;
    std::vector<const peer_kind*> peer_list;
    for (const peer_kind* k : named_peers) {
        if (k->query.empty())
            skipped.push_back(std::string(k->name) + ": skipped, " + k->no_persistent_reason);
        else if (find_in_path(k->binary).empty() || find_in_path(k->query[0]).empty())
            skipped.push_back(std::string(k->name) + ": skipped, not installed (no " + k->binary +
                              " or " + k->query[0] + " in PATH)");
        else
            peer_list.push_back(k);
    }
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
    if (before)
        start_earlier_build(*before);
    std::vector<running_peer> peers;
    for (const peer_kind* k : peer_list)
        peers.push_back(start_running_peer(*k));

    const std::vector<std::string> true_args{"/bin/true"};
    const std::vector<std::string> client_args{paneward, "-d", display_name, "-c", "version"};
    std::vector<std::string> before_client_args;
    if (before)
        before_client_args = {before->paneward, "-d", before->display_name, "-c", "version"};

    // The client process must print the same reply the manager gave.
    std::string printed = capture_output(client_args);
    if (printed != version + "\n") {
        die("'paneward -c version' printed '%s', expected '%s'", printed.c_str(), version.c_str());
    }
    if (before && (printed = capture_output(before_client_args)) != before->version + "\n")
        die("'%s -c version' printed '%s', expected '%s'", before->paneward.c_str(),
            printed.c_str(), before->version.c_str());

    // (a) whole client processes against the cost of any process.
    std::vector<double> true_times, client_times;
    // The first warm-up run of each peer's query also checks that it succeeds.
    for (int i = 0; i < warmup_runs; ++i) {
        timed_run(true_args);
        timed_run(client_args);
        if (before)
            timed_run(before_client_args);
        for (running_peer& p : peers)
            timed_run(p.query, p.env);
    }
    for (int i = 0; i < runs; ++i) {
        true_times.push_back(timed_run(true_args));
        client_times.push_back(timed_run(client_args));
        if (before)
            before->client_times.push_back(timed_run(before_client_args));
        for (running_peer& p : peers)
            p.query_times.push_back(timed_run(p.query, p.env));
    }

    XCloseDisplay(c.display);

    // (b) one connection, one request window, atoms interned once.
    xcb_remote_client x = make_xcb_client(display_name);
    if (before)
        before->x = make_xcb_client(before->display_name);
    for (running_peer& p : peers)
        if (p.kind->persistent)
            connect_i3(p);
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
        if (before) {
            auto b0 = clock_type::now();
            xcb_round_trip(before->x);
            auto b1 = clock_type::now();
            const std::string before_text = xcb_command(before->x, "version");
            auto b2 = clock_type::now();
            if (before_text != before->version)
                die("unexpected reply to 'version' from %s: %s", before->paneward.c_str(),
                    before_text.c_str());
            if (i >= warmup_runs) {
                before->x_times.push_back(ms_between(b0, b1));
                before->command_times.push_back(ms_between(b1, b2));
            }
        }
        for (running_peer& p : peers) {
            if (p.socket_fd < 0)
                continue;
            auto t3 = clock_type::now();
            const std::string reply = i3_version(p);
            auto t4 = clock_type::now();
            if (reply.find("\"human_readable\"") == std::string::npos)
                die("%s's reply to get_version has no version: %s", p.kind->name, reply.c_str());
            if (i >= warmup_runs)
                p.socket_times.push_back(ms_between(t3, t4));
        }
    }
    for (running_peer& p : peers)
        if (p.socket_fd >= 0)
            close(p.socket_fd);
    xcb_destroy_window(x.connection, x.window);
    xcb_disconnect(x.connection);
    if (before)
        xcb_disconnect(before->x.connection);
    stop_children();

    stats true_s = summarize(true_times), client_s = summarize(client_times);
    stats x_s = summarize(x_times), command_s = summarize(command_times);

    std::printf("paneward remote channel benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  version : %s\n", version.c_str());
    if (before)
        std::printf("  before  : %s (%s, on a server of its own)\n", before->paneward.c_str(),
                    before->version.c_str());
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
    if (before)
        print_row("before: paneward -c version", summarize(before->client_times));
    std::printf("  (b) one persistent connection\n");
    print_row("X round trip (xcb_get_input_focus)", x_s);
    print_row("version command round trip", command_s);
    if (before) {
        print_row("before: X round trip", summarize(before->x_times));
        print_row("before: version command round trip", summarize(before->command_times));
    }
    std::printf("\n");
    bool ok = print_ratio("(a) paneward -c version / /bin/true", client_s, true_s, process_target);
    ok = print_ratio("(b) version round trip / X round trip", command_s, x_s, round_trip_target) &&
         ok;
    if (before) {
        const stats before_client = summarize(before->client_times);
        const stats before_command = summarize(before->command_times);
        std::printf("  %-40s %8.2fx\n", "(a) before: -c version / /bin/true",
                    before_client.median / true_s.median);
        std::printf("  %-40s %8.2fx\n", "(b) before: round trip / its X one",
                    before_command.median / summarize(before->x_times).median);
        ok = print_ratio("(a) -c version / before's", client_s, before_client, before_target) && ok;
        ok = print_ratio("(b) version round trip / before's", command_s, before_command,
                         before_target) &&
             ok;
    }
    if (!named_peers.empty())
        print_peers(peers, skipped, true_s, x_s);
    return check && !ok ? 1 : 0;
}
