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

Display* dpy = nullptr;
Window root = None;

remote_client channel;

// Waits for an event that `match` accepts (other events are dropped).
template <typename F> std::optional<XEvent> wait_for(F match, int timeout_ms) {
    return wait_event(dpy, match, deadline_in(timeout_ms));
}

// One remote command; none when no reply came in time.
std::optional<reply> remote(const std::string& line) {
    send_command(channel, line);
    return wait_reply(channel, step_timeout_ms);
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
    auto ev = wait_for(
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

void print_row(const char* name, const stats& s) {
    bench::print_row(name, s, 44);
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
    if (auto status = parse_options(argc, argv, {{"--runs", &runs}, {"--windows", &window_count}},
                                    nullptr, paneward, usage))
        return *status;
    if (runs < 1 || window_count < 2)
        die("--runs wants a positive number and --windows at least 2");
    require_executable(paneward);

    std::string display_name = start_xvfb();
    setenv("DISPLAY", display_name.c_str(), 1);
    start_manager(paneward, display_name);
    dpy = XOpenDisplay(display_name.c_str());
    if (!dpy)
        die("cannot open display %s", display_name.c_str());
    root = DefaultRootWindow(dpy);
    int ev_base, err_base, major, minor;
    if (!XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor))
        die("the server has no XTEST extension");
    channel = make_remote_client(dpy);
    wait_until_ready(channel);
    channel.window = create_request_window(channel);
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
        if (!wait_for([&](const XEvent& e) { return e.type == FocusIn && e.xfocus.window == w; },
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
        auto ev = wait_for(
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
