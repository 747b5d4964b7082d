// Benchmark of managing many windows: the cost of each new window as the
// number of managed windows grows.
//
// One client creates and maps 1000 windows one after another and, for each,
// waits until it is mapped and has the input focus. With a manager the
// manager maps and focuses it; the floor is the same run on a server without
// a manager, where the client maps and focuses each window itself. Reported:
// the median time per window around the 10th, 100th and 1000th window, the
// total, the X server's CPU time over the mapping (/proc/<pid>/stat), and the
// manager's CPU time and peak resident set (VmHWM) at the end of the run.
//
// A second floor maps the windows, again without a manager, at the size
// the manager gives them (the whole 1280x800 screen less a 1-pixel border):
// most of the server's work for a managed window is painting its background
// over the screen, which the small windows of the first floor never do. It
// is shown for comparison only; the targets are set against the first.
//
// With --before OTHER, each run also maps the windows under the manager
// OTHER (an earlier build), interleaved with the others so that both see
// the same machine load, and the two are compared.
//
// With --peer NAME (i3, herbstluftwm, bspwm, openbox; repeated, or a comma
// list), each run also maps the windows under that window manager, started
// with a configuration of the benchmark's own, with the same waits: each
// peer is reported with the same figures, against the same floor.
//
// With --stopped-subscribers N, N `paneward --events` clients subscribe
// before each run of PATH's manager (not OTHER's) and are stopped (SIGSTOP)
// at once: the manager goes on writing to them unread, and the run shows
// what that costs.
//
// Usage: bench_map [--windows N] [--runs N] [--stopped-subscribers N] [--check]
//                  [--before OTHER] [--peer NAME]... [--paneward PATH | PATH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "peers.h"

const char* const bench::program = "bench_map";

namespace {

using namespace bench;

constexpr int window_timeout_ms = 5'000;
constexpr int sample_width = 10; // windows per reported median

// Targets for 1000 windows.
constexpr double total_target_s = 1.0;
constexpr double growth_target = 1.5;
constexpr double cpu_target_s = 0.5;
constexpr double rss_target_mib = 3.5;
// Against the floor of the same run: the time per window at the last one,
// and the X server's CPU time for all the maps.
constexpr double last_window_target = 2.0;
constexpr double server_cpu_target = 1.5;
// Against an earlier build (--before): at most 10% slower.
constexpr double before_target = 1.10;

// The last step of the manager's start-up gives the focus to its key window;
// until then the focus stays with the pointer root.
void wait_for_manager(Display* d) {
    auto deadline = deadline_in(startup_timeout_ms);
    for (;;) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus != PointerRoot && focus != None)
            return;
        check_manager_alive("during start-up");
        if (ms_left(deadline) == 0)
            die("paneward did not start within %d ms", startup_timeout_ms);
        // No event tells another client about the focus of a window it does
        // not own; look again soon.
        usleep(5'000);
    }
}

// Waits for the event of `type` on `w`; false on time-out.
bool wait_window_event(Display* d, Window w, int type, clock_type::time_point deadline) {
    return wait_event(
               d,
               [&](const XEvent& e) {
                   return e.type == type && e.xany.window == w &&
                          (type != FocusIn || e.xfocus.mode == NotifyNormal ||
                           e.xfocus.mode == NotifyWhileGrabbed);
               },
               deadline)
        .has_value();
}

// The stopped subscribers of the current run; killed at the end of the run,
// and at exit whatever happens (a stopped process would outlive us).
std::vector<pid_t> subscriber_pids;

