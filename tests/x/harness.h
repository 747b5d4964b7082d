// The integration-test harness: child processes, X servers, the manager under
// test, its remote command channel and a few client windows.
//
// Everything here is bounded in time and cleans up after itself: each child
// runs in its own process group that dies with the test binary, every wait has
// a deadline, and destructors kill and reap whatever is still running.
#pragma once

// GoogleTest comes before Xlib, whose macros (None, Bool, Status) would
// otherwise clash with names inside GoogleTest's headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

// The paneward binary the tests drive (set by the build).
const std::string& paneward_binary();

// ---------------------------------------------------------------------------
// Files and directories

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------
// Child processes

// One environment change: a value sets the variable, nullopt removes it.
using env_change = std::pair<std::string, std::optional<std::string>>;

struct spawn_options {
    std::vector<std::string> argv;    // argv[0] is looked up on PATH when it has no slash
    std::vector<env_change> env;      // applied on top of the test binary's environment
    std::filesystem::path stdout_to;  // empty: /dev/null
    std::filesystem::path stderr_to;  // empty: /dev/null
    std::vector<int> keep_fds;        // descriptors the child inherits (all others are closed)
    std::filesystem::path cwd;        // empty: the test binary's working directory
    std::vector<int> ignored_signals; // started with these ignored (all others default)
};

// A child process in a process group of its own, killed (SIGKILL to the whole
// group) and reaped on destruction, and killed by the kernel if the test
// binary dies first.
class process {
  public:
    process() = default;
    explicit process(const spawn_options& options); // throws std::runtime_error
    ~process();
    process(process&& other) noexcept;
    process& operator=(process&& other) noexcept;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // True while the child has not exited (reaps it when it has).
    bool running();
    // Waits until the child exits; its wait status, or nullopt on time-out.
    std::optional<int> wait(milliseconds timeout);
    // The wait status once the child has been reaped.
    std::optional<int> status() const { return status_; }
    // Sends a signal to the child's whole process group.
    void signal_group(int sig);
    // SIGTERM, up to `grace` for it to exit, then SIGKILL; returns the status.
    int stop(milliseconds grace = 3s);
    // A descriptor that becomes readable when the child exits (-1 if the
    // kernel offers none; callers then fall back to short waits).
    int exit_fd() const { return pidfd_; }

  private:
    void reap(int status);
    void release();
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
};

// "exit 1", "killed by signal 9", ... for messages.
std::string describe_status(std::optional<int> wait_status);
// The exit code, or -1 when the process did not exit normally.
int exit_code(std::optional<int> wait_status);

// What a finished (or timed-out and killed) program left behind.
struct program_result {
    std::optional<int> wait_status; // nullopt: it had to be killed after the time-out
    std::string out;
    std::string err;
    milliseconds elapsed{0};
    bool timed_out() const { return !wait_status.has_value(); }
    int exit_code() const { return harness::exit_code(wait_status); }
};
void PrintTo(const program_result& result, std::ostream* os);

// A program started now and collected later (for several at once).
class running_program {
  public:
    running_program(std::vector<std::string> argv, std::vector<env_change> env = {});
    // Waits up to `timeout`; kills the program if it is still running then.
    program_result finish(milliseconds timeout);

  private:
    std::unique_ptr<temp_dir> dir_;
    process proc_;
    steady::time_point start_;
};

program_result run_program(std::vector<std::string> argv, milliseconds timeout = 10s,
                           std::vector<env_change> env = {});
// Whether `program` is on PATH (for tests that skip without it).
bool installed(const std::string& program);

// Runs `paneward <args>` (client mode, -h, -v, ...). DISPLAY is removed from
// its environment unless `env` sets it, so a forgotten -d never reaches a
// real display. A client still running after `timeout` is killed and the
// current test fails.
program_result run_client(std::vector<std::string> args, milliseconds timeout = 10s,
                          std::vector<env_change> env = {});

// The version string the binary reports with -v ("paneward <version>").
const std::string& binary_version();

// ---------------------------------------------------------------------------
// X connections

struct display_closer {
    void operator()(Display* d) const;
};
using display_ptr = std::unique_ptr<Display, display_closer>;

// Opens a connection (throws on failure). The harness installs an X error
// handler that records errors instead of ending the test binary.
display_ptr open_display(const std::string& name);

// Counts the X errors received on any connection of this process while it
// lives; `sync()` first makes sure the server has answered everything.
class x_error_trap {
  public:
    explicit x_error_trap(Display* display);
    ~x_error_trap();
    // XSync, then the number of errors seen since construction.
    int errors();
    unsigned char last_error_code() const;

  private:
    Display* display_;
    int start_count_;
};

Atom intern(Display* display, const char* name);

// Waits for an event that `match` accepts, taking it out of the queue and
// leaving all others queued. False after `timeout`.
bool wait_for_event(Display* display, const std::function<bool(const XEvent&)>& match, XEvent* out,
                    milliseconds timeout);

