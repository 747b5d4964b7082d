// Other window managers measured beside paneward ("peers"): how each one is
// started on a private server with a configuration the benchmark writes, how
// to tell it is ready, and how its command client is asked something.
//
// The peers are optional: a benchmark skips one that is not installed, and
// nothing else in the tree needs them.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common.h"

namespace bench {

struct peer_kind {
    const char* name;   // as named by --peer
    const char* binary; // the manager
    // Writes the configuration into `dir` and returns the manager's command
    // line, which reads that configuration and no other.
    std::vector<std::string> (*configure)(const std::string& dir);
    // The configuration is a script that the manager runs as it starts; it
    // ends by creating `dir`/ready, so that the benchmark knows its settings
    // are in force before the first window.
    bool ready_file;
    // The command client and its cheapest request that the running manager
    // answers (nothing when the manager has no such client).
    std::vector<std::string> query;
    // Whether one connection is measured too (i3's socket: bench_remote
    // speaks its messages itself), or why not.
    bool persistent;
    const char* no_persistent_reason;
};

inline void write_file(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream f(path);
    f << text;
    f.close();
    if (!f || chmod(path.c_str(), mode) != 0)
        die("cannot write %s", path.c_str());
}

// Each peer is given the task paneward has: every new window gets the focus
// and is shown over the whole screen, one at a time. A tiling layout that
// splits the screen once more for each window makes 1000 windows a test of
// something else.
//
// i3 focuses a new window by default; tabbed shows one window of the
// workspace. The file holds that, its one required option, the font (the
// core font "fixed", which Xvfb always has), and the place of its socket: no
// bar, no key bindings, no programs. Its first line must say that it is of
// i3's current format: without it i3 runs its converter from the old
// format, whose output starts a bar.
inline std::vector<std::string> configure_i3(const std::string& dir) {
    write_file(dir + "/config", "# i3 config file (v4)\n"
                                "# Written by the benchmark: one window shown, its socket here.\n"
                                "font fixed\n"
                                "workspace_layout tabbed\n"
                                "ipc-socket " +
                                    dir + "/ipc\n");
    return {"i3", "-c", dir + "/config"};
}

// herbstluftwm leaves the focus where it is when a window comes unless a
// rule says otherwise; the max layout shows one window of the frame (the
// setting for frames made later, and the layout of the one there is).
inline std::vector<std::string> configure_herbstluftwm(const std::string& dir) {
    write_file(dir + "/autostart",
               "#!/bin/sh\n"
               "# Written by the benchmark: a new window gets the focus, one is shown.\n"
               "herbstclient rule focus=on || exit 1\n"
               "herbstclient set default_frame_layout max || exit 1\n"
               "herbstclient set_layout max || exit 1\n"
               ": > '" +
                   dir + "/ready'\n",
               0755);
    return {"herbstluftwm", "-c", dir + "/autostart"};
}

// bspwm focuses a new window by default; the monitor's one desktop is named
// here so that the start-up does not depend on its fallback, and is given
// the monocle layout, which shows one window.
inline std::vector<std::string> configure_bspwm(const std::string& dir) {
    write_file(dir + "/bspwmrc",
               "#!/bin/sh\n"
               "# Written by the benchmark: one desktop, in monocle layout.\n"
               "bspc monitor -d one || exit 1\n"
               "bspc desktop one --layout monocle || exit 1\n"
               ": > '" +
                   dir + "/ready'\n",
               0755);
    return {"bspwm", "-c", dir + "/bspwmrc"};
}

// openbox focuses a new window by default. Its menu file is named too, so
// that it reads no menu from elsewhere; everything else is its built-in
// default.
inline std::vector<std::string> configure_openbox(const std::string& dir) {
    write_file(dir + "/menu.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<openbox_menu xmlns=\"http://openbox.org/3.4/menu\">\n"
                                  "  <menu id=\"root-menu\" label=\"bench\"/>\n"
                                  "</openbox_menu>\n");
    write_file(dir + "/rc.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!-- Written by the benchmark: openbox's defaults. -->\n"
                                "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                "  <menu><file>" +
                                    dir +
                                    "/menu.xml</file></menu>\n"
                                    "</openbox_config>\n");
    return {"openbox", "--config-file", dir + "/rc.xml"};
}

inline const std::vector<peer_kind>& peer_kinds() {
    static const std::vector<peer_kind> kinds{
        {.name = "i3",
         .binary = "i3",
         .configure = configure_i3,
         .ready_file = false,
         .query = {"i3-msg", "-t", "get_version"},
         .persistent = true,
         .no_persistent_reason = nullptr},
        {.name = "herbstluftwm",
         .binary = "herbstluftwm",
         .configure = configure_herbstluftwm,
         .ready_file = true,
         .query = {"herbstclient", "true"},
         .persistent = false,
         .no_persistent_reason =
             "herbstclient is one-shot (a window and a connection of its own per command)"},
        {.name = "bspwm",
         .binary = "bspwm",
         .configure = configure_bspwm,
         .ready_file = true,
         .query = {"bspc", "query", "-M"},
         .persistent = false,
         .no_persistent_reason =
             "bspc is one-shot (bspwm answers one message per connection, then closes it)"},
        {.name = "openbox",
         .binary = "openbox",
         .configure = configure_openbox,
         .ready_file = false,
         .query = {},
         .persistent = false,
         .no_persistent_reason = "openbox has no command client"},
    };
    return kinds;
}

// The full path of a program found in PATH, or "" when it is not there.
inline std::string find_in_path(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

// Reads "--peer NAME" and "--peer A,B" out of argv (the rest stays, in
// order, for parse_options). An unknown name ends the benchmark.
inline std::vector<const peer_kind*> take_peer_options(int argc, char** argv,
                                                       std::vector<char*>& rest) {
    std::vector<const peer_kind*> peers;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) != "--peer" || i + 1 >= argc) {
            rest.push_back(argv[i]);
            continue;
        }
        std::string list = argv[++i];
        std::size_t start = 0;
        for (;;) {
            std::size_t end = list.find(',', start);
            std::string name = list.substr(start, end - start);
            const peer_kind* kind = nullptr;
            for (const peer_kind& k : peer_kinds())
                if (name == k.name)
                    kind = &k;
            if (!kind)
                die("unknown peer '%s' (known: i3, herbstluftwm, bspwm, openbox)", name.c_str());
            if (std::find(peers.begin(), peers.end(), kind) == peers.end())
                peers.push_back(kind);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return peers;
}

// The private directory every peer's files go in; made at the first call and
// removed, with everything in it, when the benchmark exits.
inline const std::string& peers_directory() {
    static std::string dir;
    if (dir.empty()) {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/" + program + "-peers-XXXXXX";
        if (!mkdtemp(pattern.data()))
            die("mkdtemp: %s", std::strerror(errno));
        dir = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

// A fresh, empty directory for one start of a peer.
inline std::string fresh_peer_directory(const peer_kind& kind) {
    static int count = 0;
    std::string dir = peers_directory() + "/" + kind.name + "-" + std::to_string(++count);
    if (mkdir(dir.c_str(), 0700) != 0)
        die("mkdir %s: %s", dir.c_str(), std::strerror(errno));
    for (const char* sub : {"/xdg-config", "/xdg-data", "/xdg-cache"})
        mkdir((dir + sub).c_str(), 0700);
    return dir;
}

// The environment a peer, and a client talking to it, runs in: only that
// server, and a home and configuration folders of its own, so that no user's
// or system's configuration is read.
inline std::vector<std::string> peer_environment(const std::string& dir,
                                                 const std::string& display_name) {
    return {"DISPLAY=" + display_name, "HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/xdg-config",
            "XDG_CONFIG_DIRS=" + dir + "/xdg-config", "XDG_DATA_HOME=" + dir + "/xdg-data",
            "XDG_CACHE_HOME=" + dir + "/xdg-cache", "XDG_RUNTIME_DIR=" + dir,
            // Where a program started by i3 finds it (i3 sets this for its own children).
            "I3SOCK=" + dir + "/ipc", "BSPWM_SOCKET=" + dir + "/bspwm-socket"};
}

// Starts the peer in a process group of its own (ended with everything it
// started), its output in `dir`/log; returns its process.
inline pid_t start_peer(const peer_kind& kind, const std::string& dir,
                        const std::string& display_name) {
    return spawn(
        kind.configure(dir),
        {.env = peer_environment(dir, display_name), .log_file = dir + "/log", .own_group = true});
}

// The last lines of a peer's log, for a message about its failure.
inline std::string log_tail(const std::string& dir) {
    std::ifstream f(dir + "/log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line))
        lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
        out += "\n    " + lines[i];
    return out.empty() ? " (its log is empty)" : out;
}

inline int last_x_error = 0;

inline int record_x_error(Display*, XErrorEvent* e) {
    last_x_error = e->error_code;
    return 0;
}

// True when another client selects SubstructureRedirect on the root. The
// root's all_event_masks says so without taking it: a select that succeeded
// would hold the redirect, however briefly, and a manager that asked for it
// in that moment would give up. Once the mask shows it, a select of our own
// must fail with BadAccess, which confirms it.
inline bool redirect_held(Display* d) {
    Window root = DefaultRootWindow(d);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, root, &attrs) ||
        (attrs.all_event_masks & SubstructureRedirectMask) == 0)
        return false;
    XSync(d, False);
    auto* previous = XSetErrorHandler(record_x_error);
    last_x_error = 0;
    XSelectInput(d, root, SubstructureRedirectMask);
    XSync(d, False);
    const bool refused = last_x_error == BadAccess;
    if (!refused) {
        // It was ours after all (the other client had just ended): give it back.
        XSelectInput(d, root, NoEventMask);
        XSync(d, False);
    }
    XSetErrorHandler(previous);
    return refused;
}

// The one window a 32-bit WINDOW property holds, or None.
inline Window window_property(Display* d, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = None;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        value = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return value;
}

// True when _NET_SUPPORTING_WM_CHECK on the root names a window that names
// itself in the same property (the root's may be left over from a manager
// that has gone).
inline bool wm_check_set(Display* d) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Window w = window_property(d, DefaultRootWindow(d), check);
    if (w == None)
        return false;
    auto* previous = XSetErrorHandler(record_x_error);
    last_x_error = 0;
    Window self = window_property(d, w, check);
    XSync(d, False);
    XSetErrorHandler(previous);
    return last_x_error == 0 && self == w;
}

// Maps a window of its own and waits at most `timeout_ms` for the manager
// to map it; true when it did. The window is destroyed either way. A manager
// can hold the redirect and announce itself before it handles a map: openbox
// loses a window mapped in that moment.
inline bool probe_window_managed(Display* d, int timeout_ms) {
    XSetWindowAttributes attrs{};
    attrs.event_mask = StructureNotifyMask;
    Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWEventMask, &attrs);
    XMapWindow(d, w);
    XFlush(d);
    const bool mapped =
        wait_event(
            d, [&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == w; },
            deadline_in(timeout_ms))
            .has_value();
    XDestroyWindow(d, w);
    XSync(d, False);
    return mapped;
}

// Waits until the peer on `d` (its process `pid`) has taken the root and
// announced itself, its configuration script has run, and it maps a window.
inline void wait_for_peer(Display* d, const peer_kind& kind, const std::string& dir, pid_t& pid) {
    auto deadline = deadline_in(startup_timeout_ms);
    for (;;) {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            die("%s exited during start-up (status %d); its last words:%s", kind.name, status,
                log_tail(dir).c_str());
        }
        if (redirect_held(d) && wm_check_set(d) &&
            (!kind.ready_file || access((dir + "/ready").c_str(), F_OK) == 0) &&
            probe_window_managed(d, 200))
            return;
        if (ms_left(deadline) == 0)
            die("%s was not ready within %d ms; its last words:%s", kind.name, startup_timeout_ms,
                log_tail(dir).c_str());
        // Neither the redirect nor the script's end is announced to this
        // client; look again soon.
        usleep(5'000);
    }
}

// The line a benchmark prints for a peer it skips.
inline void print_skipped(const peer_kind& kind, const std::string& why) {
    std::printf("  %s: skipped, %s\n", kind.name, why.c_str());
}

} // namespace bench