void kill_subscribers() {
    for (pid_t pid : subscriber_pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    subscriber_pids.clear();
}

// The number of windows the manager lists as its event subscribers.
unsigned long listed_subscribers(Display* d) {
    Atom list = XInternAtom(d, "PW_EVENTS_SUBSCRIBERS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 1024, False, XA_WINDOW, &type, &format,
                       &items, &after, &data);
    if (data)
        XFree(data);
    return type == XA_WINDOW && format == 32 ? items : 0;
}

void start_stopped_subscribers(const std::string& paneward, const std::string& display_name,
                               Display* d, int count) {
    for (int i = 0; i < count; ++i)
        subscriber_pids.push_back(
            spawn({paneward, "-d", display_name, "--events"}, {.quiet_stderr = true}));
    auto deadline = deadline_in(startup_timeout_ms);
    while (listed_subscribers(d) < static_cast<unsigned long>(count)) {
        if (ms_left(deadline) == 0)
            die("%d subscribers did not register within %d ms", count, startup_timeout_ms);
        // Their registration announces nothing to this connection; look again soon.
        usleep(5'000);
    }
    for (pid_t pid : subscriber_pids)
        kill(pid, SIGSTOP);
}

struct run_result {
    std::vector<double> per_window_ms;
    double total_s = 0;
    double server_cpu_s = 0; // the X server's, from the first window to the last
    double cpu_s = 0;
    double rss_mib = 0;
};

// utime + stime of a process, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields go on after its ')'.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long values[13] = {};
    for (int i = 0; i < 13 && rest >> field; ++i)
        values[i] = std::atol(field.c_str());
    // Fields 3.. follow the name; utime and stime are fields 14 and 15.
    return static_cast<double>(values[11] + values[12]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The time a process has run on a CPU, in seconds, to the nanosecond where
// the kernel keeps /proc/<pid>/schedstat (clock ticks of 10 ms are too coarse
// for the server's share of a run); from the clock ticks otherwise.
double precise_cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (f >> ns && ns > 0)
        return static_cast<double>(ns) / 1e9;
    return cpu_seconds(pid);
}

double peak_rss_mib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return static_cast<double>(std::atol(line.c_str() + 6)) / 1024.0;
    return -1;
}

// The size the manager gives each window: one frame over the whole screen,
// inside the default 1-pixel border.
constexpr int framed_width = 1278;
constexpr int framed_height = 798;

// For a message about a failure under a peer: which one, and its log.
std::string peer_words(const peer_kind* peer, const std::string& dir) {
    if (!peer)
        return "";
    return std::string(" under ") + peer->name + "; its last words:" + log_tail(dir);
}

// With `peer`, the manager is that peer instead of paneward.
run_result run(const std::string& paneward, int windows, bool managed, int stopped_subscribers,
               bool framed_size = false, const peer_kind* peer = nullptr) {
    std::string display_name = start_xvfb();
    std::string peer_dir;
    if (peer) {
        peer_dir = fresh_peer_directory(*peer);
        manager_name = peer->name;
        manager_pid = start_peer(*peer, peer_dir, display_name);
    } else if (managed) {
        start_manager(paneward, display_name);
    }
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d)
        die("cannot open display %s", display_name.c_str());
    if (peer)
        wait_for_peer(d, *peer, peer_dir, manager_pid);
    else if (managed)
        wait_for_manager(d);
    if (managed && stopped_subscribers > 0)
        start_stopped_subscribers(paneward, display_name, d, stopped_subscribers);
    Window root = DefaultRootWindow(d);

    run_result r;
    r.per_window_ms.reserve(static_cast<std::size_t>(windows));
    XSync(d, False);
    const double server_cpu_before = precise_cpu_seconds(xvfb_pid);
    auto start = clock_type::now();
    for (int i = 0; i < windows; ++i) {
        auto t0 = clock_type::now();
        XSetWindowAttributes attrs{};
        attrs.event_mask = StructureNotifyMask | FocusChangeMask;
        attrs.background_pixel = 0;
        Window w =
            framed_size
                ? XCreateWindow(d, root, 0, 0, framed_width, framed_height, 1, CopyFromParent,
                                InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attrs)
                : XCreateWindow(d, root, 10, 10, 200, 100, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWEventMask | CWBackPixel, &attrs);
        std::string name = "window " + std::to_string(i);
        XStoreName(d, w, name.c_str());
        XMapWindow(d, w);
        XFlush(d);
        auto deadline = t0 + std::chrono::milliseconds(window_timeout_ms);
        if (!wait_window_event(d, w, MapNotify, deadline))
            die("window %d was not mapped within %d ms%s", i + 1, window_timeout_ms,
                peer_words(peer, peer_dir).c_str());
        if (!managed)
            XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        if (!wait_window_event(d, w, FocusIn, deadline))
            die("window %d did not get the focus within %d ms%s", i + 1, window_timeout_ms,
                peer_words(peer, peer_dir).c_str());
        r.per_window_ms.push_back(ms_between(t0, clock_type::now()));
    }
    r.total_s = ms_between(start, clock_type::now()) / 1000.0;
    // With a manager the last window's map is answered before its focus
    // (which comes from the manager's own requests); the server has done
    // the work of the run once it answers this client.
    XSync(d, False);
    r.server_cpu_s = precise_cpu_seconds(xvfb_pid) - server_cpu_before;
    if (managed) {
        check_manager_alive("during the run");
        r.cpu_s = cpu_seconds(manager_pid);
        r.rss_mib = peak_rss_mib(manager_pid);
    }
    XCloseDisplay(d);
    kill_subscribers();
    stop_children();
    manager_name = "paneward";
    if (peer) {
        std::error_code ignored;
        std::filesystem::remove_all(peer_dir, ignored);
    }
    return r;
}