// Re-checks `condition` after each burst of X traffic and at short intervals
// until it holds or `timeout` passes. For server-side states that no event
// announces to this connection.
bool wait_until(Display* display, const std::function<bool()>& condition, milliseconds timeout);

// ---------------------------------------------------------------------------
// X servers

struct screen_size {
    int width = 1024;
    int height = 768;
    int depth = 24;
};

struct server_options {
    std::vector<screen_size> screens{screen_size{}};
    // Xinerama heads side by side on one X screen: an Xephyr with one
    // -screen per head and +xinerama, running inside an Xvfb.
    bool xinerama = false;
    // One screen whose size `xrandr -s WxH` changes: an Xephyr with
    // -resizeable inside an Xvfb (sizes up to 1600x1200).
    bool resizeable = false;
    // Xorg with the dummy video driver: heads DUMMY0 (1024x768, on at the
    // start) to DUMMY15 that xrandr turns on and off, with RandR's
    // notifications. Needs root; see dummy_driver_missing().
    bool dummy_driver = false;
    // The plain Xvfb also listens on TCP (port 6000 + N), as a display that
    // ssh forwards is reached.
    bool tcp = false;
};

// Why the dummy-driver server cannot run here, or nullopt when it can.
std::optional<std::string> dummy_driver_missing();

class x_server {
  public:
    explicit x_server(server_options options = {}); // throws std::runtime_error
    ~x_server() = default;
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    // ":N" of the server the tests talk to (the Xephyr for Xinerama).
    const std::string& name() const { return name_; }
    bool alive() { return server_.running(); }
    pid_t pid() const { return server_.pid(); }
    display_ptr open() const { return open_display(name_); }

  private:
    std::unique_ptr<temp_dir> dir_;
    std::optional<process> outer_; // the Xvfb hosting the Xephyr
    std::string outer_name_;
    process server_;
    std::string name_;
};

// ---------------------------------------------------------------------------
// The remote command channel, seen from a client

// What came back in PW_COMMAND_RESULT.
struct remote_reply {
    bool has_text = false; // false: the empty reply (no output text)
    bool success = false;  // meaningful only with text
    std::string text;
    friend bool operator==(const remote_reply& a, const remote_reply& b) {
        if (a.has_text != b.has_text)
            return false;
        return !a.has_text || (a.success == b.success && a.text == b.text);
    }
};
inline remote_reply no_text() {
    return {};
}
inline remote_reply ok(std::string text) {
    return {true, true, std::move(text)};
}
inline remote_reply fail(std::string text) {
    return {true, false, std::move(text)};
}
void PrintTo(const remote_reply& reply, std::ostream* os);

// Exactly what is written into PW_COMMAND. For format 16 and 32 the data is
// taken as native 16- or 32-bit units.
struct raw_property {
    Atom type = XA_STRING;
    int format = 8;
    std::string data;
};

// The well-formed request: flag byte, command line, terminating zero.
raw_property command_property(std::string_view command, bool interactive = false);

// One request window. It is created at once; the command (if any) is written
// and the window appended to the root's queue unless `enqueue` is false.
class remote_request {
  public:
    remote_request(Display* display, Window root, std::optional<raw_property> command,
                   bool enqueue = true);
    remote_request(Display* display, Window root, std::string_view command,
                   bool interactive = false);
    ~remote_request();
    remote_request(const remote_request&) = delete;
    remote_request& operator=(const remote_request&) = delete;

    Window window() const { return window_; }
    void enqueue();
    // Destroys the window now (a request that vanished before it was read).
    void destroy();
    // Waits for PW_COMMAND_RESULT to get a value and reads it; nullopt when
    // nothing answers within `timeout`.
    std::optional<remote_reply> wait_reply(milliseconds timeout = 5s);
    // Whether an answer has arrived, without waiting (reads what is queued).
    bool answered();

  private:
    void take_reply();
    Display* display_;
    Window root_;
    Window window_ = None;
    std::optional<remote_reply> reply_;
};

// Sends one command and waits for its reply.
std::optional<remote_reply> remote_command(Display* display, Window root, std::string_view command,
                                           bool interactive = false, milliseconds timeout = 5s);

// Appends window ids to PW_COMMAND_REQUEST as the protocol does (4 native
// bytes each, format 8), e.g. ids of windows that do not exist.
void append_request_queue(Display* display, Window root, std::span<const Window> ids);

// ---------------------------------------------------------------------------
// The manager under test

struct manager_options {
    std::string display;                  // ":N"
    std::optional<int> screen;            // adds -s N; remote commands then go to that root
    std::vector<std::string> args;        // further arguments, after -d (and -s)
    std::optional<std::string> rc;        // content of $HOME/.panewardrc; nullopt: no such file
    std::optional<std::string> system_rc; // content of $ETC/panewardrc; nullopt: no such file
    bool set_home = true;                 // false: HOME is removed from the environment
    std::vector<int> ignored_signals;     // started with these signals ignored
    std::vector<env_change> env;          // applied last
};

