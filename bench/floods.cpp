// Benchmark of one client flooding the manager: how long another client
// waits for an answer during the flood and after it, and how much memory
// the manager takes meanwhile.
//
// Starts its own Xvfb and a paneward manager on it and maps one window. A
// child process with a connection of its own then floods: configure
// requests for that window as fast as the server takes them, for a given
// time (`configure`), or a given number of title changes (`titles`, both
// WM_NAME and _NET_WM_NAME, as toolkits set them). Meanwhile a persistent
// remote client sends `version` every 50 ms (or as `--probe-ms` says; 0:
// never) and waits for each answer, and once more when the flood is over. Reported: the requests
// sent, the median and the longest wait for an answer during the flood, the time from the end of
// the flood until the manager answers, the manager's peak resident memory before the flood and at
// the end, and its CPU time over the whole.
//
// Usage: bench_floods [--seconds S] [--titles N] [--probe-ms MS] [--paneward PATH | PATH]
#include <X11/Xutil.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"

const char* const bench::program = "bench_floods";

namespace {

using namespace bench;

constexpr int answer_timeout_ms = 600'000;

void usage() {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--titles N] [--probe-ms MS] [--paneward PATH | PATH]\n",
                 program);
}

// A line of /proc/PID/status ("VmHWM:", "VmRSS:") in kB.
long status_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// User and system time of the process, in ms.
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The flood, in a child process with a connection of its own; it writes the
// number of requests it sent on `report` and exits once the server has
// read them all.
[[noreturn]] void flood(const std::string& display, Window w, double seconds, int titles,
                        int report) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        _exit(3);
    long sent = 0;
    if (titles > 0) {
        const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        for (int i = 0; i < titles; ++i) {
            const std::string title = "title " + std::to_string(i);
            XStoreName(d, w, title.c_str());
            XChangeProperty(d, w, net_wm_name, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
            sent += 2;
        }
    } else {
        const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
        for (long i = 0;; ++i) {
            XWindowChanges c{};
            c.x = static_cast<int>(i % 97);
            c.y = static_cast<int>(i % 89);
            c.width = static_cast<int>(100 + i % 300);
            c.height = static_cast<int>(50 + i % 200);
            XConfigureWindow(d, w, CWX | CWY | CWWidth | CWHeight, &c);
            ++sent;
            if (i % 1024 == 1023 && clock_type::now() >= end)
                break;
        }
    }
    XSync(d, False);
    [[maybe_unused]] ssize_t n = write(report, &sent, sizeof sent);
    _exit(0);
}

// One `version` through the persistent client: the wait in ms, or nothing
// when no answer came in time.
std::optional<double> probe(remote_client& c, int timeout_ms) {
    const auto start = clock_type::now();
    send_command(c, "version");
    if (!wait_reply(c, timeout_ms))
        return std::nullopt;
    return ms_between(start, clock_type::now());
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int seconds = 2;
    int titles = 0;
    int probe_ms = 50;
    if (auto status = parse_options(
            argc, argv, {{"--seconds", &seconds}, {"--titles", &titles}, {"--probe-ms", &probe_ms}},
            nullptr, paneward, usage))
        return *status;
    require_executable(paneward);
    const std::string display = start_xvfb(800, 600);
    start_manager(paneward, display);
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        die("cannot open %s", display.c_str());
    remote_client c = make_remote_client(d);
    wait_until_ready(c);
    c.window = create_request_window(c);
    const Window w = open_client_window(d, "flooded");
    if (!probe(c, 5'000))
        die("no answer before the flood");
    const long peak_before = status_kb(manager_pid, "VmHWM:");
    const double cpu_before = cpu_ms(manager_pid);

    int report[2];
    if (pipe(report) != 0)
        die("pipe: %s", std::strerror(errno));
    const auto flood_start = clock_type::now();
    const pid_t child = fork();
    if (child < 0)
        die("fork: %s", std::strerror(errno));
    if (child == 0)
        flood(display, w, seconds, titles, report[1]);
    other_children.push_back(child);
    close(report[1]);

    // Probes while the child floods; the flood ends when the child reports.
    std::vector<double> during;
    int lost = 0;
    long sent = 0;
    // However slowly the server takes the flood in, it ends within a minute
    // of its length.
    const auto give_up = flood_start + std::chrono::seconds(seconds + 60);
    for (;;) {
        if (clock_type::now() >= give_up)
            die("the flooding client did not report within %d s", seconds + 60);
        pollfd p{report[0], POLLIN, 0};
        const int wait_ms = probe_ms > 0 ? std::min(probe_ms, ms_left(give_up)) : ms_left(give_up);
        if (poll(&p, 1, wait_ms) > 0) {
            if (read(report[0], &sent, sizeof sent) != sizeof sent)
                die("the flooding client failed");
            break;
        }
        if (probe_ms <= 0)
            continue;
        if (auto ms = probe(c, answer_timeout_ms))
            during.push_back(*ms);
        else
            ++lost;
    }
    const auto flood_end = clock_type::now();
    close(report[0]);
    // One that has not exited yet is ended with the others at the end.
    if (wait_child(other_children.back(), 5'000))
        other_children.pop_back();
    std::optional<double> after = probe(c, answer_timeout_ms);
    const double caught_up = ms_between(flood_end, clock_type::now());
    check_manager_alive("after the flood");
    const long peak_after = status_kb(manager_pid, "VmHWM:");
    const long rss_after = status_kb(manager_pid, "VmRSS:");
    const double cpu = cpu_ms(manager_pid) - cpu_before;

    double longest = 0;
    for (double ms : during)
        longest = std::max(longest, ms);
    std::printf("%s: %s\n", program, paneward.c_str());
    if (titles > 0)
        std::printf("  flood: %d titles (%ld property changes) in %.0f ms\n", titles, sent,
                    ms_between(flood_start, flood_end));
    else
        std::printf("  flood: %ld configure requests in %.0f ms\n", sent,
                    ms_between(flood_start, flood_end));
    std::printf("  `version` during the flood: %zu answered, median %.1f ms, longest %.1f ms%s\n",
                during.size(), median(during), longest, lost ? " (some never answered)" : "");
    if (after)
        std::printf("  answered after the flood ended: %.1f ms later\n", caught_up);
    else
        std::printf("  no answer within %d ms after the flood\n", answer_timeout_ms);
    std::printf("  manager peak memory: %ld kB before, %ld kB after (%ld kB resident at the end)\n",
                peak_before, peak_after, rss_after);
    std::printf("  manager CPU time over the flood: %.0f ms\n", cpu);
    XCloseDisplay(d);
    stop_children();
    return 0;
}