// The median over all runs of the `sample_width` windows ending with window n (1-based).
double median_at(const std::vector<run_result>& runs, int n) {
    std::vector<double> v;
    for (const run_result& r : runs) {
        int first = std::max(0, n - sample_width);
        for (int i = first; i < n && i < static_cast<int>(r.per_window_ms.size()); ++i)
            v.push_back(r.per_window_ms[static_cast<std::size_t>(i)]);
    }
    return median(v);
}

template <typename F> double median_of(const std::vector<run_result>& runs, F field) {
    std::vector<double> v;
    for (const run_result& r : runs)
        v.push_back(field(r));
    return median(v);
}

bool verdict(const char* name, double value, double target, const char* unit) {
    bool ok = value <= target;
    std::printf("  %-44s %8.3f %-4s (target <= %.2f: %s)\n", name, value, unit, target,
                ok ? "met" : "MISSED");
    return ok;
}

// The peers beside paneward, each column from the same runs, and the same
// ratios against the floor of those runs. For comparison only: the targets
// are paneward's.
void print_peers(const std::vector<const peer_kind*>& peers,
                 const std::vector<std::vector<run_result>>& peer_runs,
                 const std::vector<std::string>& skipped,
                 const std::vector<run_result>& managed_runs,
                 const std::vector<run_result>& floor_runs, const std::vector<int>& points,
                 int windows) {
    std::vector<std::string> names{"paneward"};
    std::vector<const std::vector<run_result>*> columns{&managed_runs};
    for (std::size_t p = 0; p < peers.size(); ++p) {
        names.push_back(peers[p]->name);
        columns.push_back(&peer_runs[p]);
    }
    std::printf("\n  peers (the same runs; each peer with its configuration of bench/README.md)\n");
    for (const std::string& line : skipped)
        std::printf("  %s\n", line.c_str());
    if (peers.empty())
        return;
    std::printf("  %-26s", "");
    for (const std::string& n : names)
        std::printf(" %14s", n.c_str());
    std::printf("\n");
    auto row = [&](const std::string& label, const char* format, auto value) {
        std::printf("  %-26s", label.c_str());
        for (const std::vector<run_result>* c : columns)
            std::printf(format, value(*c));
        std::printf("\n");
    };
    for (int n : points)
        row("ms per window at " + std::to_string(n), " %14.3f",
            [&](const std::vector<run_result>& c) { return median_at(c, n); });
    auto field = [](double run_result::*member) {
        return [member](const std::vector<run_result>& c) {
            return median_of(c, [member](const run_result& r) { return r.*member; });
        };
    };
    row("total s", " %14.3f", field(&run_result::total_s));
    row("X server CPU s", " %14.3f", field(&run_result::server_cpu_s));
    row("manager CPU s", " %14.3f", field(&run_result::cpu_s));
    row("manager peak RSS MiB", " %14.2f", field(&run_result::rss_mib));
    const double floor_last = median_at(floor_runs, windows);
    const double floor_total = median_of(floor_runs, [](const run_result& r) { return r.total_s; });
    const double floor_server =
        median_of(floor_runs, [](const run_result& r) { return r.server_cpu_s; });
    row("last window / floor's", " %13.2fx",
        [&](const std::vector<run_result>& c) { return median_at(c, windows) / floor_last; });
    row("total / floor's", " %13.2fx", [&](const std::vector<run_result>& c) {
        return field(&run_result::total_s)(c) / floor_total;
    });
    row("X server CPU / floor's", " %13.2fx", [&](const std::vector<run_result>& c) {
        return field(&run_result::server_cpu_s)(c) / floor_server;
    });
}

