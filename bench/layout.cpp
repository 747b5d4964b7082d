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
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common.h"

const char* const bench::program = "bench_layout";

namespace {

using namespace bench;

constexpr int warmup_commands = 24;
constexpr int client_windows = 5;
constexpr int screen_width = 1280;
constexpr int screen_height = 800;
constexpr double ratio_target = 8.0;

const char* const cycle[] = {"hsplit", "focus", "remove", "vsplit", "focus", "remove"};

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

void print_row(const std::string& name, const stats& s) {
    bench::print_row(name, s, 34);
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
    if (auto status =
            parse_options(argc, argv, {{"--commands", &commands}}, &check, paneward, usage))
        return *status;
    if (commands < 1)
        die("--commands wants a positive number");
    require_executable(paneward);

    std::string display_name = start_xvfb(screen_width, screen_height);
    setenv("DISPLAY", display_name.c_str(), 1);
    start_manager(paneward, display_name);

    Display* d = XOpenDisplay(display_name.c_str());
    if (!d)
        die("cannot open display %s", display_name.c_str());
    remote_client c = make_remote_client(d);
    wait_until_ready(c);
    c.window = create_request_window(c);
    XSync(c.display, False);

    std::vector<Window> windows;
    for (int i = 0; i < client_windows; ++i)
        windows.push_back(
            open_client_window(c.display, "bench " + std::to_string(i), StructureNotifyMask));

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
