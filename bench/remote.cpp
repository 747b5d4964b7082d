// Benchmark of the remote command channel: client start-up cost and command round trip.
//
// Starts its own Xvfb (display number chosen by the server through -displayfd)
// and a paneward manager on it, waits until the manager answers, then measures:
//   (a) a whole `paneward -d :N -c version` process against spawning /bin/true;
//   (b) one persistent client that speaks the property protocol directly
//       against the bare X round trip (XGetInputFocus) on the same connection.
//
// Usage: bench_remote [--runs N] [--check] [--paneward PATH | PATH]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
