// Benchmark of `restart` with a kept session, beside a fresh start.
//
// Each run starts its own Xvfb and a paneward manager on it, maps 200
// client windows into 4 groups (50 each) and shows 8 of them, two of each
// group, in a layout of 8 frames (frestore). Then:
//   restart: from sending `restart` until the restarted manager has written
//     the session again, which it does in the push that ends its start-up,
//     after the requests that put every window back in its frame (the
//     server handles one client's requests in order);
//   fresh start: after `quit`, which deletes the session, from starting a
//     manager on the same windows until it has written its first session,
//     once every window is adopted, numbered and placed.
// After each restart the layout, the groups and the client list are
// checked to be the ones before it; after each fresh start, that every
// window is managed in the one group.
//
// Usage: bench_restart [--runs N] [--windows N] [--paneward PATH | PATH]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"

const char* const bench::program = "bench_restart";

namespace {

using namespace bench;

constexpr int screen_width = 1280;
constexpr int screen_height = 800;
constexpr int groups = 4;
constexpr int frames = 8;

std::size_t client_count(Display* d) {
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 1 << 16, False, XA_WINDOW, &type,
                           &format, &n, &after, &data) != Success)
        return 0;
    if (data)
        XFree(data);
    return type == XA_WINDOW ? n : 0;
}

// Waits until the manager lists `count` clients.
void wait_for_clients(Display* d, std::size_t count) {
    auto deadline = deadline_in(startup_timeout_ms);
    while (client_count(d) != count) {
        check_manager_alive("while windows were mapped");
        if (!wait_event(
                d, [](const XEvent& e) { return e.type == PropertyNotify; }, deadline))
            die("the manager lists %zu clients, not %zu", client_count(d), count);
    }
}

// Waits for the session to be written on the root (PW_SESSION, NewValue).
bool wait_for_session(Display* d, Atom session, clock_type::time_point deadline) {
    return wait_event(
               d,
               [&](const XEvent& e) {
                   return e.type == PropertyNotify && e.xproperty.window == DefaultRootWindow(d) &&
                          e.xproperty.atom == session && e.xproperty.state == PropertyNewValue;
               },
               deadline)
        .has_value();
}

// Eight frames, four across and two down, the i-th showing `shown[i]`.
std::string grid_layout(const std::vector<Window>& shown) {
    std::string text;
    const int width = screen_width / 4;
    const int height = screen_height / 2;
    for (int i = 0; i < frames; ++i) {
        char piece[256];
        std::snprintf(piece, sizeof piece,
                      "(frame :number %d :x %d :y %d :width %d :height %d :window %lu "
                      ":last-access %d :dedicated 0),",
                      i, i % 4 * width, i / 4 * height, width, height, shown[i], i);
        text += piece;
    }
    return text;
}

std::string text_of(remote_client& c, const std::string& line) {
    reply r = command(c, line);
    if (!r.success || !r.text)
        die("'%s' failed: %s", line.c_str(), r.text ? r.text->c_str() : "(no text)");
    return *r.text;
}

struct run_times {
    double restart_ms = 0;
    double fresh_ms = 0;
};