class manager {
  public:
    explicit manager(manager_options options); // starts it; throws if it cannot be spawned
    ~manager();
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;

    // Succeeds once the manager answers `version` over the remote channel.
    // Fails early, with the manager's stderr, if it exits meanwhile.
    ::testing::AssertionResult wait_ready(milliseconds timeout = 10s);
    // Succeeds if the manager is alive and answers a remote command.
    ::testing::AssertionResult responsive(milliseconds timeout = 5s);

    bool alive() { return proc_.running(); }
    std::optional<int> wait_exit(milliseconds timeout) { return proc_.wait(timeout); }
    std::optional<int> exit_status() const { return proc_.status(); }
    void signal(int sig) { proc_.signal_group(sig); }
    pid_t pid() const { return proc_.pid(); }

    std::string stdout_text() const { return read_file(stdout_path()); }
    std::string stderr_text() const { return read_file(stderr_path()); }
    std::filesystem::path stdout_path() const { return dir_ / "stdout"; }
    std::filesystem::path stderr_path() const { return dir_ / "stderr"; }

    // Its private HOME (exists even when HOME is not passed on).
    std::filesystem::path home() const { return dir_ / "home"; }
    // Its private ETC directory.
    std::filesystem::path etc() const { return dir_ / "etc"; }
    // A scratch directory for files a test hands to the manager.
    std::filesystem::path scratch() const { return dir_ / "scratch"; }
    const manager_options& options() const { return options_; }

  private:
    manager_options options_;
    temp_dir work_;
    std::filesystem::path dir_;
    process proc_;
};

// ---------------------------------------------------------------------------
// Client windows

struct window_options {
    std::string name;     // WM_NAME; empty: not set
    std::string instance; // WM_CLASS res_name; both empty: WM_CLASS not set
    std::string klass;    // WM_CLASS res_class
    int x = 0;
    int y = 0;
    unsigned width = 200;
    unsigned height = 100;
    unsigned border = 0;
    std::optional<XSizeHints> size_hints; // WM_NORMAL_HINTS
    Window transient_for = None;          // WM_TRANSIENT_FOR
    Window parent = None;                 // None: the root of the default screen
    bool override_redirect = false;
    long event_mask = StructureNotifyMask | PropertyChangeMask | FocusChangeMask;
};

// A window owned by the test, destroyed with it.
class test_window {
  public:
    test_window(Display* display, const window_options& options = {});
    ~test_window();
    test_window(const test_window&) = delete;
    test_window& operator=(const test_window&) = delete;

    Window id() const { return window_; }
    Display* display() const { return display_; }
    void map();
    void unmap();
    void destroy();

  private:
    Display* display_;
    Window window_ = None;
};

::testing::AssertionResult wait_viewable(Display* display, Window window,
                                         milliseconds timeout = 5s);
::testing::AssertionResult wait_focused(Display* display, Window window, milliseconds timeout = 5s);
// Waits until the property exists on the window (any type, any length).
::testing::AssertionResult wait_property(Display* display, Window window, Atom property,
                                         milliseconds timeout = 5s);
// The property's bytes if it exists (format 8 data as is).
std::optional<std::string> read_property(Display* display, Window window, Atom property,
                                         Atom type = AnyPropertyType);

// ---------------------------------------------------------------------------
// The usual fixture: one Xvfb, one manager with its own HOME and start-up file,
// and a connection of the test's own. Override the hooks to change the set-up;
// tests that need something else entirely build the pieces themselves.

class x_test : public ::testing::Test {
  protected:
    virtual server_options server_setup() const { return {}; }
    // Content of the manager's ~/.panewardrc (nullopt: none).
    virtual std::optional<std::string> startup_file() const { return std::string(); }
    virtual void adjust_manager(manager_options& /*options*/) const {}

    void SetUp() override;
    void TearDown() override;

    x_server& server() { return *server_; }
    manager& wm() { return *manager_; }
    Display* dpy() { return display_.get(); }
    // The root the manager is asked through (that of the default screen).
    Window root() const { return root_; }

    // A remote command through the test's own connection.
    std::optional<remote_reply> remote(std::string_view command, bool interactive = false,
                                       milliseconds timeout = 5s);
    // `paneward -d <display> <args>`.
    program_result client(std::vector<std::string> args, milliseconds timeout = 10s);
    // The test made the manager exit on purpose: TearDown then checks that it
    // exited with status 0 instead of checking that it still answers.
    void expect_manager_exit() { manager_exit_expected_ = true; }

  private:
    std::unique_ptr<x_server> server_;
    std::unique_ptr<manager> manager_;
    display_ptr display_;
    Window root_ = None;
    bool ready_ = false;
    bool manager_exit_expected_ = false;
};

} // namespace harness
