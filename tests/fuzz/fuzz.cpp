// The fuzzer: a manager on a private X server, fed hostile command lines,
// client windows with random and mutated properties and messages, forged
// events and malformed remote requests. After every step the manager must
// still answer a remote command within a few seconds; now and then a fresh
// window must still be managed; at the end SIGTERM must end it cleanly (the
// sanitizer build then reports any leak). The same seed gives the same steps.
//
// Usage: paneward_fuzz [--seed N] [--seconds S | --minutes M] [--steps N]
//                      [--keep-going] [--report FILE]
#include "harness.h"
#include "keys_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generate.h"

using namespace harness;

namespace {

// Settings from the command line, filled by parse(). The limits on time and steps hold together
// and the run ends at whichever comes first, so a large --steps still stops after 60 seconds
// unless --seconds or --minutes is given too. With --steps 0 no manager is started at all.
struct options {
    std::uint64_t seed = 1;
    double seconds = 60;
    long steps = -1; // no limit but the time
    bool keep_going = false;
    std::string report;
};

// What went wrong, found after a step.
struct failure {
    // A short label for the head of the report. The text "hang" also has an effect: report()
    // compares against it to decide whether to ask gdb for a stack, so a hang reported under
    // another label comes without one.
    std::string kind;
    std::string detail;
};

// Makes bytes of all kinds fit on one line of a note or report. The backslash is escaped too, so
// an escape in the output cannot be confused with the same characters in the input: "a", newline,
// "\" gives a\x0a\x5c. The limit counts input bytes, so 240 of them may become 960 characters.
std::string printable(const std::string& text, std::size_t most = 240) {
    std::string out;
    // Taken as unsigned char so that a byte of 128 or more prints as two hex digits; a negative
    // char would be widened to an int and overrun the form \xNN.
    for (unsigned char c : text.substr(0, most)) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (text.size() > most)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// A client of its own connection, so that `kill` (XKillClient) or a dying
// client takes only this one away.
struct client {
    display_ptr dpy;
    Window win = None;
    // Set by note_dead_connection from inside whatever Xlib call notices the loss, or by
    // client_step when it drops the client itself. The entry stays in clients_ until
    // drop_dead_clients() runs, so code that picks a client in between has to look at this flag.
    bool dead = false;
    bool mapped = false;
};

// Xlib's own I/O error handler prints a message and ends the process. This one returns, and Xlib
// then calls the exit handler of the connection, which for the fuzzer's clients is
// note_dead_connection.
int ignore_io_error(Display*) {
    return 0;
}

// The default exit handler would end the fuzzer; returning lets the failed Xlib call come back to
// its caller. The pointer is the address registered with the connection, so a client must stay at
// that address while its connection is open. That is why clients are held by unique_ptr and not by
// value in the vector.
void note_dead_connection(Display*, void* c) {
    static_cast<client*>(c)->dead = true;
}

// Atoms by name on one connection.
Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The stderr patterns that mean a fault whatever else happened.
const char* const fault_patterns[] = {
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "runtime error:",
    "Unknown sequence number",
    "Assertion",
    "terminate called",
    "SUMMARY: UndefinedBehaviorSanitizer",
    "XIO:",
};

// Holds one server, one manager and the clients between them, and drives them through random
// steps. A step gives back a failure, or nothing when the run may go on; a manager that died
// during a step is usually left for after_step() to report. Exceptions from the harness become
// failures in run().
class fuzzer {
  public:
    fuzzer(const options& o) : opts_(o), gen_(o.seed) {}
    int run();

  private:
    // One life: a server and a manager, until the run ends or a fault is found.
    void start_life();
    void end_life();
    std::optional<failure> step();
    std::optional<failure> after_step();
    std::optional<failure> stop_manager();

    // Steps.
    std::optional<failure> command_step(const std::string& line, bool interactive);
    std::optional<failure> client_step();
    std::optional<failure> remote_step();
    std::optional<failure> held_grab_step();
    std::optional<failure> restart_step();
    std::optional<failure> canary_step();

    // Clients.
    client& new_client(bool map_it);
    client* some_client();
    void set_random_property(client& c);
    void configure_flood(client& c);
    void property_flood(client& c);
    void forge_event();
    void send_client_message();
    void drop_dead_clients();

    // Waits for the reply, pressing Escape (now and then another key) while
    // none comes: the command may be reading keys.
    std::optional<remote_reply> answer(remote_request& r, milliseconds limit);
    // Waits for `condition` on connection `d` up to `limit`, and longer while
    // the manager holds the keyboard (it reads keys: one is pressed).
    bool wait_pressing_keys(Display* d, const std::function<bool()>& condition, milliseconds limit);
    void press_some_key();
    std::optional<failure> stderr_faults();
    void note(const std::string& what);
    void report(const failure& f);
    Window random_window();

    options opts_;
    // Source of the random choices in the steps. A seed stands for one sequence of draws, so a
    // draw added, removed or made to depend on timing changes what follows it in the run.
    fuzz::generator gen_;
    std::mt19937 key_rng_{7};
    // The members from here to clients_ are declared in the order they are built. C++ destroys
    // them in reverse, which is the order end_life() uses, so an exception that leaves run() also
    // takes the clients down before the server.
    std::unique_ptr<temp_dir> files_;
    std::unique_ptr<x_server> server_;
    std::unique_ptr<manager> wm_;
    display_ptr dpy_;
    Window root_ = None;
    std::vector<std::unique_ptr<client>> clients_;
    // How many bytes of the current manager's stderr stderr_faults() has searched already.
    std::size_t stderr_seen_ = 0;
    std::deque<std::string> recent_;
    // Counts over the whole run and is what --steps limits, while life_steps_ begins again with
    // each manager and sets the rhythm of the canaries.
    long step_ = 0;
    long life_steps_ = 0;
    int lives_ = 0;
    int failures_ = 0;
    // Steps taken by kind: 0 commands, 1 client actions, 2 remote requests, 3 held grabs, 4
    // restarts, 5 canaries. step() counts and run() prints by these positions, so both must change
    // together.
    long counts_[6] = {};
    int canary_number_ = 0;
};

// Keeps the last 40 notes for report(). A step may write several, so 40 notes can cover fewer than
// 40 steps. Steps note what they do before they wait for an answer, so that a hang shows its
// cause.
void fuzzer::note(const std::string& what) {
    recent_.push_back("[" + std::to_string(step_) + "] " + what);
    if (recent_.size() > 40)
        recent_.pop_front();
}

// Builds a life in the order its parts need each other: the files, then the server, then the
// manager, which is given the server's name and a PATH inside the directory. Throws when the
// manager is not ready within 20 s; run() turns that into a failure, and end_life() clears
// whatever had been built.
void fuzzer::start_life() {
    ++lives_;
    life_steps_ = 0;
    files_ = std::make_unique<temp_dir>();
    const auto& dir = files_->path();
    // Files for `source`: odd ones among ordinary ones.
    write_file(dir / "empty", "");
    write_file(dir / "zero-line",
               std::string("echo aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n\0\n", 47));
    // The length is given because a string built from the literal alone would stop at the zero
    // byte and leave the file empty.
    write_file(dir / "only-zero", std::string("\0", 1));
    // 2 << 20 is 2097152 bytes, 2 MiB, with no newline anywhere.
    write_file(dir / "long-line", std::string(2 << 20, 'y'));
    write_file(dir / "binary", gen_.bytes(4096));
    // A file that sources itself, and below it two that source each other: reading them comes to
    // an end only if the manager limits the nesting.
    write_file(dir / "itself", "source " + (dir / "itself").string() + "\n");
    write_file(dir / "ping", "source " + (dir / "pong").string() + "\n");
    write_file(dir / "pong", "source " + (dir / "ping").string() + "\n");
    write_file(dir / "crlf", "echo crlf\r\nalias fa0 echo\r\n");
    std::filesystem::create_directory(dir / "directory");
    // Nothing here writes to the fifo, so an ordinary open for reading would block and the manager
    // would stop answering. The link below points at itself, and opening it fails with ELOOP.
    mkfifo((dir / "fifo").c_str(), 0600);
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    gen_.source_paths = {(dir / "empty").string(),
                         (dir / "zero-line").string(),
                         (dir / "only-zero").string(),
                         (dir / "long-line").string(),
                         (dir / "binary").string(),
                         (dir / "itself").string(),
                         (dir / "ping").string(),
                         (dir / "crlf").string(),
                         (dir / "commands").string(),
                         (dir / "directory").string(),
                         (dir / "fifo").string(),
                         (dir / "loop").string(),
                         "/dev/zero",
                         "/dev/null",
                         "/dev/urandom",
                         "/nonexistent/file",
                         "",
                         "~"};
    gen_.directories = {dir.string(), (dir / "directory").string(), "/nonexistent", "",
                        (dir / "empty").string()};

    // Made after source_paths and directories are set, so the generator already has this life's
    // paths while it writes these 300 lines. The file's own name is among those paths; it exists
    // by the time the manager starts.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += gen_.command_line() + "\n";
    write_file(dir / "commands", many);
    server_ = std::make_unique<x_server>();
    manager_options m;
    m.display = server_->name();
    m.rc = "";
    // Nothing the manager may start can be found: a shell finds no program.
    m.env = {{"PATH", (dir / "no-programs").string()}, {"SHELL", "/bin/sh"}};
    wm_ = std::make_unique<manager>(m);
    // The new manager has a stderr of its own, so the search starts from its first byte.
    stderr_seen_ = 0;
    auto ready = wm_->wait_ready(20s);
    if (!ready)
        throw std::runtime_error("the manager did not start: " + std::string(ready.message()));
    dpy_ = server_->open();
    root_ = DefaultRootWindow(dpy_.get());
    // Xlib has one such handler for the whole process, so this also covers the connections that
    // new_client() and canary_step() open later.
    XSetIOErrorHandler(ignore_io_error);
}

// Takes the life down from the outside in: connections are closed while the server still runs, the
// manager goes before its server, and the files go last because the manager was started with paths
// into them. Resetting an empty pointer does nothing, so this also serves after a start_life()
// that threw halfway.
void fuzzer::end_life() {
    clients_.clear();
    dpy_.reset();
    wm_.reset();
    server_.reset();
    files_.reset();
}

// The client is on the heap, so the returned reference stays good while clients_ grows and ends
// when the entry is erased.
client& fuzzer::new_client(bool map_it) {
    auto c = std::make_unique<client>();
    c->dpy = server_->open();
    Display* d = c->dpy.get();
    // The handler keeps the bare address. Moving the unique_ptr into clients_ below does not move
    // the client, so the address stays right.
    XSetIOErrorExitHandler(d, note_dead_connection, c.get());
    XSetWindowAttributes a{};
    a.override_redirect = gen_.chance(5) ? True : False;
    a.event_mask = 0;
    // Sizes start at 1 because X refuses a window of width or height 0 with BadValue, and there
    // would then be no window to test with.
    const int w = static_cast<int>(gen_.chance(10) ? gen_.between(1, 30000) : gen_.between(1, 900));
    const int h = static_cast<int>(gen_.chance(10) ? gen_.between(1, 30000) : gen_.between(1, 700));
    Window parent = DefaultRootWindow(d);
    c->win = XCreateWindow(d, parent, static_cast<int>(gen_.between(-2000, 2000)),
                           static_cast<int>(gen_.between(-2000, 2000)), static_cast<unsigned>(w),
                           static_cast<unsigned>(h), static_cast<unsigned>(gen_.between(0, 40)),
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWEventMask, &a);
    // Set before the window is mapped: requests of one connection are handled in order, so the
    // manager finds these properties in place when it hears of the map.
    for (long n = gen_.between(0, 4); n > 0; --n)
        set_random_property(*c);
    if (map_it) {
        XMapWindow(d, c->win);
        c->mapped = true;
    }
    // Nothing above waits for a reply, so without the flush the requests could stay in Xlib's
    // buffer and the manager would see nothing of this client yet.
    XFlush(d);
    note("client " + std::to_string(c->win) + (map_it ? " created and mapped" : " created") +
         (a.override_redirect ? " (override-redirect)" : ""));
    clients_.push_back(std::move(c));
    return *clients_.back();
}

// Null when there are no clients, tested first because the range would otherwise be 0 to -1. The
// client may be dead; callers that have not just run drop_dead_clients() check that.
client* fuzzer::some_client() {
    if (clients_.empty())
        return nullptr;
    return clients_[static_cast<std::size_t>(
                        gen_.between(0, static_cast<long>(clients_.size()) - 1))]
        .get();
}

// Works in two passes. Xlib notices a lost connection only when it uses it, so the round trip of
// XSync makes the exit handler set the flag where needed; then the flagged clients are erased.
// Clients already known dead are left out of the first pass, as their connection must not be used
// again.
void fuzzer::drop_dead_clients() {
    for (auto& c : clients_)
        if (!c->dead) {
            XSync(c->dpy.get(), True); // also throws away whatever events came
        }
    std::erase_if(clients_, [](const std::unique_ptr<client>& c) { return c->dead; });
}

// Rolls 0 and 1 give the root, 2 and 3 the key window, 4 None, 5 a number that may name nothing,
// and 6 to 9 a client's window. With no living client picked the last case falls back to the root,
// so the root comes up more often early in a life.
Window fuzzer::random_window() {
    const long roll = gen_.between(0, 9);
    if (roll < 2)
        return root_;
    if (roll < 4)
        return keys::key_window(dpy_.get());
    if (roll < 5)
        return None;
    if (roll < 6)
        return static_cast<Window>(gen_.between(1, 0x7fffffff));
    if (client* c = some_client(); c && !c->dead)
        return c->win;
    return root_;
}

// Picks name, type, mode and format one after the other. The format does not follow from the type,
// so even a property of the right type may hold items of the wrong size, such as a WM_NAME of type
// STRING in 32-bit units.
void fuzzer::set_random_property(client& c) {
    Display* d = c.dpy.get();
    static const char* const properties[] = {
        "WM_NAME",
        "WM_ICON_NAME",
        "WM_CLASS",
        "WM_NORMAL_HINTS",
        "WM_HINTS",
        "WM_TRANSIENT_FOR",
        "WM_PROTOCOLS",
        "WM_COLORMAP_WINDOWS",
        "WM_CLIENT_LEADER",
        "WM_WINDOW_ROLE",
        "_NET_WM_NAME",
        "_NET_WM_STATE",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_DESKTOP",
        "_NET_WM_STRUT_PARTIAL",
        "_MOTIF_WM_HINTS",
        "PW_COMMAND",
        "WM_STATE",
    };
    static const char* const types[] = {"STRING",        "UTF8_STRING", "INTEGER",       "CARDINAL",
                                        "ATOM",          "WINDOW",      "WM_SIZE_HINTS", "WM_HINTS",
                                        "COMPOUND_TEXT", "WM_STATE"};
    const char* name = properties[gen_.between(0, std::size(properties) - 1)];
    const Atom property = atom(d, name);
    Atom type = atom(d, types[gen_.between(0, std::size(types) - 1)]);
    // Mostly the type the property should have.
    if (gen_.chance(60)) {
        const std::string n = name;
        if (n == "WM_NORMAL_HINTS")
            type = XA_WM_SIZE_HINTS;
        else if (n == "WM_HINTS")
            type = XA_WM_HINTS;
        else if (n == "WM_TRANSIENT_FOR" || n == "WM_COLORMAP_WINDOWS" || n == "WM_CLIENT_LEADER")
            type = XA_WINDOW;
        else if (n == "WM_PROTOCOLS" || n == "_NET_WM_STATE" || n == "_NET_WM_WINDOW_TYPE")
            type = XA_ATOM;
        else if (n == "_NET_WM_DESKTOP" || n == "_NET_WM_STRUT_PARTIAL" || n == "_MOTIF_WM_HINTS")
            type = XA_CARDINAL;
        else if (n == "_NET_WM_NAME")
            type = atom(d, "UTF8_STRING");
        else
            type = XA_STRING;
    }
    // An append must match the type and format of what is there already. Otherwise X refuses it
    // with BadMatch and the property keeps its old value.
    const int mode = gen_.chance(15) ? PropModeAppend : PropModeReplace;
    const long roll = gen_.between(0, 99);
    std::string detail;
    if (roll < 45) {
        // 32-bit items: window ids, atoms, extreme numbers.
        std::vector<long> items(static_cast<std::size_t>(gen_.between(0, 24)));
        for (long& v : items) {
            switch (gen_.between(0, 7)) {
            case 0:
                v = static_cast<long>(c.win);
                break;
            case 1:
                v = static_cast<long>(random_window());
                break;
            case 2:
                v = static_cast<long>(
                    atom(d, gen_.chance(50) ? "WM_DELETE_WINDOW" : "WM_TAKE_FOCUS"));
                break;
            case 3:
                v = gen_.chance(50) ? INT_MAX : INT_MIN;
                break;
            case 4:
                v = -1;
                break;
            default:
                v = gen_.between(-5, 2000);
                break;
            }
        }
        XChangeProperty(d, c.win, property, type, 32, mode,
                        reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        detail = "32 x" + std::to_string(items.size());
    } else if (roll < 55) {
        // The drawn number is doubled so that the bytes make whole 16-bit items: a draw of 7 gives
        // 14 bytes, sent as 7 items.
        std::string data = gen_.bytes(static_cast<std::size_t>(gen_.between(0, 60)) * 2);
        XChangeProperty(d, c.win, property, type, 16, mode,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size() / 2));
        detail = "16 x" + std::to_string(data.size() / 2);
    } else {
        std::string data;
        // Kind 0 is a very long text, 1 and 2 random bytes, 3 and 4 a WM_CLASS value cut short,
        // the rest text from the generator. The class value has 11 bytes, two words each closed by
        // a zero: cut at 5 it is "inst" with its zero and no class, cut at 7 the class is "Cl"
        // without a closing zero.
        const long kind = gen_.between(0, 9);
        if (kind == 0)
            data = std::string(static_cast<std::size_t>(gen_.between(100000, 1 << 20)), 'n');
        else if (kind < 3)
            data = gen_.bytes(static_cast<std::size_t>(gen_.between(0, 64)));
        else if (kind < 5)
            data = std::string("inst\0Class\0", 11)
                       .substr(0, static_cast<std::size_t>(gen_.between(0, 11)));
        else
            data = gen_.hostile_text();
        XChangeProperty(d, c.win, property, type, 8, mode,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        detail = "8 \"" + printable(data, 40) + "\"";
    }
    note("client " + std::to_string(c.win) + " property " + name + " format " + detail);
}

// An event sent to the root as the server would send it, naming any window.
void fuzzer::forge_event() {
    static const int types[] = {CreateNotify,    DestroyNotify,   MapNotify,        UnmapNotify,
                                ConfigureNotify, MapRequest,      ConfigureRequest, PropertyNotify,
                                ClientMessage,   KeyPress,        SelectionRequest, SelectionClear,
                                FocusIn,         FocusOut,        MappingNotify,    ColormapNotify,
                                ReparentNotify,  CirculateRequest};
    // Starts as zeros, so fields that a type's case does not set go out as 0 or None.
    XEvent e{};
    e.type = types[gen_.between(0, std::size(types) - 1)];
    const Window w = random_window();
    // In each of these event structures the first window field lies where xany.window does. For
    // types without a case of their own, such as ReparentNotify, this is the one field filled in;
    // cases whose first window is a parent or the receiver overwrite it.
    e.xany.window = w;
    switch (e.type) {
    case CreateNotify:
        e.xcreatewindow.parent = root_;
        e.xcreatewindow.window = w;
        e.xcreatewindow.override_redirect = gen_.chance(20);
        break;
    case DestroyNotify:
    case UnmapNotify:
    case MapNotify:
    case ConfigureNotify:
        // The four types begin with the same two fields, the window the event is reported to and
        // the window it is about, so one member of the union serves for all of them.
        e.xdestroywindow.event = gen_.chance(50) ? root_ : w;
        e.xdestroywindow.window = w;
        break;
    case MapRequest:
    case ConfigureRequest:
        e.xmaprequest.parent = root_;
        e.xmaprequest.window = w;
        if (e.type == ConfigureRequest) {
            // 127 is the sum of the seven configure bits, so each combination can occur. Sizes
            // travel in 16 bits of the event: 70000 reaches the manager as 4464 and -10 as 65526.
            e.xconfigurerequest.value_mask = static_cast<unsigned long>(gen_.between(0, 127));
            e.xconfigurerequest.width = static_cast<int>(gen_.between(-10, 70000));
            e.xconfigurerequest.height = static_cast<int>(gen_.between(-10, 70000));
            e.xconfigurerequest.border_width = static_cast<int>(gen_.between(-10, 70000));
            e.xconfigurerequest.detail = static_cast<int>(gen_.between(0, 4));
        }
        break;
    case PropertyNotify:
        // This is the property that holds the queue of remote requests, so the manager may be told
        // of a change to it when nothing was queued.
        e.xproperty.atom = gen_.chance(50) ? atom(dpy_.get(), "PW_COMMAND_REQUEST")
                                           : static_cast<Atom>(gen_.between(1, 300));
        e.xproperty.state = gen_.chance(80) ? PropertyNewValue : PropertyDelete;
        break;
    case KeyPress:
        e.xkey.root = root_;
        e.xkey.keycode = static_cast<unsigned>(gen_.between(8, 255));
        e.xkey.state = static_cast<unsigned>(gen_.between(0, 255));
        break;
    case SelectionRequest:
        e.xselectionrequest.owner = keys::key_window(dpy_.get());
        e.xselectionrequest.requestor = w;
        e.xselectionrequest.selection =
            gen_.chance(50) ? XA_PRIMARY : atom(dpy_.get(), "PW_MANAGER_S0");
        e.xselectionrequest.target = static_cast<Atom>(gen_.between(1, 400));
        // 0 is None, which ICCCM allows in a SelectionRequest from an obsolete client; the owner
        // is then to use the target as the property.
        e.xselectionrequest.property = static_cast<Atom>(gen_.between(0, 400));
        break;
    case SelectionClear:
        e.xselectionclear.selection =
            gen_.chance(50) ? XA_PRIMARY : atom(dpy_.get(), "PW_MANAGER_S0");
        break;
    case FocusIn:
    case FocusOut:
        e.xfocus.mode = static_cast<int>(gen_.between(0, 3));
        e.xfocus.detail = static_cast<int>(gen_.between(0, 7));
        break;
    case MappingNotify:
        // 0 to 2 are the modifier, keyboard and pointer requests; 3 is none of them.
        e.xmapping.request = static_cast<int>(gen_.between(0, 3));
        e.xmapping.first_keycode = static_cast<int>(gen_.between(0, 300));
        e.xmapping.count = static_cast<int>(gen_.between(-5, 300));
        break;
    default:
        break;
    }
    const Window target = gen_.chance(80) ? root_ : random_window();
    // With the substructure masks an event sent to the root reaches the client that selected for
    // them there, as a window manager does. With a mask of 0 it would go to the client that
    // created the target window instead.
    XSendEvent(dpy_.get(), target, False,
               gen_.chance(80) ? (SubstructureRedirectMask | SubstructureNotifyMask)
                               : static_cast<long>(gen_.between(0, 0x1ffffff)),
               &e);
    XFlush(dpy_.get());
    note("forged event type " + std::to_string(e.type) + " naming " + std::to_string(w) + " to " +
         std::to_string(target));
}

void fuzzer::send_client_message() {
    static const char* const messages[] = {"WM_CHANGE_STATE",
                                           "WM_PROTOCOLS",
                                           "_NET_ACTIVE_WINDOW",
                                           "_NET_WM_STATE",
                                           "_NET_CLOSE_WINDOW",
                                           "_NET_WM_DESKTOP",
                                           "_NET_CURRENT_DESKTOP",
                                           "_NET_MOVERESIZE_WINDOW",
                                           "_NET_REQUEST_FRAME_EXTENTS",
                                           "PW_COMMAND"};
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = random_window();
    e.xclient.message_type = atom(dpy_.get(), messages[gen_.between(0, std::size(messages) - 1)]);
    // X has formats 8, 16 and 32; 0 and 7 are no formats. 32 stands three times in the list, so it
    // comes up in 3 of 7 messages.
    static const int formats[] = {8, 16, 32, 32, 32, 0, 7};
    e.xclient.format = formats[gen_.between(0, std::size(formats) - 1)];
    // The data is filled as longs whatever the format, and for 8 and 16 the same bytes are sent as
    // smaller items. Half the limits keep the width of the range within a long: with 64 bits, 2^62
    // - 1 minus -2^62 is 2^63 - 1.
    for (long& v : e.xclient.data.l)
        v = gen_.chance(50) ? gen_.between(-2, 5) : gen_.between(LONG_MIN / 2, LONG_MAX / 2);
    XSendEvent(dpy_.get(), gen_.chance(85) ? root_ : random_window(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy_.get());
    note("client message " + std::to_string(e.xclient.message_type) + " format " +
         std::to_string(e.xclient.format) + " about " + std::to_string(e.xclient.window) + " l0 " +
         std::to_string(e.xclient.data.l[0]));
}

// Six of the twelve entries are Escape, so a command reading keys is likely to be left soon, while
// the other keys now and then take it further.
void fuzzer::press_some_key() {
    static const KeySym keys[] = {XK_Escape, XK_Escape, XK_Escape,    XK_Escape,
                                  XK_Escape, XK_Escape, XK_Return,    XK_a,
                                  XK_space,  XK_Tab,    XK_BackSpace, XK_1};
    // Keys come from a generator of their own: how many are pressed depends
    // on timing, and the steps must not.
    const KeySym k = keys[key_rng_() % std::size(keys)];
    keys::tap(dpy_.get(), k);
}

// Gives nothing both when the manager died and when it stayed silent, so callers ask wm_->alive()
// to tell a crash from a hang. With a limit of 15 s the wait ends at 15 s if the keyboard is free,
// and is drawn out to about 75 s while it is held.
std::optional<remote_reply> fuzzer::answer(remote_request& r, milliseconds limit) {
    auto deadline = steady::now() + limit;
    // A manager that holds the keyboard is reading keys, not hung: a hook
    // that prompts, run for each of a storm of windows, takes a key each time.
    const auto hard_deadline = steady::now() + limit + 60s;
    for (milliseconds wait = 30ms;; wait = std::min<milliseconds>(wait * 2, 200ms)) {
        if (auto reply = r.wait_reply(wait))
            return reply;
        // Looked at after the wait for the reply, so an answer sent just before the manager ended
        // still counts.
        if (!wm_->alive())
            return std::nullopt;
        if (steady::now() >= deadline) {
            if (steady::now() >= hard_deadline || !keys::keyboard_grabbed_elsewhere(dpy_.get()))
                return std::nullopt;
            deadline = steady::now() + 1s;
            // The loop doubles this before the next round, so the wait begins again at 30 ms and
            // keys come quickly while the manager is still reading them.
            wait = 15ms;
        }
        press_some_key();
    }
}

// Unlike answer(), this presses a key only while the keyboard is held, so a window that is merely
// slow to be managed gets no stray keys. The condition is watched on connection d, while the keys
// and the test for the grab go through dpy_.
bool fuzzer::wait_pressing_keys(Display* d, const std::function<bool()>& condition,
                                milliseconds limit) {
    auto deadline = steady::now() + limit;
    const auto hard_deadline = deadline + 60s;
    for (;;) {
        if (wait_until(d, condition, 150ms))
            return true;
        if (!wm_->alive())
            return false;
        const bool reading_keys = keys::keyboard_grabbed_elsewhere(dpy_.get());
        if (steady::now() >= deadline) {
            if (!reading_keys || steady::now() >= hard_deadline)
                return false;
            deadline = steady::now() + 1s;
        }
        if (reading_keys)
            press_some_key();
    }
}

std::optional<failure> fuzzer::command_step(const std::string& line, bool interactive) {
    note(std::string("command") + (interactive ? " -i: " : ": ") + printable(line));
    remote_request r(dpy_.get(), root_, line, interactive);
    if (!answer(r, 15s)) {
        if (!wm_->alive())
            return std::nullopt; // after_step reports how it ended
        return failure{"hang", "no reply to the command within 15 s"};
    }
    // Keeps a real dump of the frames for the generator. A failed or empty answer leaves the
    // previous one in place, and a manager that gives none at all is noticed by after_step().
    if (line == "fdump" || (gen_.chance(5) && !interactive)) {
        remote_request dump(dpy_.get(), root_, "fdump");
        if (auto reply = answer(dump, 10s); reply && reply->success && !reply->text.empty())
            gen_.frame_dump = reply->text;
    }
    return std::nullopt;
}

// One action of one client, chosen by a roll from 0 to 109. With fewer than two clients the action
// is to make a new one, so that the actions involving another window soon have one to work with.
// Dead clients are dropped first, so the client picked here was alive a moment ago.
std::optional<failure> fuzzer::client_step() {
    drop_dead_clients();
    client* c = some_client();
    const long roll = gen_.between(0, 109);
    if (!c || roll < 15 || clients_.size() < 2) {
        // Clients come and go: the server takes so many connections, and
        // the windows of each storm stay until their client goes.
        if (clients_.size() >= 14) {
            note("client " + std::to_string(clients_.front()->win) + " and its windows gone");
            // Erasing closes the oldest client's connection, and the server destroys its windows
            // with it. One goes before one comes, so there are at most 14.
            clients_.erase(clients_.begin());
        }
        new_client(gen_.chance(85));
        return std::nullopt;
    }
    Display* d = c->dpy.get();
    const std::string who = "client " + std::to_string(c->win);
    if (roll < 30) {
        set_random_property(*c);
    } else if (roll < 38) {
        XMapWindow(d, c->win);
        c->mapped = true;
        note(who + " mapped");
    } else if (roll < 45) {
        XUnmapWindow(d, c->win);
        // ICCCM asks a client that withdraws its window to send this UnmapNotify to the root as
        // well, because the real event does not come when the window was already unmapped. Leaving
        // it out at times tests the manager with clients that do not.
        if (gen_.chance(60)) {
            XEvent e{};
            e.xunmap.type = UnmapNotify;
            e.xunmap.event = DefaultRootWindow(d);
            e.xunmap.window = c->win;
            XSendEvent(d, DefaultRootWindow(d), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
        c->mapped = false;
        note(who + " unmapped (withdrawn)");
    } else if (roll < 52) {
        XWindowChanges ch{};
        ch.x = static_cast<int>(gen_.between(-40000, 40000));
        ch.y = static_cast<int>(gen_.between(-40000, 40000));
        ch.width = static_cast<int>(gen_.between(1, 32767));
        ch.height = static_cast<int>(gen_.between(1, 32767));
        ch.border_width = static_cast<int>(gen_.between(0, 2000));
        ch.stack_mode = static_cast<int>(gen_.between(0, 4));
        // CWSibling is taken out because no sibling is set in ch, and X would refuse the whole
        // request. A draw of 127 becomes 95; a draw of 32 becomes 0, a request that changes
        // nothing.
        const unsigned mask = static_cast<unsigned>(gen_.between(1, 127)) & ~unsigned(CWSibling);
        XConfigureWindow(d, c->win, mask, &ch);
        note(who + " configured, mask " + std::to_string(mask));
    } else if (roll < 57) {
        XDestroyWindow(d, c->win);
        c->win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
        c->mapped = false;
        note(who + " destroyed; a new window " + std::to_string(c->win));
    } else if (roll < 60) {
        // The client goes away without a word, windows and all.
        note(who + " connection closed");
        // Marking the client dead makes drop_dead_clients() erase it without a sync. Both c and d
        // are gone after that, so the step returns here and does not reach the flush at the end.
        c->dead = true;
        drop_dead_clients();
        return std::nullopt;
    } else if (roll < 70) {
        forge_event();
    } else if (roll < 80) {
        send_client_message();
    } else if (roll < 84) {
        XIconifyWindow(d, c->win, DefaultScreen(d));
        note(who + " iconified");
    } else if (roll < 88) {
        // The pick may be the client itself, and then the parent is the root.
        client* other = some_client();
        Window parent = other && other->win != c->win ? other->win : DefaultRootWindow(d);
        XReparentWindow(d, c->win, parent, static_cast<int>(gen_.between(-50, 50)), 0);
        note(who + " reparented into " + std::to_string(parent));
    } else if (roll < 92) {
        // A burst: many windows at once (a storm), each mapped and some gone again.
        for (int i = 0; i < 30; ++i) {
            Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), i, i, 20, 20, 0, 0, 0);
            XStoreName(d, w, ("storm" + std::to_string(i)).c_str());
            XMapWindow(d, w);
            // Windows 0, 3, 6 and so on to 27 go, 10 of the 30, often before the manager has dealt
            // with their map requests. The other 20 are not recorded anywhere and stay until this
            // connection closes.
            if (i % 3 == 0)
                XDestroyWindow(d, w);
        }
        note(who + " storm of 30 windows");
    } else if (roll < 96) {
        // The owner may be the window itself, None, a number that names nothing, or a window that
        // is transient for this one in turn, so the manager can meet a cycle.
        XSetTransientForHint(d, c->win, random_window());
        note(who + " transient for another window");
    } else if (roll < 100) {
        XRaiseWindow(d, c->win);
        note(who + " raised");
    } else if (roll < 105) {
        configure_flood(*c);
    } else {
        property_flood(*c);
    }
    XFlush(d);
    return std::nullopt;
}

// One client's flood of configure requests, all sent before the manager has
// answered any: for its own window, now and then another's, with a raise
// among them and, in some floods, a title change after every few requests.
void fuzzer::configure_flood(client& c) {
    Display* d = c.dpy.get();
    client* other = some_client();
    const Window second = other && !other->dead ? other->win : c.win;
    const long n = gen_.between(1000, 60000);
    const unsigned mask = static_cast<unsigned>(gen_.between(1, 127)) & ~unsigned(CWSibling);
    // 0 means no titles. With 4, requests 0, 4, 8 and so on are each followed by a new title.
    const long titled_every = gen_.chance(30) ? gen_.between(1, 8) : 0;
    const bool two_windows = gen_.chance(20);
    const long base = gen_.between(-40000, 40000);
    for (long i = 0; i < n; ++i) {
        XWindowChanges ch{};
        // The values come from i and not from the generator, so a flood uses few draws however
        // long it is, and neighbouring requests differ. For base 0 and i = 1000: x 0, y -223,
        // width 7001, height 13001, border 0, stacked below. The remainder keeps sizes between 1
        // and 32767.
        ch.x = static_cast<int>(base + i % 1000);
        ch.y = static_cast<int>(base - i % 777);
        ch.width = static_cast<int>(1 + (i * 7) % 32767);
        ch.height = static_cast<int>(1 + (i * 13) % 32767);
        ch.border_width = static_cast<int>(i % 50);
        ch.stack_mode = i % 97 == 0 ? Above : Below;
        // With two windows the even requests go to the client's own and the odd ones to the
        // second, so requests for the two alternate in the manager's queue.
        XConfigureWindow(d, two_windows && i % 2 ? second : c.win, mask, &ch);
        if (titled_every && i % titled_every == 0)
            XStoreName(d, c.win, ("flooding " + std::to_string(i)).c_str());
    }
    note("client " + std::to_string(c.win) + " configure flood of " + std::to_string(n) +
         ", mask " + std::to_string(mask) + (two_windows ? ", two windows" : "") +
         (titled_every ? ", a title every " + std::to_string(titled_every) : ""));
}

// One client's flood of changes of one property (or of both names, as
// toolkits write them), good values and bad, all sent at once.
void fuzzer::property_flood(client& c) {
    Display* d = c.dpy.get();
    static const char* const properties[] = {
        "WM_NAME",      "_NET_WM_NAME",  "WM_NORMAL_HINTS",       "WM_HINTS", "WM_TRANSIENT_FOR",
        "WM_PROTOCOLS", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "WM_CLASS", "_NET_WM_STATE"};
    const char* name = properties[gen_.between(0, std::size(properties) - 1)];
    const Atom property = atom(d, name);
    const Atom net_wm_name = atom(d, "_NET_WM_NAME");
    const Atom utf8 = atom(d, "UTF8_STRING");
    const bool both_names = gen_.chance(30);
    const bool deletes = gen_.chance(10);
    const long n = gen_.between(1000, 20000);
    const long start = gen_.between(-5, 2000);
    const Atom numbers = gen_.chance(50) ? XA_CARDINAL : XA_WINDOW;
    for (long i = 0; i < n; ++i) {
        // Changes 2, 5, 8 and so on delete the property and the next one sets it again, so the
        // manager may read it after it has gone.
        if (deletes && i % 3 == 2) {
            XDeleteProperty(d, c.win, property);
        } else if (std::strcmp(name, "WM_NAME") == 0 || std::strcmp(name, "WM_CLASS") == 0) {
            const std::string text = "flood " + std::to_string(i);
            XChangeProperty(d, c.win, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else if (std::strcmp(name, "_NET_WM_NAME") == 0) {
            const std::string text = "fl\xc3\xb6od " + std::to_string(i);
            XChangeProperty(d, c.win, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            // Numbers of every size, as many as the property holds or fewer.
            long items[18];
            for (long k = 0; k < 18; ++k)
                items[k] = start + i * (k + 1);
            // i % 19 runs from 0 to 18, and 18 is the size of the array, so the count never passes
            // its end. At i = 10 with start 100 the property holds ten numbers, 110 to 200; at i =
            // 19 it is empty.
            XChangeProperty(d, c.win, property, numbers, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items),
                            static_cast<int>(i % 19));
        }
        if (both_names)
            XChangeProperty(d, c.win, net_wm_name, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>("both"), 4);
    }
    note("client " + std::to_string(c.win) + " flood of " + std::to_string(n) + " changes of " +
         name + (both_names ? " and _NET_WM_NAME" : "") +
         (deletes ? ", deleted now and then" : ""));
}

std::optional<failure> fuzzer::remote_step() {
    using namespace std::string_literals;
    Display* d = dpy_.get();
    const Atom queue = atom(d, "PW_COMMAND_REQUEST");
    const long roll = gen_.between(0, 99);
    // Requests that are owed a reply, awaited together at the end. Branches that wait for
    // themselves, or whose action earns no reply, leave this empty.
    std::vector<std::unique_ptr<remote_request>> waiting;
    if (roll < 35) {
        // A raw command property of any type, format and bytes.
        raw_property p;
        static const Atom types[] = {XA_STRING,  XA_STRING, XA_STRING,
                                     XA_INTEGER, XA_WINDOW, XA_ATOM};
        p.type = types[gen_.between(0, std::size(types) - 1)];
        static const int formats[] = {8, 8, 8, 16, 32};
        p.format = formats[gen_.between(0, std::size(formats) - 1)];
        const long kind = gen_.between(0, 5);
        if (kind == 0)
            p.data = gen_.bytes(static_cast<std::size_t>(gen_.between(0, 40)));
        else if (kind == 1)
            p.data = std::string(1, static_cast<char>(gen_.between(0, 3))) + gen_.command_line();
        else if (kind == 2)
            p.data =
                "\0"s + std::string(static_cast<std::size_t>(gen_.between(100000, 1 << 20)), 'x');
        else
            p.data = std::string(1, static_cast<char>(gen_.between(0, 1))) + gen_.command_line() +
                     '\0' + (gen_.chance(30) ? gen_.bytes(8) : "");
        if (p.format == 16 && p.data.size() % 2)
            p.data += '\0';
        // Rounds up to whole 32-bit items with zero bytes: 5 bytes become (5 + 3) / 4 * 4 = 8. The
        // lines before do the same for 16-bit items.
        if (p.format == 32)
            p.data.resize((p.data.size() + 3) / 4 * 4);
        note("raw request type " + std::to_string(p.type) + " format " + std::to_string(p.format) +
             " \"" + printable(p.data, 60) + "\"");
        waiting.push_back(std::make_unique<remote_request>(d, root_, p));
    } else if (roll < 55) {
        // Entries of other lengths around a real request.
        auto real = std::make_unique<remote_request>(d, root_,
                                                     command_property(gen_.command_line()), false);
        // A queue entry is the 4 bytes of the window id in a property of format 8, so the server
        // stores them as they are and does not swap their order.
        const std::uint32_t id = static_cast<std::uint32_t>(real->window());
        const std::string entry(reinterpret_cast<const char*>(&id), 4);
        const std::string junk = gen_.bytes(static_cast<std::size_t>(gen_.between(1, 11)));
        std::string all = gen_.chance(50) ? junk + entry : entry + junk;
        // Holding the server keeps other clients, the manager among them, from acting between the
        // two appends, so it finds the junk and the entry together. With 5 junk bytes the entry
        // starts one byte off a multiple of 4. The flush must follow the ungrab, which would
        // otherwise sit in the buffer with the server still held.
        XGrabServer(d);
        XChangeProperty(d, root_, queue, XA_WINDOW, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(junk.data()),
                        static_cast<int>(junk.size()));
        XChangeProperty(d, root_, queue, XA_WINDOW, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(entry.data()), 4);
        XUngrabServer(d);
        XFlush(d);
        note("queue: " + std::to_string(junk.size()) + " junk bytes, then a request");
        // The real one must be answered: the junk may not shift it.
        if (!answer(*real, 15s) && wm_->alive())
            return failure{"lost request",
                           "a request queued after a misaligned append got no reply"};
    } else if (roll < 70) {
        // Ids that are no request: None, the root, clients, random numbers.
        std::vector<Window> ids;
        for (long n = gen_.between(1, 8); n > 0; --n)
            ids.push_back(random_window());
        append_request_queue(d, root_, ids);
        note("queue: " + std::to_string(ids.size()) + " ids of windows that are no requests");
    } else if (roll < 78) {
        // The queue itself of another type or format.
        std::string data = gen_.bytes(static_cast<std::size_t>(gen_.between(0, 16)) * 4);
        const Atom type = gen_.chance(50) ? XA_STRING : XA_WINDOW;
        const int format = gen_.chance(50) ? 32 : 16;
        XChangeProperty(d, root_, queue, type, format,
                        gen_.chance(50) ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size() / static_cast<std::size_t>(format / 8)));
        XFlush(d);
        note("queue replaced: type " + std::to_string(type) + " format " + std::to_string(format));
        // Until the manager drops it, every append of a well-behaved client
        // fails (BadMatch): the manager must drop it at once.
        auto broken = [&] {
            Atom t = None;
            int f = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, root_, queue, 0, 0, False, AnyPropertyType, &t, &f, &n, &after,
                               &data);
            if (data)
                XFree(data);
            return t != None && (t != XA_WINDOW || f != 8);
        };
        if (!wait_pressing_keys(
                d, [&] { return !broken(); }, 5s) &&
            wm_->alive())
            return failure{"broken queue", "a queue of the wrong type stayed on the root"};
    } else if (roll < 86) {
        // A request whose window goes before it is read.
        remote_request r(d, root_, gen_.command_line());
        // No answer is awaited, since the window that would carry it is gone. What matters is that
        // the manager survives, which after_step() checks.
        r.destroy();
        note("request destroyed at once");
    } else {
        // Many requests at once.
        const long n = gen_.between(2, 20);
        for (long i = 0; i < n; ++i)
            waiting.push_back(
                std::make_unique<remote_request>(d, root_, gen_.command_line(), gen_.chance(10)));
        note("burst of " + std::to_string(n) + " requests");
    }
    // The time for a request starts when its turn comes, so the later ones in a burst have also
    // had the time spent on those before them.
    for (auto& r : waiting)
        if (!answer(*r, 15s) && wm_->alive())
            return failure{"hang", "a queued request got no reply within 15 s"};
    return std::nullopt;
}

std::optional<failure> fuzzer::held_grab_step() {
    // A connection of its own that goes with the step.
    display_ptr locker = server_->open();
    Display* d = locker.get();
    // The grab fails when someone else, such as the manager, already holds the keyboard. The first
    // check below then proves nothing, so it asks for GrabSuccess.
    const int status =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(d, False);
    const std::string line = gen_.modal_command_line();
    note("keyboard held by another client; " + line);
    remote_request r(dpy_.get(), root_, line, true);
    // While the keyboard is held elsewhere no key can reach the manager: a
    // command that waits for one would never answer.
    std::optional<remote_reply> reply = r.wait_reply(5s);
    XUngrabKeyboard(d, CurrentTime);
    // The round trip makes sure the server has released the keyboard before answer() starts
    // pressing keys.
    XSync(d, False);
    if (status == GrabSuccess && !reply && wm_->alive())
        return failure{"hang",
                       "'" + line + "' waited for a key while another client held the keyboard"};
    if (!reply && !answer(r, 10s) && wm_->alive())
        return failure{"hang", "'" + line + "' did not answer after the keyboard was free again"};
    return std::nullopt;
}

std::optional<failure> fuzzer::restart_step() {
    note("restart");
    remote_request r(dpy_.get(), root_, "restart");
    // The result is not looked at, since the manager may be replaced before it replies. The loop
    // below decides whether it came back, and if it died instead after_step() reports that.
    answer(r, 10s);
    // Asked again and again, with keys pressed meanwhile: the restart hook
    // may read keys, and a request queued while the old image went may go
    // unanswered.
    const auto deadline = steady::now() + 30s;
    while (wm_->alive() && steady::now() < deadline) {
        remote_request ping(dpy_.get(), root_, "version");
        if (answer(ping, 2s))
            return std::nullopt;
    }
    if (wm_->alive())
        return failure{"restart", "the manager did not come back within 30 s"};
    return std::nullopt;
}

// Checks that the manager still does its work and not merely answers: it must manage a fresh,
// well-behaved window, and a separate paneward process must find it. The window's client is kept
// out of clients_, so no other step has touched it.
std::optional<failure> fuzzer::canary_step() {
    const std::string name = "canary-" + std::to_string(++canary_number_);
    note("canary " + name);
    auto c = std::make_unique<client>();
    c->dpy = server_->open();
    Display* d = c->dpy.get();
    XSetIOErrorExitHandler(d, note_dead_connection, c.get());
    c->win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 120, 80, 0, 0, 0);
    XStoreName(d, c->win, name.c_str());
    XMapWindow(d, c->win);
    XFlush(d);
    const Atom wm_state = atom(d, "WM_STATE");
    std::optional<long> state;
    auto done = [&] {
        // A command or hook may have killed this client. There is then nothing left to wait for,
        // and the check of the window is passed over without a failure.
        if (c->dead)
            return true;
        auto p = read_property(d, c->win, wm_state, wm_state);
        if (p && p->size() >= 4) {
            long v = 0;
            std::memcpy(&v, p->data(), std::min(sizeof v, p->size()));
            state = v;
        }
        // Being managed shows as WM_STATE set to 1 (normal) or 3 (iconic); withdrawn, 0, goes on
        // waiting.
        return state == NormalState || state == IconicState;
    };
    // The new window may run a hook that reads keys (switchwin, say): the
    // manager then waits for one before it goes on.
    // A loaded machine and the sanitizers can make a manager of hundreds of
    // windows slow: a window managed late is noted, one never managed fails.
    bool managed = wait_pressing_keys(d, done, 5s);
    if (!managed && wm_->alive()) {
        managed = wait_pressing_keys(d, done, 30s);
        if (managed)
            note(name + " managed only after more than 5 s");
    }
    const bool killed = c->dead;
    if (!c->dead)
        XDestroyWindow(d, c->win);
    c.reset();
    if (!killed && !managed && wm_->alive())
        return failure{"lost window", "a fresh window was not managed within 35 s"};

    // The real client finds the manager through its selection.
    spawn_options s;
    s.argv = {paneward_binary(), "-d", server_->name(), "-c", "version"};
    s.stderr_to = files_->path() / "client.err";
    process p(s);
    const auto deadline = steady::now() + 15s;
    std::optional<int> status;
    // The client waits on the manager, which may be reading keys, so keys are pressed here as
    // well.
    while (!(status = p.wait(100ms)) && steady::now() < deadline)
        press_some_key();
    if (!status)
        return failure{"hang", "paneward -c version did not return within 15 s"};
    const std::string err = read_file(files_->path() / "client.err");
    if (err.find("no paneward manager") != std::string::npos)
        return failure{"lost selection", "paneward -c no longer finds the manager: " + err};
    return std::nullopt;
}

std::optional<failure> fuzzer::stderr_faults() {
    const std::string all = wm_->stderr_text();
    // A text shorter than what was already searched must have begun anew. It is searched from the
    // start, since substr() throws for a position past the end.
    if (all.size() < stderr_seen_)
        stderr_seen_ = 0;
    const std::string fresh = all.substr(stderr_seen_);
    stderr_seen_ = all.size();
    // The detail starts up to 200 bytes before the match for context: a match at 1000 is shown
    // from 800, one at 50 from 0.
    for (const char* pattern : fault_patterns)
        if (auto at = fresh.find(pattern); at != std::string::npos)
            return failure{"sanitizer or library report",
                           fresh.substr(at > 200 ? at - 200 : 0, 6000)};
    return std::nullopt;
}

std::optional<failure> fuzzer::after_step() {
    // Comes before the test for life because a sanitizer writes its report and then ends the
    // process: the report says more than the exit status. It is repeated below since both may
    // happen during the wait for the reply.
    if (auto f = stderr_faults())
        return f;
    if (!wm_->alive())
        return failure{"crash", "the manager exited: " + describe_status(wm_->exit_status())};
    remote_request r(dpy_.get(), root_, "version");
    if (!answer(r, 8s)) {
        if (auto f = stderr_faults())
            return f;
        if (!wm_->alive())
            return failure{"crash", "the manager exited: " + describe_status(wm_->exit_status())};
        return failure{"hang", "no answer to a remote command within 8 s"};
    }
    return std::nullopt;
}

std::optional<failure> fuzzer::step() {
    ++step_;
    ++life_steps_;
    // Steps 40, 80 and so on of a life are canaries, decided by the count and not by a draw.
    if (life_steps_ % 40 == 0) {
        ++counts_[5];
        return canary_step();
    }
    // Out of 1000 rolls 550 are commands, 270 client actions, 150 remote requests, 27 held grabs
    // and 3 restarts. The last two are rare because they can take many seconds each.
    const long roll = gen_.between(0, 999);
    if (roll < 550) {
        ++counts_[0];
        // Drawn in a statement of its own because C++ does not fix the order in which arguments
        // are evaluated, and a seed must give the same draws in the same order.
        const bool interactive = gen_.chance(15);
        return command_step(gen_.chance(3) ? gen_.modal_command_line() : gen_.command_line(),
                            interactive);
    }
    if (roll < 820) {
        ++counts_[1];
        return client_step();
    }
    if (roll < 970) {
        ++counts_[2];
        return remote_step();
    }
    if (roll < 997) {
        ++counts_[3];
        return held_grab_step();
    }
    ++counts_[4];
    return restart_step();
}

// SIGTERM ends the manager as `quit` does: status 0, and in the sanitizer
// build nothing leaked.
std::optional<failure> fuzzer::stop_manager() {
    note("SIGTERM");
    clients_.clear();
    wm_->signal(SIGTERM);
    // A command still reading keys ends at a key.
    std::optional<int> status;
    const auto deadline = steady::now() + 20s;
    while (!(status = wm_->wait_exit(200ms)) && steady::now() < deadline)
        press_some_key();
    // Searched before the status is judged: a leak report also changes the exit status, and the
    // report is the more useful of the two.
    if (auto f = stderr_faults())
        return f;
    if (!status)
        return failure{"hang", "SIGTERM did not end the manager within 20 s"};
    if (exit_code(status) != 0)
        return failure{"exit", "SIGTERM ended the manager with " + describe_status(status)};
    return std::nullopt;
}

// Where a hung manager waits, if gdb is at hand.
std::string stack_of(pid_t pid) {
    // Attaching stops the manager while gdb prints the stacks of its threads. Of the output only
    // the frames are kept, the lines that begin with '#'.
    program_result r = run_program(
        {"gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt"}, 30s);
    if (r.exit_code() != 0 && r.out.empty())
        return "(no stack: gdb " + describe_status(r.wait_status) + ")";
    std::string stack;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '#')
            stack += line + "\n";
    return stack;
}

// Has to run before end_life(), as it reads the manager's stderr and, for a hang, its stack. After
// a failed start there may be no manager, hence the tests of wm_. The report file is appended to,
// so it gathers the failures of several runs.
void fuzzer::report(const failure& f) {
    ++failures_;
    std::ostringstream out;
    out << "fuzz: FAILURE " << failures_ << " at step " << step_ << " (seed " << opts_.seed
        << ", life " << lives_ << ", step " << life_steps_ << " of it): " << f.kind << "\n"
        << f.detail << "\n";
    if (f.kind == "hang" && wm_ && wm_->alive())
        out << "--- where the manager waits:\n" << stack_of(wm_->pid());
    out << "--- the last steps:\n";
    for (const std::string& s : recent_)
        out << "  " << s << "\n";
    if (wm_) {
        const std::string err = wm_->stderr_text();
        // Shows the last 4000 bytes. The comparison comes first because the size is unsigned and a
        // smaller one minus 4000 would wrap to a huge position.
        out << "--- manager stderr (end):\n"
            << err.substr(err.size() > 4000 ? err.size() - 4000 : 0) << "\n";
    }
    std::cerr << out.str() << std::flush;
    if (!opts_.report.empty()) {
        std::ofstream file(opts_.report, std::ios::app);
        file << out.str() << "\n";
    }
}

int fuzzer::run() {
    const auto start = steady::now();
    const auto end = start + std::chrono::milliseconds(static_cast<long>(opts_.seconds * 1000));
    // Asked between steps and not during one, so a step that waits long can carry the run past its
    // end.
    auto out_of_time = [&] {
        return steady::now() >= end || (opts_.steps >= 0 && step_ >= opts_.steps);
    };
    // Each round is one life. As long as nothing fails a single life lasts the whole run; with
    // --keep-going a failure is followed by a new server and manager, and the draws go on from
    // where they were.
    while (!out_of_time()) {
        std::optional<failure> found;
        try {
            start_life();
        } catch (const std::exception& e) {
            found = failure{"start", e.what()};
        }
        while (!found && !out_of_time()) {
            try {
                found = step();
                if (!found)
                    found = after_step();
            } catch (const std::exception& e) {
                found = failure{"harness", e.what()};
            }
            if (step_ % 500 == 0)
                std::cerr << "fuzz: " << step_ << " steps, "
                          << std::chrono::duration_cast<std::chrono::seconds>(steady::now() - start)
                                 .count()
                          << " s, " << failures_ << " failures\n"
                          << std::flush;
        }
        // Only a manager with no failure against it is asked to stop in good order; after a
        // failure end_life() takes it away.
        if (!found && wm_ && wm_->alive())
            found = stop_manager();
        if (found)
            report(*found);
        end_life();
        if (found && !opts_.keep_going)
            break;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(steady::now() - start).count();
    std::cerr << "fuzz: seed " << opts_.seed << ": " << step_ << " steps in " << seconds << " s, "
              << lives_ << " managers (commands " << counts_[0] << ", client actions " << counts_[1]
              << ", remote requests " << counts_[2] << ", held grabs " << counts_[3]
              << ", restarts " << counts_[4] << ", canaries " << counts_[5] << "); " << failures_
              << " failures\n";
    // 0 for no failures and 1 for some; main() uses 2 when the run itself could not be carried
    // out.
    return failures_ == 0 ? 0 : 1;
}

options parse(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i onto it, so the loop does not read it as an option:
        // for "--seed 7" with i = 1 it returns "7" and the loop goes on at 3. A value that is no
        // number makes the conversion throw, which main() reports.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        // Later options win, and --seconds and --minutes set the same field: "--seconds 30
        // --minutes 2" runs for 120 seconds.
        if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--seconds")
            o.seconds = std::stod(value());
        else if (a == "--minutes")
            o.seconds = std::stod(value()) * 60;
        else if (a == "--steps")
            o.steps = std::stol(value());
        else if (a == "--keep-going")
            o.keep_going = true;
        else if (a == "--report")
            o.report = value();
        else
            throw std::invalid_argument("unknown argument " + a);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    try {
        fuzzer f(parse(argc, argv));
        return f.run();
    } catch (const std::exception& e) {
        std::cerr << "fuzz: " << e.what() << "\n";
        return 2;
    }
}
