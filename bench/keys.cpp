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
// With --before OTHER, the manager OTHER (an earlier build) runs too, on a
// server of its own with the same windows, and each key press on the one is
// followed by one on the other, so that both see the same machine load; the
// two are compared.
//
// Usage: bench_keys [--runs N] [--windows N] [--before OTHER] [--paneward PATH | PATH]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common.h"

const char* const bench::program = "bench_keys";

namespace {

using namespace bench;

constexpr int step_timeout_ms = 5'000;
constexpr int warmup_runs = 20;
// Against an earlier build (--before): at most 10% slower.
constexpr double before_target = 1.10;

// One manager on a server of its own, its windows, and the client that types.
struct session {
    std::string paneward, display_name;
    Display* dpy = nullptr;
    Window root = None;
    remote_client channel;
    Window probe_window = None;
    Atom stamp = None;
    std::vector<Window> windows;
    KeySym key = XK_n;
    const char* measured = "Control-t n (next)";
    std::vector<double> key_times, x_times;
};

// Waits for an event that `match` accepts (other events are dropped).
template <typename F> std::optional<XEvent> wait_for(const session& s, F match, int timeout_ms) {
    return wait_event(s.dpy, match, deadline_in(timeout_ms));
}

// One remote command; none when no reply came in time.
std::optional<reply> remote(session& s, const std::string& line) {
    send_command(s.channel, line);
    return wait_reply(s.channel, step_timeout_ms);
}

Window focus_now(const session& s) {
    Window focus = None;
    int revert;
    XGetInputFocus(s.dpy, &focus, &revert);
    return focus;
}

// Whether another client holds the keyboard, asked with a grab time stamp an
// hour ahead: refused as AlreadyGrabbed when someone holds it, and as
// GrabInvalidTime (so never taken) when nobody does.
bool keyboard_grabbed_elsewhere(const session& s) {
    unsigned char byte = 0;
    XChangeProperty(s.dpy, s.probe_window, s.stamp, XA_STRING, 8, PropModeReplace, &byte, 1);
    auto ev = wait_for(
        s,
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == s.probe_window;
        },
        step_timeout_ms);
    if (!ev)
        die("no time stamp from the server");
    const int status = XGrabKeyboard(s.dpy, s.root, False, GrabModeAsync, GrabModeAsync,
                                     ev->xproperty.time + 3'600'000);
    if (status == GrabSuccess)
        XUngrabKeyboard(s.dpy, CurrentTime);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void tap(const session& s, KeySym sym, KeySym modifier = NoSymbol) {
    const KeyCode code = XKeysymToKeycode(s.dpy, sym);
    const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(s.dpy, modifier);
    if (mod)
        XTestFakeKeyEvent(s.dpy, mod, True, CurrentTime);
    XTestFakeKeyEvent(s.dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(s.dpy, code, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(s.dpy, mod, False, CurrentTime);
    XFlush(s.dpy);
}

// Starts the session's server and manager (`server` and `manager` hold
// their processes), maps the windows and picks the key to measure.
void start_session(session& s, pid_t& server, pid_t& manager, int window_count) {
    s.display_name = start_xvfb_as(server);
    manager = spawn({s.paneward, "-d", s.display_name, "-f", "/dev/null"});
    s.dpy = XOpenDisplay(s.display_name.c_str());
    if (!s.dpy)
        die("cannot open display %s", s.display_name.c_str());
    s.root = DefaultRootWindow(s.dpy);
    int ev_base, err_base, major, minor;
    if (!XTestQueryExtension(s.dpy, &ev_base, &err_base, &major, &minor))
        die("the server has no XTEST extension");
    s.channel = make_remote_client(s.dpy);
    wait_until_ready(s.channel);
    s.channel.window = create_request_window(s.channel);
    s.probe_window = XCreateSimpleWindow(s.dpy, s.root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(s.dpy, s.probe_window, PropertyChangeMask);
    s.stamp = XInternAtom(s.dpy, "PW_BENCH_TIME", False);

    // Which command the key after the prefix runs.
    std::optional<reply> next_reply = remote(s, "next");
    const bool have_next =
        next_reply && !(next_reply->text && next_reply->text->rfind(": unknown command", 0) == 0);

    for (int i = 0; i < window_count; ++i) {
        Window w = XCreateSimpleWindow(s.dpy, s.root, 0, 0, 300, 200, 0, 0, 0xffffff);
        XStoreName(s.dpy, w, ("bench " + std::to_string(i)).c_str());
        XSelectInput(s.dpy, w, FocusChangeMask);
        XMapWindow(s.dpy, w);
        s.windows.push_back(w);
        // Each new window takes the focus; wait for it before the next.
        if (!wait_for(
                s, [&](const XEvent& e) { return e.type == FocusIn && e.xfocus.window == w; },
                step_timeout_ms))
            die("window %d was not managed and focused by %s", i, s.paneward.c_str());
    }
    if (!have_next) {
        // Two frames, each with a window: Tab (focus) moves between them.
        std::optional<reply> split = remote(s, "vsplit");
        if (!split || !split->success)
            die("neither `next` nor `vsplit` works in %s", s.paneward.c_str());
        s.key = XK_Tab;
        s.measured = "Control-t Tab (focus; no `next` yet)";
    }
}

// One key press after the prefix, timed to the FocusIn elsewhere; kept
// when `keep`.
void press(session& s, int run, bool keep) {
    auto is_ours = [&](Window w) {
        return std::find(s.windows.begin(), s.windows.end(), w) != s.windows.end();
    };
    const Window before = focus_now(s);
    auto x0 = clock_type::now();
    focus_now(s);
    auto x1 = clock_type::now();

    tap(s, XK_t, XK_Control_L);
    auto deadline = clock_type::now() + std::chrono::milliseconds(step_timeout_ms);
    while (!keyboard_grabbed_elsewhere(s))
        if (clock_type::now() > deadline)
            die("run %d: %s did not read a key after Control-t", run, s.paneward.c_str());
    while (XPending(s.dpy) > 0) {
        XEvent drop;
        XNextEvent(s.dpy, &drop);
    }
    auto t0 = clock_type::now();
    tap(s, s.key);
    auto ev = wait_for(
        s,
        [&](const XEvent& e) {
            return e.type == FocusIn && e.xfocus.mode == NotifyNormal &&
                   e.xfocus.window != before && is_ours(e.xfocus.window);
        },
        step_timeout_ms);
    auto t1 = clock_type::now();
    if (!ev)
        die("run %d: no other window got the focus within %d ms under %s", run, step_timeout_ms,
            s.paneward.c_str());
    if (keep) {
        s.key_times.push_back(ms_between(t0, t1));
        s.x_times.push_back(ms_between(x0, x1));
    }
}

void print_row(const char* name, const stats& s) {
    bench::print_row(name, s, 44);
}

void usage() {
    std::printf(
        "usage: bench_keys [--runs N] [--windows N] [--before OTHER] [--paneward PATH | PATH]\n"
        "  --runs N         measured key presses (default 500)\n"
        "  --windows N      managed windows (default 10)\n"
        "  --before OTHER   also measure the manager OTHER, interleaved, and compare\n"
        "  --paneward PATH  the paneward binary (default %s)\n",
        PANEWARD_BINARY);
}

} // namespace

int main(int argc, char** argv) {
    session current;
    current.paneward = PANEWARD_BINARY;
    std::optional<session> before;
    int runs = 500;
    int window_count = 10;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--before" && i + 1 < argc)
            before.emplace().paneward = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (auto status = parse_options(static_cast<int>(args.size()), args.data(),
                                    {{"--runs", &runs}, {"--windows", &window_count}}, nullptr,
                                    current.paneward, usage))
        return *status;
    if (runs < 1 || window_count < 2)
        die("--runs wants a positive number and --windows at least 2");
    require_executable(current.paneward);
    if (before)
        require_executable(before->paneward);

    // The managers' children (none here) use the private servers only.
    unsetenv("DISPLAY");
    start_session(current, xvfb_pid, manager_pid, window_count);
    if (before) {
        // The server first, so that its manager is ended before it.
        pid_t& server = other_children.emplace_back(-1);
        pid_t& manager = other_children.emplace_back(-1);
        start_session(*before, server, manager, window_count);
    }
    if (before && before->key != current.key)
        die("%s and %s measure different keys", current.paneward.c_str(), before->paneward.c_str());

    for (int i = 0; i < warmup_runs + runs; ++i) {
        press(current, i, i >= warmup_runs);
        if (before)
            press(*before, i, i >= warmup_runs);
    }
    XCloseDisplay(current.dpy);
    if (before)
        XCloseDisplay(before->dpy);
    stop_children();

    stats key_s = summarize(current.key_times), x_s = summarize(current.x_times);
    std::printf("paneward key path benchmark\n");
    std::printf("  manager : %s\n", current.paneward.c_str());
    if (before)
        std::printf("  before  : %s (on a server of its own)\n", before->paneward.c_str());
    std::printf("  display : %s (Xvfb, 1280x800x24), %d windows\n", current.display_name.c_str(),
                window_count);
    std::printf("  keys    : %s\n", current.measured);
    std::printf("  runs    : %d after %d warm-up runs; times in ms\n\n", runs, warmup_runs);
    std::printf("  %-44s %9s %9s %9s\n", "series", "median", "p10", "p90");
    print_row("X round trip (XGetInputFocus)", x_s);
    print_row("key after the prefix -> FocusIn elsewhere", key_s);
    if (before) {
        print_row("before: X round trip", summarize(before->x_times));
        print_row("before: key -> FocusIn elsewhere", summarize(before->key_times));
    }
    std::printf("\n  %-44s %8.2fx\n", "key-to-focus / X round trip", key_s.median / x_s.median);
    if (before) {
        const stats before_key = summarize(before->key_times);
        std::printf("  %-44s %8.2fx\n", "before: key-to-focus / its X round trip",
                    before_key.median / summarize(before->x_times).median);
        const double ratio = key_s.median / before_key.median;
        std::printf("  %-44s %8.2fx  (target <= %.2fx: %s)\n", "key-to-focus / before's", ratio,
                    before_target, ratio <= before_target ? "met" : "MISSED");
    }
    return 0;
}