void usage() {
    std::printf(
        "usage: bench_map [--windows N] [--runs N] [--stopped-subscribers N] [--check]\n"
        "                 [--before OTHER] [--peer NAME]... [--paneward PATH | PATH]\n"
        "  --windows N      windows mapped per run (default 1000)\n"
        "  --runs N         runs with and without the manager (default 3)\n"
        "  --stopped-subscribers N\n"
        "                   event-stream clients stopped during each run of PATH (default 0)\n"
        "  --check          exit with status 1 when a target is missed\n"
        "  --before OTHER   also measure the manager OTHER, interleaved, and compare\n"
        "  --peer NAME      also measure that window manager, interleaved (i3,\n"
        "                   herbstluftwm, bspwm, openbox; repeat it or give a comma list)\n"
        "  --paneward PATH  the paneward binary (default %s)\n",
        PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int windows = 1000;
    int runs = 3;
    int stopped_subscribers = 0;
    bool check = false;
    std::string before;
    std::vector<char*> without_peers, args;
    const std::vector<const peer_kind*> named_peers = take_peer_options(argc, argv, without_peers);
    for (std::size_t i = 0; i < without_peers.size(); ++i) {
        if (std::string(without_peers[i]) == "--before" && i + 1 < without_peers.size())
            before = without_peers[++i];
        else
            args.push_back(without_peers[i]);
    }
    if (auto status = parse_options(static_cast<int>(args.size()), args.data(),
                                    {{"--windows", &windows},
                                     {"--runs", &runs},
                                     {"--stopped-subscribers", &stopped_subscribers}},
                                    &check, paneward, usage))
        return *status;
    if (windows < 10 || runs < 1 || stopped_subscribers < 0)
        die("--windows wants at least 10, --runs at least 1, --stopped-subscribers at least 0");
    std::atexit(kill_subscribers);
    require_executable(paneward);
    if (!before.empty())
        require_executable(before);
    // The manager's children (none here) and Xlib use the private servers only.
    unsetenv("DISPLAY");
    std::vector<const peer_kind*> peers;
    std::vector<std::string> skipped;
    for (const peer_kind* p : named_peers) {
        if (find_in_path(p->binary).empty())
            skipped.push_back(std::string(p->name) + ": skipped, not installed (no " + p->binary +
                              " in PATH)");
        else
            peers.push_back(p);
    }

    std::vector<run_result> floor_runs, framed_floor_runs, managed_runs, before_runs;
    std::vector<std::vector<run_result>> peer_runs(peers.size());
    for (int i = 0; i < runs; ++i) {
        floor_runs.push_back(run(paneward, windows, false, 0));
        framed_floor_runs.push_back(run(paneward, windows, false, 0, true));
        if (!before.empty())
            before_runs.push_back(run(before, windows, true, 0));
        managed_runs.push_back(run(paneward, windows, true, stopped_subscribers));
        for (std::size_t p = 0; p < peers.size(); ++p)
            peer_runs[p].push_back(run(paneward, windows, true, 0, false, peers[p]));
    }

    std::vector<int> points{10, 100, windows};
    points.erase(std::remove_if(points.begin(), points.end(), [&](int n) { return n > windows; }),
                 points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    std::printf("paneward map benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  display : Xvfb 1280x800x24, a fresh one per run\n");
    std::printf("  runs    : %d with and %d without the manager (and %d without at the\n"
                "            manager's size), %d windows each\n",
                runs, runs, runs, windows);
    if (stopped_subscribers > 0)
        std::printf("  stopped event subscribers during each managed run: %d\n",
                    stopped_subscribers);
    std::printf("  per-window times: median of the %d windows up to the n-th, over all runs\n\n",
                sample_width);
    const bool compare = !before_runs.empty();
    std::printf("  %-26s %14s %14s %14s", "", "no manager", "at full size", "paneward");
    if (compare)
        std::printf(" %14s", "before");
    std::printf("\n");
    for (int n : points) {
        std::string label = "ms per window at " + std::to_string(n);
        std::printf("  %-26s %14.3f %14.3f %14.3f", label.c_str(), median_at(floor_runs, n),
                    median_at(framed_floor_runs, n), median_at(managed_runs, n));
        if (compare)
            std::printf(" %14.3f", median_at(before_runs, n));
        std::printf("\n");
    }
    auto total = [](const run_result& r) { return r.total_s; };
    auto cpu = [](const run_result& r) { return r.cpu_s; };
    auto rss = [](const run_result& r) { return r.rss_mib; };
    double floor_total = median_of(floor_runs, total);
    double managed_total = median_of(managed_runs, total);
    auto server_cpu = [](const run_result& r) { return r.server_cpu_s; };
    double floor_server = median_of(floor_runs, server_cpu);
    double framed_floor_server = median_of(framed_floor_runs, server_cpu);
    double managed_server = median_of(managed_runs, server_cpu);
    std::printf("  %-26s %14.3f %14.3f %14.3f", "total s", floor_total,
                median_of(framed_floor_runs, total), managed_total);
    if (compare)
        std::printf(" %14.3f", median_of(before_runs, total));
    std::printf("\n  %-26s %14.3f %14.3f %14.3f", "X server CPU s", floor_server,
                framed_floor_server, managed_server);
    if (compare)
        std::printf(" %14.3f", median_of(before_runs, server_cpu));
    std::printf("\n  %-26s %14s %14s %14.3f", "manager CPU s", "-", "-",
                median_of(managed_runs, cpu));
    if (compare)
        std::printf(" %14.3f", median_of(before_runs, cpu));
    std::printf("\n  %-26s %14s %14s %14.2f", "manager peak RSS MiB", "-", "-",
                median_of(managed_runs, rss));
    if (compare)
        std::printf(" %14.2f", median_of(before_runs, rss));
    std::printf("\n\n");

    // The targets are set for 1000 windows; other counts scale the total.
    double scale = windows / 1000.0;
    bool ok = verdict("total time", managed_total, total_target_s * scale, "s");
    ok = verdict("time at the last window / time at the 10th",
                 median_at(managed_runs, windows) / median_at(managed_runs, 10), growth_target,
                 "x") &&
         ok;
    ok = verdict("manager CPU time", median_of(managed_runs, cpu), cpu_target_s * scale, "s") && ok;
    ok = verdict("manager peak RSS", median_of(managed_runs, rss), rss_target_mib, "MiB") && ok;
    ok = verdict("time at the last window / no manager's",
                 median_at(managed_runs, windows) / median_at(floor_runs, windows),
                 last_window_target, "x") &&
         ok;
    ok = verdict("X server CPU / no manager's", managed_server / floor_server, server_cpu_target,
                 "x") &&
         ok;
    if (compare)
        ok = verdict("total time / total time before",
                     managed_total / median_of(before_runs, total), before_target, "x") &&
             ok;
    std::printf("  (floor total %.3f s; paneward / floor %.1fx)\n", floor_total,
                managed_total / floor_total);
    std::printf("  (against the floor at the manager's size: time at the last window %.2fx,\n"
                "   X server CPU %.2fx)\n",
                median_at(managed_runs, windows) / median_at(framed_floor_runs, windows),
                managed_server / framed_floor_server);
    if (!named_peers.empty())
        print_peers(peers, peer_runs, skipped, managed_runs, floor_runs, points, windows);
    return check && !ok ? 1 : 0;
}