run_times one_run(const std::string& paneward, int windows) {
    const std::string display_name = start_xvfb(screen_width, screen_height);
    start_manager(paneward, display_name);
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d)
        die("cannot open display %s", display_name.c_str());
    remote_client c = make_remote_client(d);
    wait_until_ready(c);
    c.window = create_request_window(c);
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    const Atom session = XInternAtom(d, "PW_SESSION", False);

    // The windows, a quarter in each group.
    std::vector<Window> clients;
    for (int g = 1; g < groups; ++g)
        command(c, "gnewbg g" + std::to_string(g));
    for (int g = 0; g < groups; ++g) {
        command(c, "gselect " + std::to_string(g));
        const int end = windows * (g + 1) / groups;
        while (static_cast<int>(clients.size()) < end) {
            Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
            XStoreName(d, w, ("bench " + std::to_string(clients.size())).c_str());
            XMapWindow(d, w);
            clients.push_back(w);
        }
        XFlush(d);
        wait_for_clients(d, clients.size());
    }
    std::vector<Window> shown;
    for (int i = 0; i < frames; ++i)
        shown.push_back(clients[static_cast<std::size_t>(i) * clients.size() / frames]);
    if (!command(c, "frestore " + grid_layout(shown)).success)
        die("frestore of %d frames failed", frames);
    command(c, "gselect 0");
    const std::string layout = text_of(c, "sfdump");
    const std::string group_list = text_of(c, "groups");

    run_times t;
    // restart, until the session is written again.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
    }
    auto t0 = clock_type::now();
    send_command(c, "restart");
    if (!wait_for_session(d, session, deadline_in(startup_timeout_ms)))
        die("the restarted manager wrote no session within %d ms", startup_timeout_ms);
    t.restart_ms = ms_between(t0, clock_type::now());
    check_manager_alive("after the restart");
    if (text_of(c, "sfdump") != layout)
        die("the layout after the restart is not the one before it");
    if (text_of(c, "groups") != group_list)
        die("the groups after the restart are not the ones before it");
    if (client_count(d) != clients.size())
        die("the restarted manager lists %zu clients, not %zu", client_count(d), clients.size());

    // quit, then a fresh start on the same windows.
    send_command(c, "quit");
    if (!wait_child(manager_pid, startup_timeout_ms))
        die("the manager did not quit");
    manager_pid = -1;
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
    }
    auto t1 = clock_type::now();
    start_manager(paneward, display_name);
    if (!wait_for_session(d, session, deadline_in(startup_timeout_ms)))
        die("the fresh manager wrote no session within %d ms", startup_timeout_ms);
    t.fresh_ms = ms_between(t1, clock_type::now());
    if (client_count(d) != clients.size())
        die("the fresh manager lists %zu clients, not %zu", client_count(d), clients.size());
    if (text_of(c, "groups") != "0*default")
        die("the fresh start kept groups");

    for (Window w : clients)
        XDestroyWindow(d, w);
    XDestroyWindow(d, c.window);
    XCloseDisplay(d);
    stop_children();
    return t;
}

void usage() {
    std::printf("usage: bench_restart [--runs N] [--windows N] [--paneward PATH | PATH]\n"
                "  --runs N         runs, each on a fresh Xvfb (default 10)\n"
                "  --windows N      client windows, in 4 groups (default 200)\n"
                "  --paneward PATH  the paneward binary (default %s)\n",
                PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    std::string paneward = PANEWARD_BINARY;
    int runs = 10;
    int windows = 200;
    if (auto status = parse_options(argc, argv, {{"--runs", &runs}, {"--windows", &windows}},
                                    nullptr, paneward, usage))
        return *status;
    if (runs < 1 || windows < frames)
        die("--runs wants a positive number, --windows at least %d", frames);
    require_executable(paneward);

    std::vector<double> restart, fresh;
    for (int i = 0; i < runs; ++i) {
        const run_times t = one_run(paneward, windows);
        restart.push_back(t.restart_ms);
        fresh.push_back(t.fresh_ms);
    }

    std::printf("paneward restart benchmark\n");
    std::printf("  manager : %s\n", paneward.c_str());
    std::printf("  display : Xvfb %dx%dx24, a fresh one per run; %d runs\n", screen_width,
                screen_height, runs);
    std::printf("  session : %d windows in %d groups, %d of them shown in %d frames\n", windows,
                groups, frames, frames);
    std::printf("  times in ms, until every window is in its place\n\n");
    std::printf("  %-34s %9s %9s %9s\n", "series", "median", "p10", "p90");
    const stats r = summarize(restart);
    const stats f = summarize(fresh);
    print_row("restart (session restored)", r, 34);
    print_row("fresh start (no session)", f, 34);
    std::printf("  %-34s %8.2fx\n", "restart / fresh start", r.median / f.median);
    return 0;
}
