// The integration-test harness: child processes, X servers, the manager under
// test, its remote command channel and a few client windows.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

// Starts, watches and stops what an integration test talks to: child processes in groups of their
// own, X servers (some nested in another), and the manager, which takes commands through
// properties on small request windows. x_test::SetUp builds the chain in order, server, manager,
// readiness check, then the test's own connection, and TearDown undoes it in reverse. Waits share
// one pattern: a steady-clock deadline, a poll on a socket or pidfd, and a new look at the
// condition after waking. X errors are counted in process-wide atomics, and x_error_trap reports
// the difference.
extern char** environ;

#ifndef PANEWARD_BINARY
#error "PANEWARD_BINARY must name the paneward executable"
#endif

namespace harness {

namespace {

// Whatever a single step of start-up may take before the harness gives up.
constexpr milliseconds server_start_timeout = 15s;

// Rounded up, so that a wait never ends before its deadline.
int remaining_ms(steady::time_point deadline) {
    // With 0.4 ms left this gives 1, not 0, which the callers take as a time-out.
    auto left = std::chrono::ceil<milliseconds>(deadline - steady::now()).count();
    // A passed deadline must not come out negative, since poll would then wait without limit. The
    // cap keeps a huge time-out within poll's int argument.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Reports whatever errno holds at the call. A caller with a saved code puts it back into errno
// first, as the process constructor does for a failed exec.
[[noreturn]] void fail_errno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// For messages only: nothing is quoted, so an argument that contains a space looks like two.
std::string join(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) {
        if (!text.empty())
            text += ' ';
        text += w;
    }
    return text;
}

// The environment of the test binary with the given changes applied.
std::vector<std::string> make_environment(const std::vector<env_change>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // Changes apply in order and each one first drops the old entry, so the last change to a name
    // wins. Removing DISPLAY and then setting it to :5 leaves DISPLAY=:5; run_client and the
    // manager constructor rely on this.
    for (const auto& [name, value] : changes) {
        std::erase_if(env, [&name](const std::string& entry) {
            // The '=' has to follow the name directly, or a change to HOME would also erase
            // HOMEPAGE. The size test comes first so that the index is valid.
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                   entry[name.size()] == '=';
        });
        // A change without a value leaves the variable unset, which a program can tell from an
        // empty one.
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

// An empty path discards the output. The descriptor is close-on-exec, but the copy that dup2 makes
// in the child is not, so only the copy on 1 or 2 survives the exec.
int open_output(const std::filesystem::path& path) {
    const char* name = path.empty() ? "/dev/null" : path.c_str();
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail_errno("open " + std::string(name));
    return fd;
}

// ---- X error recording ------------------------------------------------------

std::atomic<int> x_error_count{0};
// Not reset between errors, so it says something only after the count has risen.
std::atomic<unsigned char> x_last_error_code{0};

// Xlib's default handler ends the process on a protocol error. This one counts it and returns, so
// a request to a window that has just vanished does not take the test binary down.
int record_x_error(Display*, XErrorEvent* event) {
    ++x_error_count;
    x_last_error_code = event->error_code;
    return 0;
}

// Xlib keeps one handler for the whole process, not one per display, so a single installation
// serves every connection, whichever caller comes first.
void install_x_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(record_x_error); });
}

} // namespace

const std::string& paneward_binary() {
    static const std::string path = PANEWARD_BINARY;
    return path;
}

// ---- files ------------------------------------------------------------------

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, so a log that was never written does
    // not hide the failure being reported.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

temp_dir::temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/paneward-test.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
    // the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        fail_errno("mkdtemp " + pattern);
    path_ = buffer.data();
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw when something
    // in the directory cannot be removed.
    std::filesystem::remove_all(path_, ignored);
}

// ---- processes --------------------------------------------------------------

process::process(const spawn_options& options) {
    if (options.argv.empty())
        throw std::invalid_argument("process: empty argv");

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> env = make_environment(options.env);
    // The pointers refer into options.argv and env, so neither vector may change between here and
    // the fork.
    std::vector<char*> argv_ptrs, env_ptrs;
    for (const auto& a : options.argv)
        argv_ptrs.push_back(const_cast<char*>(a.c_str()));
    argv_ptrs.push_back(nullptr);
    for (auto& e : env)
        env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);

    // A child that reads standard input gets end-of-file at once instead of waiting on the
    // terminal of the test run.
    int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in_fd < 0)
        fail_errno("open /dev/null");
    int out_fd = open_output(options.stdout_to);
    int err_fd = open_output(options.stderr_to);
    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec) and the parent reads end-of-file.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        fail_errno("pipe2");
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid < 0)
        fail_errno("fork");
    if (pid == 0) {
        // The child leads a new group numbered by its own pid, so kill(-pid) reaches it together
        // with its descendants.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call. If it died between
        // fork and prctl, the changed parent pid shows it and the child leaves by itself.
        if (getppid() != parent)
            _exit(127);
        // The signal mask and ignored signals are inherited through exec, so both are reset to
        // keep the test runner's settings out of the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            signal(sig, SIG_DFL);
        // Has to follow the reset loop, which would otherwise set these back to the default.
        for (int sig : options.ignored_signals)
            signal(sig, SIG_IGN);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // The descriptors are marked close-on-exec, not closed, because the report pipe must still
        // work if the exec fails. Where the system call is refused, the loop marks those below
        // 4096 one by one.
        if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
            for (int fd = 3; fd < 4096; ++fd)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        // Must come after the sweep above, which marked these too. A kept descriptor has the same
        // number in the new program, so the number can be passed as an argument, as start_x_server
        // does.
        for (int fd : options.keep_fds)
            fcntl(fd, F_SETFD, 0);
        // A failed chdir is reported through the pipe like a failed exec, so the parent throws in
        // both cases.
        if (cwd && chdir(cwd) != 0) {
            int e = errno;
            [[maybe_unused]] auto n = write(report[1], &e, sizeof e);
            _exit(127);
        }
        execvpe(argv_ptrs[0], argv_ptrs.data(), env_ptrs.data());
        int e = errno;
        [[maybe_unused]] auto n = write(report[1], &e, sizeof e);
        // _exit skips the exit handlers and stdio buffers copied from the test binary, which plain
        // exit would run and flush a second time.
        _exit(127);
    }

    setpgid(pid, pid); // also from this side, so the group exists before we signal it
    pid_ = pid;
    ::close(in_fd);
    ::close(out_fd);
    ::close(err_fd);
    ::close(report[1]);
    int child_errno = 0;
    ssize_t got;
    do {
        // Blocks until the exec has succeeded or failed: 0 bytes mean success, a whole int is the
        // child's errno. The parent's own write end is closed by now, or end-of-file would never
        // arrive.
        got = ::read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // The child has not been waited for, so its pid cannot have been reused yet. On a kernel
    // without this call the result is -1 and wait() falls back to short sleeps.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The destructor does not run for a constructor that throws, so the child is collected and the
    // pidfd closed here. errno is set last because both calls can overwrite it.
    if (got == sizeof child_errno) {
        wait(5s);
        release();
        errno = child_errno;
        fail_errno("cannot start " + join(options.argv));
    }
}

process::~process() {
    release();
}

void process::release() {
    // The test for a positive pid matters: an object that was moved from holds -1, and kill(-1)
    // addresses every process the user may signal. With a status already recorded, nothing is
    // sent.
    if (pid_ > 0 && !status_) {
        kill(-pid_, SIGKILL);
        // Reaches the child directly in case it never got a group of its own.
        kill(pid_, SIGKILL);
        int status = 0;
        // Waiting without a time-out is acceptable because SIGKILL cannot be caught or ignored;
        // only an interrupted call is repeated.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
}

process::process(process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)),
      status_(std::exchange(other.status_, std::nullopt)) {}

process& process::operator=(process&& other) noexcept {
    // Without this test, self-assignment would kill the object's own child.
    if (this != &other) {
        // Assigning over a running process kills it. start_x_server uses this, assigning an empty
        // process to get rid of a server that failed to start.
        release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::exchange(other.pidfd_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

// Runs after waitpid has collected the child. Recording the status keeps signal_group() and
// release() from later signalling a pid that the kernel may have given to another process.
void process::reap(int status) {
    status_ = status;
    // Members of the group that outlived their leader go too.
    kill(-pid_, SIGKILL);
}

// More than a query: it collects a child that has ended and stores its status. Code that reads the
// status therefore calls this first, directly or through wait().
bool process::running() {
    if (pid_ <= 0 || status_)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reap(status);
        return false;
    }
    return true;
}

std::optional<int> process::wait(milliseconds timeout) {
    auto deadline = steady::now() + timeout;
    // The child is looked at before the clock, so even a zero time-out collects one that has
    // already ended. An object without a child returns an empty status at once.
    while (running()) {
        int left = remaining_ms(deadline);
        if (left == 0)
            return std::nullopt;
        if (pidfd_ >= 0) {
            // A pidfd becomes readable when the process ends, so the poll wakes at that moment and
            // running() then collects the child.
            pollfd p{pidfd_, POLLIN, 0};
            poll(&p, 1, left);
        } else {
            // Without a pidfd nothing announces the exit, so the child is checked every 10 ms.
            poll(nullptr, 0, std::min(left, 10));
        }
    }
    return status_;
}

void process::signal_group(int sig) {
    if (pid_ > 0 && !status_)
        kill(-pid_, sig);
}

int process::stop(milliseconds grace) {
    if (running()) {
        signal_group(SIGTERM);
        signal_group(SIGCONT); // a stopped process would not see the SIGTERM
        if (!wait(grace)) {
            signal_group(SIGKILL);
            wait(5s);
        }
    }
    // This is a raw wait status, in which exit code 1 reads as 256. The value -1 means that no
    // status was obtained.
    return status_.value_or(-1);
}

std::string describe_status(std::optional<int> wait_status) {
    if (!wait_status)
        return "still running (killed after the time-out)";
    int s = *wait_status;
    if (WIFEXITED(s))
        return "exit " + std::to_string(WEXITSTATUS(s));
    if (WIFSIGNALED(s))
        return "killed by signal " + std::to_string(WTERMSIG(s)) + " (" + strsignal(WTERMSIG(s)) +
               ")";
    return "wait status " + std::to_string(s);
}

// A time-out and a death by signal both give -1, which no real exit code from 0 to 255 can equal.
int exit_code(std::optional<int> wait_status) {
    if (!wait_status || !WIFEXITED(*wait_status))
        return -1;
    return WEXITSTATUS(*wait_status);
}

// GoogleTest finds this overload through the namespace of its argument, so a failed expectation
// shows status, time and both outputs.
void PrintTo(const program_result& result, std::ostream* os) {
    *os << "{" << describe_status(result.wait_status) << ", after " << result.elapsed.count()
        << " ms, stdout: " << ::testing::PrintToString(result.out)
        << ", stderr: " << ::testing::PrintToString(result.err) << "}";
}

running_program::running_program(std::vector<std::string> argv, std::vector<env_change> env)
    : dir_(std::make_unique<temp_dir>()), start_(steady::now()) {
    // Output goes to files, not pipes, so a program that writes a lot cannot block on a full pipe
    // that nobody reads.
    spawn_options options;
    options.argv = std::move(argv);
    options.env = std::move(env);
    options.stdout_to = *dir_ / "stdout";
    options.stderr_to = *dir_ / "stderr";
    proc_ = process(options);
}

program_result running_program::finish(milliseconds timeout) {
    program_result result;
    result.wait_status = proc_.wait(timeout);
    result.elapsed = std::chrono::duration_cast<milliseconds>(steady::now() - start_);
    // The result keeps its empty status after the kill, and that is how callers recognise a
    // time-out. The files are read only after this step, when the program is no longer writing to
    // them.
    if (!result.wait_status) {
        proc_.signal_group(SIGKILL);
        proc_.wait(5s);
    }
    result.out = read_file(*dir_ / "stdout");
    result.err = read_file(*dir_ / "stderr");
    return result;
}

// The name is pasted into a shell command without quoting, so it must be a plain program name.
bool installed(const std::string& program) {
    return run_program({"sh", "-c", "command -v " + program}).exit_code() == 0;
}

program_result run_program(std::vector<std::string> argv, milliseconds timeout,
                           std::vector<env_change> env) {
    return running_program(std::move(argv), std::move(env)).finish(timeout);
}

program_result run_client(std::vector<std::string> args, milliseconds timeout,
                          std::vector<env_change> env) {
    std::vector<std::string> argv{paneward_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The removal goes in front of the caller's changes, so a DISPLAY given there still takes
    // effect. Without the removal, the client could reach the display the tests were started from.
    env.insert(env.begin(), env_change{"DISPLAY", std::nullopt});
    program_result result = run_program(argv, timeout, std::move(env));
    if (result.timed_out())
        ADD_FAILURE() << "paneward " << join(args) << " did not finish within " << timeout.count()
                      << " ms; " << ::testing::PrintToString(result);
    return result;
}

const std::string& binary_version() {
    // Runs the program once per test process and keeps the answer. If the check throws, the static
    // stays uninitialised and the next call tries again.
    static const std::string version = [] {
        program_result r = run_program({paneward_binary(), "-v"}, 10s, {{"DISPLAY", std::nullopt}});
        const std::string prefix = "paneward ";
        std::string first = r.out.substr(0, r.out.find('\n'));
        if (r.exit_code() != 0 || first.compare(0, prefix.size(), prefix) != 0 ||
            first.size() == prefix.size())
            throw std::runtime_error("paneward -v gave no version line: " +
                                     ::testing::PrintToString(r));
        return first.substr(prefix.size());
    }();
    return version;
}

// ---- X connections ----------------------------------------------------------

void display_closer::operator()(Display* d) const {
    if (d)
        XCloseDisplay(d);
}

display_ptr open_display(const std::string& name) {
    // Comes before the connection, so that no request on it is ever subject to Xlib's default
    // handler.
    install_x_error_handler();
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        throw std::runtime_error("cannot open display " + name);
    return display_ptr(d);
}

x_error_trap::x_error_trap(Display* display) : display_(display) {
    install_x_error_handler();
    // Errors arrive some time after the request that caused them. This round trip brings in those
    // of earlier requests, so they fall before the starting count.
    XSync(display_, False);
    start_count_ = x_error_count;
}

x_error_trap::~x_error_trap() = default;

int x_error_trap::errors() {
    // Brings in the errors of the requests made since construction. The counter belongs to the
    // process, so errors on other connections in that time are counted too.
    XSync(display_, False);
    return x_error_count - start_count_;
}

// Does no round trip of its own: call errors() first, or the code may be that of an earlier error.
unsigned char x_error_trap::last_error_code() const {
    return x_last_error_code;
}

Atom intern(Display* display, const char* name) {
    // False creates the atom if nobody has used the name yet, so a test can wait for a property
    // before the manager has set it for the first time.
    return XInternAtom(display, name, False);
}

namespace {

// Xlib's event predicate is a plain function with one pointer argument; this carries a
// std::function through it. It holds only a pointer, so the function must outlive the search.
struct event_matcher {
    const std::function<bool(const XEvent&)>* match;
};

Bool match_event(Display*, XEvent* event, XPointer arg) {
    auto* m = reinterpret_cast<event_matcher*>(arg);
    return (*m->match)(*event) ? True : False;
}

// Waits until the connection has data to read or the deadline (or `cap_ms`)
// passes, then moves whatever arrived into the event queue.
void wait_for_traffic(Display* display, steady::time_point deadline, int cap_ms = INT_MAX) {
    // Requests still in Xlib's output buffer would not reach the server while poll sleeps, and the
    // traffic waited for might never come.
    XFlush(display);
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    // Arrived data is moved out of the socket; left there, it would make the next poll return at
    // once and turn the caller's loop into a busy one.
    if (poll(&p, 1, std::min(remaining_ms(deadline), cap_ms)) > 0)
        XEventsQueued(display, QueuedAfterReading);
}

} // namespace

bool wait_for_event(Display* display, const std::function<bool(const XEvent&)>& match, XEvent* out,
                    milliseconds timeout) {
    auto deadline = steady::now() + timeout;
    event_matcher m{&match};
    for (;;) {
        // Flush, and take in everything that can be read without blocking.
        int queued = XEventsQueued(display, QueuedAfterFlush);
        // Removes the first matching event from the queue. The others stay there in order, so a
        // later wait for something else still finds them.
        if (XCheckIfEvent(display, out, match_event, reinterpret_cast<XPointer>(&m)))
            return true;
        // XCheckIfEvent may read more events itself and, in some Xlib
        // versions, not look at all of them; a grown queue is scanned again
        // instead of waiting on a socket that has already been drained.
        if (XEventsQueued(display, QueuedAlready) != queued)
            continue;
        // Tested only after the queue has been searched, so a zero time-out, which answered()
        // uses, still finds an event that has already arrived.
        if (remaining_ms(deadline) == 0)
            return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, remaining_ms(deadline));
    }
}

bool wait_until(Display* display, const std::function<bool()>& condition, milliseconds timeout) {
    auto deadline = steady::now() + timeout;
    for (;;) {
        // Comes before the deadline test, so the condition is tried at least once, and once more
        // after the last sleep.
        if (condition())
            return true;
        if (remaining_ms(deadline) == 0)
            return false;
        // Another client's work shows up here only as a changed reply, so the
        // condition is looked at again after short waits.
        wait_for_traffic(display, deadline, 20);
    }
}

// ---- X servers --------------------------------------------------------------

namespace {

// Starts an X server that reports its display number on a pipe (-displayfd)
// and returns ":N" once it accepts connections.
std::string start_x_server(std::vector<std::string> argv, std::vector<env_change> env,
                           const std::filesystem::path& log, process& server) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        fail_errno("pipe2");
    // The server writes its display number to this descriptor. The number is valid there because
    // keep_fds carries the write end across the exec.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(p[1])});
    spawn_options options;
    // Copied, not moved, because the error message at the end still needs argv[0].
    options.argv = argv;
    options.env = std::move(env);
    options.stderr_to = log;
    options.keep_fds = {p[1]};
    try {
        server = process(options);
    } catch (...) {
        ::close(p[0]);
        ::close(p[1]);
        throw;
    }
    ::close(p[1]);

    // The parent's write end is closed by now, so a server that dies without reporting shows up as
    // end-of-file on the pipe.
    auto deadline = steady::now() + server_start_timeout;
    std::string number;
    bool done = false;
    while (!done) {
        pollfd fds[2] = {{p[0], POLLIN, 0}, {server.exit_fd(), POLLIN, 0}};
        // The cap of 100 ms brings the loop back to its checks of the server and the deadline even
        // when there is no pidfd to wake it.
        int n = poll(fds, server.exit_fd() >= 0 ? 2 : 1, std::min(remaining_ms(deadline), 100));
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[32];
            ssize_t got = ::read(p[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            // The number can arrive in pieces: "1" followed by "2\n" gives 12. Only the newline
            // proves that it is complete.
            for (ssize_t i = 0; i < got && !done; ++i) {
                if (buffer[i] == '\n')
                    done = true;
                else
                    number += buffer[i];
            }
            // Keeps reading before asking whether the server still runs, so a number it has
            // already written is not passed over.
            continue;
        }
        if (!server.running() || remaining_ms(deadline) == 0)
            break;
    }
    ::close(p[0]);
    if (!done || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        // Has to be taken before the assignment below, which kills the server and drops its
        // status.
        std::string state = server.running() ? "running" : describe_status(server.status());
        server = process();
        throw std::runtime_error(argv[0] + " did not report a display (" + state + "); log:\n" +
                                 read_file(log));
    }
    return ":" + number;
}

} // namespace

// An empty result means that the dummy driver can be used; otherwise the text says what is
// lacking.
std::optional<std::string> dummy_driver_missing() {
    if (geteuid() != 0)
        return "Xorg with the dummy driver needs root";
    if (run_program({"sh", "-c", "command -v Xorg"}, 5s).exit_code() != 0)
        return "Xorg is not installed (xserver-xorg-core)";
    for (const char* dir : {"/usr/lib/xorg/modules/drivers", "/usr/lib64/xorg/modules/drivers"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "dummy_drv.so"))
            return std::nullopt;
    return "the dummy video driver is not installed (xserver-xorg-video-dummy)";
}

// Picks one of four arrangements, and the earlier test wins: Xorg with the dummy driver, a
// resizeable Xephyr inside an Xvfb, an Xvfb with one X screen per entry, or a Xephyr whose screens
// are joined into heads. With dummy_driver set, the other options have no effect beyond the check
// that screens is not empty.
x_server::x_server(server_options options) : dir_(std::make_unique<temp_dir>()) {
    if (options.screens.empty())
        throw std::invalid_argument("x_server: no screens");
    if (options.dummy_driver) {
        // No devices of its own: the tests type with XTest. An empty
        // directory instead of the system's configuration snippets.
        write_file(*dir_ / "xorg.conf", "Section \"ServerFlags\"\n"
                                        "  Option \"AutoAddDevices\" \"false\"\n"
                                        "  Option \"DontVTSwitch\" \"true\"\n"
                                        "EndSection\n"
                                        "Section \"Device\"\n"
                                        "  Identifier \"dummy\"\n"
                                        "  Driver \"dummy\"\n"
                                        "  VideoRam 64000\n"
                                        "EndSection\n"
                                        "Section \"Screen\"\n"
                                        "  Identifier \"screen\"\n"
                                        "  Device \"dummy\"\n"
                                        "  DefaultDepth 24\n"
                                        "EndSection\n");
        std::filesystem::create_directory(*dir_ / "xorg.conf.d");
        // The -noreset option, passed to each server here, keeps its state when the last client
        // disconnects. Otherwise a short-lived connection that closes while no other is open would
        // reset the server.
        name_ = start_x_server({"Xorg", "-config", (*dir_ / "xorg.conf").string(), "-configdir",
                                (*dir_ / "xorg.conf.d").string(), "-logfile",
                                (*dir_ / "xorg.log").string(), "-nolisten", "tcp", "-noreset",
                                "-novtswitch", "-sharevts"},
                               {}, *dir_ / "xorg.stderr", server_);
        return;
    }
    if (options.resizeable) {
        // The outer server must be up first, since its display name goes into the environment of
        // the Xephyr that draws on it.
        outer_.emplace();
        outer_name_ =
            start_x_server({"Xvfb", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"},
                           {}, *dir_ / "xvfb.log", *outer_);
        // Only the first screen counts here. One of 800x600 has room to grow inside the outer
        // 1600x1200.
        const screen_size& s = options.screens.front();
        name_ = start_x_server({"Xephyr", "-resizeable", "-screen",
                                std::to_string(s.width) + "x" + std::to_string(s.height), "-ac",
                                "-nolisten", "tcp", "-noreset"},
                               {{"DISPLAY", outer_name_}}, *dir_ / "xephyr.log", server_);
        return;
    }
    if (!options.xinerama) {
        std::vector<std::string> argv{"Xvfb"};
        // Without xinerama each entry becomes an X screen with its own root window, numbered by
        // its place in the list.
        for (std::size_t i = 0; i < options.screens.size(); ++i) {
            const auto& s = options.screens[i];
            argv.insert(argv.end(), {"-screen", std::to_string(i),
                                     std::to_string(s.width) + "x" + std::to_string(s.height) +
                                         "x" + std::to_string(s.depth)});
        }
        argv.insert(argv.end(), {options.tcp ? "-listen" : "-nolisten", "tcp", "-noreset"});
        name_ = start_x_server(argv, {}, *dir_ / "xvfb.log", server_);
        return;
    }

    // The heads: an Xephyr whose host windows live on an Xvfb big enough to
    // hold them side by side.
    int width = 0, height = 0;
    // Widths add up and the tallest head sets the height: two heads of 800x600 need an outer
    // screen of 1600x600.
    for (const auto& s : options.screens) {
        width += s.width;
        height = std::max(height, s.height);
    }
    outer_.emplace();
    outer_name_ = start_x_server({"Xvfb", "-screen", "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24",
                                  "-nolisten", "tcp", "-noreset"},
                                 {}, *dir_ / "xvfb.log", *outer_);
    // The +xinerama option joins the screens into one root, with the heads placed from left to
    // right in the order of the -screen arguments.
    std::vector<std::string> argv{"Xephyr", "+xinerama"};
    for (const auto& s : options.screens)
        argv.insert(argv.end(),
                    {"-screen", std::to_string(s.width) + "x" + std::to_string(s.height)});
    argv.insert(argv.end(), {"-ac", "-nolisten", "tcp", "-noreset"});
    name_ = start_x_server(argv, {{"DISPLAY", outer_name_}}, *dir_ / "xephyr.log", server_);
}

// ---- remote channel ---------------------------------------------------------

void PrintTo(const remote_reply& reply, std::ostream* os) {
    if (!reply.has_text)
        *os << "no_text()";
    else
        *os << (reply.success ? "ok(" : "fail(") << ::testing::PrintToString(reply.text) << ")";
}

raw_property command_property(std::string_view command, bool interactive) {
    // The layout is one byte for the interactive flag, the command text and a closing zero byte,
    // so "gnext" takes 1 + 5 + 1 = 7 bytes.
    raw_property p;
    p.data.push_back(interactive ? '\1' : '\0');
    p.data.append(command);
    p.data.push_back('\0');
    return p;
}

void append_request_queue(Display* display, Window root, std::span<const Window> ids) {
    Atom queue = intern(display, "PW_COMMAND_REQUEST");
    for (Window id : ids) {
        // Window is an unsigned long, eight bytes on 64-bit Linux, while an entry in the queue is
        // four bytes in the machine's own byte order.
        const std::uint32_t entry = static_cast<std::uint32_t>(id);
        // The format is 8, so the length counts bytes. Append mode adds to the requests already
        // queued instead of replacing them, and the server carries out each append as a whole, so
        // several clients can share the queue.
        XChangeProperty(display, root, queue, XA_WINDOW, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(&entry), sizeof entry);
    }
    XFlush(display);
}

remote_request::remote_request(Display* display, Window root, std::optional<raw_property> command,
                               bool enqueue_now)
    : display_(display), root_(root) {
    XSetWindowAttributes attrs{};
    // Marks the window as none of the manager's business; it carries properties and is never
    // mapped here.
    attrs.override_redirect = True;
    attrs.background_pixel = 0;
    attrs.border_pixel = 0;
    window_ =
        XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWBorderPixel, &attrs);
    // Must be selected before the request is queued. A quick reply would otherwise set its
    // property while nobody listens, and wait_reply() would never see the event.
    XSelectInput(display_, window_, PropertyChangeMask);
    if (command) {
        const raw_property& p = *command;
        Atom atom = intern(display_, "PW_COMMAND");
        if (p.format == 32) {
            // Xlib takes format-32 data as an array of long.
            std::vector<long> units(p.data.size() / 4);
            // Each group of four data bytes becomes one long, so eight bytes give two units. Xlib
            // sends only the low 32 bits of each.
            for (std::size_t i = 0; i < units.size(); ++i) {
                std::uint32_t u;
                std::memcpy(&u, p.data.data() + 4 * i, 4);
                units[i] = static_cast<long>(u);
            }
            XChangeProperty(display_, window_, atom, p.type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(units.data()),
                            static_cast<int>(units.size()));
        } else {
            // The length is counted in units, not bytes: six bytes of format 16 are three items.
            int unit = p.format / 8;
            XChangeProperty(display_, window_, atom, p.type, p.format, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(p.data.data()),
                            static_cast<int>(p.data.size() / unit));
        }
    }
    // Comes after the property is written. The server handles the requests of one connection in
    // order, so the command is in place before the manager can find the id in the queue.
    if (enqueue_now)
        enqueue();
    XFlush(display_);
}

remote_request::remote_request(Display* display, Window root, std::string_view command,
                               bool interactive)
    : remote_request(display, root, command_property(command, interactive)) {}

remote_request::~remote_request() {
    destroy();
}

void remote_request::enqueue() {
    const Window ids[] = {window_};
    append_request_queue(display_, root_, ids);
}

void remote_request::destroy() {
    // Makes a second call do nothing, so the destructor can follow an explicit destroy().
    if (window_ != None) {
        XDestroyWindow(display_, window_);
        XFlush(display_);
        // The property changes of this request (its command written and
        // deleted, its reply read) would otherwise stay queued for ever.
        XEvent event;
        while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &event)) {
        }
        window_ = None;
    }
}

void remote_request::take_reply() {
    Atom result = intern(display_, "PW_COMMAND_RESULT");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is given in units of four bytes, so LONG_MAX / 4 asks for the whole value. True
    // deletes the property once it has been read in full.
    int status = XGetWindowProperty(display_, window_, result, 0, LONG_MAX / 4, True,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    // Frees Xlib's buffer on each path out of the function; a null pointer is left alone.
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    remote_reply reply;
    if (status != Success || type == None) {
        ADD_FAILURE() << "PW_COMMAND_RESULT announced but not readable";
    } else if (type != XA_STRING || format != 8) {
        ADD_FAILURE() << "PW_COMMAND_RESULT has type " << type << " format " << format
                      << ", expected STRING/8";
    } else if (count > 0) {
        std::string bytes(reinterpret_cast<const char*>(data), count);
        if (bytes[0] != '0' && bytes[0] != '1')
            ADD_FAILURE() << "PW_COMMAND_RESULT starts with byte " << int(bytes[0])
                          << ", expected '0' or '1'";
        // The first byte is the verdict and the rest is the text: "1abc" becomes a success with
        // the text "abc". A property with no bytes keeps the default reply, without text.
        reply = remote_reply{true, bytes[0] == '1', bytes.substr(1)};
    }
    // Stored even after a malformed answer, so a later wait_reply() returns at once instead of
    // waiting for an event that has been used up.
    reply_ = reply;
}

bool remote_request::answered() {
    // A zero time-out looks only at what has arrived. A reply found this way is read and stored,
    // so repeated calls stay cheap.
    return wait_reply(0ms).has_value();
}

std::optional<remote_reply> remote_request::wait_reply(milliseconds timeout) {
    // A stored reply outlives its window, so it can still be asked for after destroy().
    if (reply_ || window_ == None)
        return reply_;
    Atom result = intern(display_, "PW_COMMAND_RESULT");
    Window w = window_;
    XEvent event;
    if (wait_for_event(
            display_,
            [&](const XEvent& e) {
                // Reading the reply deletes the property, which raises a PropertyNotify as well;
                // the state test tells that event from a new reply.
                return e.type == PropertyNotify && e.xproperty.window == w &&
                       e.xproperty.atom == result && e.xproperty.state == PropertyNewValue;
            },
            &event, timeout))
        take_reply();
    return reply_;
}

std::optional<remote_reply> remote_command(Display* display, Window root, std::string_view command,
                                           bool interactive, milliseconds timeout) {
    // The request's window is destroyed on return, also after a time-out, so a manager that
    // answers late finds it gone. An empty result means that no reply came in time.
    remote_request request(display, root, command, interactive);
    return request.wait_reply(timeout);
}

// ---- the manager ------------------------------------------------------------

manager::manager(manager_options options) : options_(std::move(options)), dir_(work_.path()) {
    // The directories have to exist first: the startup files are written into two of them, and the
    // child changes into the third before its exec.
    std::filesystem::create_directory(home());
    std::filesystem::create_directory(etc());
    std::filesystem::create_directory(scratch());
    if (options_.rc)
        write_file(home() / ".panewardrc", *options_.rc);
    if (options_.system_rc)
        write_file(etc() / "panewardrc", *options_.system_rc);

    spawn_options spawn;
    // The full path as argv[0]: restart re-executes the program by that name.
    spawn.argv = {paneward_binary(), "-d", options_.display};
    if (options_.screen)
        spawn.argv.insert(spawn.argv.end(), {"-s", std::to_string(*options_.screen)});
    spawn.argv.insert(spawn.argv.end(), options_.args.begin(), options_.args.end());
    spawn.env = {{"HOME", options_.set_home ? std::optional(home().string()) : std::nullopt},
                 {"ETC", etc().string()},
                 {"DISPLAY", options_.display}};
    // The caller's entries come last and therefore override HOME, ETC and DISPLAY set above.
    spawn.env.insert(spawn.env.end(), options_.env.begin(), options_.env.end());
    spawn.stdout_to = stdout_path();
    spawn.stderr_to = stderr_path();
    // Whatever the manager writes to a relative path lands in the test's temporary directory.
    spawn.cwd = scratch();
    spawn.ignored_signals = options_.ignored_signals;
    proc_ = process(spawn);
}

manager::~manager() {
    // Sends SIGTERM first so that the manager can shut down by itself, and kills it only if it is
    // still there after 3 seconds.
    proc_.stop(3s);
}

namespace {

::testing::AssertionResult manager_failure(manager& m, const std::string& what) {
    // The logs are copied into the message because they live in the manager's temporary directory,
    // which does not outlast the test.
    return ::testing::AssertionFailure() << what << "\n--- manager stderr:\n"
                                         << m.stderr_text() << "--- manager stdout:\n"
                                         << m.stdout_text() << "---";
}

} // namespace

::testing::AssertionResult manager::wait_ready(milliseconds timeout) {
    auto deadline = steady::now() + timeout;
    display_ptr d = open_display(options_.display);
    Window root = RootWindow(d.get(), options_.screen.value_or(DefaultScreen(d.get())));

    // Until the manager listens, requests pile up in the root's queue; each
    // attempt's window stays alive so that the manager, once it runs the
    // queue, answers real windows. After the first answer the others are
    // collected too, so no request vanishes under the manager's hands.
    std::vector<std::unique_ptr<remote_request>> attempts;
    auto next_attempt = steady::now();
    milliseconds interval = 25ms;
    auto all_answered = [&] {
        return std::all_of(attempts.begin(), attempts.end(),
                           [](const auto& a) { return a->answered(); });
    };
    for (;;) {
        // Looked at first in each round, so a manager that crashes during start-up is reported at
        // once with its status, not as a time-out.
        if (!alive())
            return manager_failure(*this, "the manager exited (" + describe_status(exit_status()) +
                                              ") before it answered a remote command");
        if (std::any_of(attempts.begin(), attempts.end(),
                        [](const auto& a) { return a->answered(); })) {
            // One answer already proves that the manager is ready, so the outcome of this wait is
            // ignored. It only gives the remaining requests up to 2 seconds before their windows
            // are destroyed.
            wait_until(d.get(), all_answered, std::min<milliseconds>(2s, timeout));
            return ::testing::AssertionSuccess();
        }
        if (remaining_ms(deadline) == 0)
            return manager_failure(*this, "the manager did not answer `version` within " +
                                              std::to_string(timeout.count()) + " ms");
        if (steady::now() >= next_attempt) {
            attempts.push_back(std::make_unique<remote_request>(d.get(), root, "version"));
            // The pauses between attempts are 25, 50, 100, 200 and 400 ms, then 500 ms each: a
            // quick start is noticed early, and a slow one does not fill the queue with requests.
            next_attempt = steady::now() + interval;
            interval = std::min<milliseconds>(interval * 2, 500ms);
        }
        // Wake up for X traffic, for the manager's exit, or for the next attempt.
        XFlush(d.get());
        pollfd fds[2] = {{ConnectionNumber(d.get()), POLLIN, 0}, {proc_.exit_fd(), POLLIN, 0}};
        int until_next = remaining_ms(std::min(deadline, next_attempt));
        if (poll(fds, proc_.exit_fd() >= 0 ? 2 : 1,
                 proc_.exit_fd() >= 0 ? until_next : std::min(until_next, 20)) > 0 &&
            (fds[0].revents & POLLIN))
            XEventsQueued(d.get(), QueuedAfterReading);
    }
}

::testing::AssertionResult manager::responsive(milliseconds timeout) {
    if (!alive())
        return manager_failure(*this,
                               "the manager is gone (" + describe_status(exit_status()) + ")");
    // Uses a connection of its own, so the check does not disturb events queued on the test's
    // display.
    display_ptr d = open_display(options_.display);
    Window root = RootWindow(d.get(), options_.screen.value_or(DefaultScreen(d.get())));
    // The manager can die while handling the request, so alive() is asked again to tell a silent
    // manager from a dead one.
    if (!remote_command(d.get(), root, "version", false, timeout))
        return manager_failure(*this, alive() ? "the manager no longer answers remote commands"
                                              : "the manager died (" +
                                                    describe_status(exit_status()) + ")");
    return ::testing::AssertionSuccess();
}

// ---- client windows ---------------------------------------------------------

test_window::test_window(Display* display, const window_options& o) : display_(display) {
    Window parent = o.parent != None ? o.parent : DefaultRootWindow(display_);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = o.override_redirect ? True : False;
    attrs.event_mask = o.event_mask;
    attrs.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    window_ = XCreateWindow(display_, parent, o.x, o.y, o.width, o.height, o.border, CopyFromParent,
                            InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWEventMask | CWBackPixel, &attrs);
    if (!o.name.empty())
        XStoreName(display_, window_, o.name.c_str());
    if (!o.instance.empty() || !o.klass.empty()) {
        XClassHint hint;
        // XSetClassHint takes non-const pointers but only reads the strings. If just one of the
        // two names is given, the other is sent as an empty string.
        hint.res_name = const_cast<char*>(o.instance.c_str());
        hint.res_class = const_cast<char*>(o.klass.c_str());
        XSetClassHint(display_, window_, &hint);
    }
    if (o.size_hints) {
        XSizeHints hints = *o.size_hints;
        XSetWMNormalHints(display_, window_, &hints);
    }
    if (o.transient_for != None)
        XSetTransientForHint(display_, window_, o.transient_for);
    // The properties are all set before the caller can map the window, so the manager finds them
    // complete when the map request arrives.
    XFlush(display_);
}

test_window::~test_window() {
    destroy();
}

// Only sends the request. The window is not yet on screen at return, so callers go on with
// wait_viewable() or wait_focused().
void test_window::map() {
    XMapWindow(display_, window_);
    XFlush(display_);
}

void test_window::unmap() {
    XUnmapWindow(display_, window_);
    XFlush(display_);
}

void test_window::destroy() {
    if (window_ != None) {
        XDestroyWindow(display_, window_);
        XFlush(display_);
        window_ = None;
    }
}

::testing::AssertionResult wait_viewable(Display* display, Window window, milliseconds timeout) {
    // Lives outside the condition so that the failure message can tell the last map state seen.
    int state = IsUnmapped;
    if (wait_until(
            display,
            [&] {
                XWindowAttributes a;
                // A window that does not exist makes this call fail, which counts as not viewable
                // yet; the X error itself goes to the recording handler.
                if (!XGetWindowAttributes(display, window, &a))
                    return false;
                state = a.map_state;
                return a.map_state == IsViewable;
            },
            timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "window 0x" << std::hex << window << std::dec << " not viewable after "
           << timeout.count() << " ms (map state " << state << ")";
}

::testing::AssertionResult wait_focused(Display* display, Window window, milliseconds timeout) {
    Window focus = None;
    if (wait_until(
            display,
            [&] {
                int revert;
                XGetInputFocus(display, &focus, &revert);
                return focus == window;
            },
            timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window 0x" << std::hex << window
                                         << " does not have the focus (0x" << focus << " has)";
}

std::optional<std::string> read_property(Display* display, Window window, Atom property,
                                         Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    x_error_trap trap(display); // the window may be gone
    int status = XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, False, type,
                                    &actual, &format, &count, &after, &data);
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    // When a different type was asked for, the server names the actual type but returns no data,
    // so a mismatch is treated like an absent property.
    if (status != Success || actual == None || (type != AnyPropertyType && actual != type))
        return std::nullopt;
    std::string bytes;
    if (format == 8) {
        bytes.assign(reinterpret_cast<const char*>(data), count);
    } else if (format == 16) {
        for (unsigned long i = 0; i < count; ++i) {
            auto v = static_cast<std::uint16_t>(reinterpret_cast<const short*>(data)[i]);
            bytes.append(reinterpret_cast<const char*>(&v), 2);
        }
    } else if (format == 32) {
        // Xlib delivers format 32 as an array of long. On a 64-bit system two items fill 16 bytes
        // in memory, and the loop reduces them to the 8 bytes that belong to the property.
        for (unsigned long i = 0; i < count; ++i) {
            auto v = static_cast<std::uint32_t>(reinterpret_cast<const long*>(data)[i]);
            bytes.append(reinterpret_cast<const char*>(&v), 4);
        }
    }
    // A property that exists without content gives an empty string, not std::nullopt, so callers
    // can tell the two apart.
    return bytes;
}

::testing::AssertionResult wait_property(Display* display, Window window, Atom property,
                                         milliseconds timeout) {
    if (wait_until(
            display, [&] { return read_property(display, window, property).has_value(); }, timeout))
        return ::testing::AssertionSuccess();
    char* name = XGetAtomName(display, property);
    std::string text = name ? name : "?";
    if (name)
        XFree(name);
    return ::testing::AssertionFailure()
           << "property " << text << " not set on window 0x" << std::hex << window << " after "
           << std::dec << timeout.count() << " ms";
}

// ---- the fixture ------------------------------------------------------------

void x_test::SetUp() {
    server_ = std::make_unique<x_server>(server_setup());
    manager_options options;
    options.display = server_->name();
    options.rc = startup_file();
    // Runs after the defaults are filled in and before the manager starts, so a test can change
    // any of them.
    adjust_manager(options);
    manager_ = std::make_unique<manager>(options);
    // A failure returns from SetUp with ready_ still false, and TearDown then skips its questions
    // to a manager that never answered.
    ASSERT_TRUE(manager_->wait_ready());
    display_ = server_->open();
    root_ = RootWindow(display_.get(), options.screen.value_or(DefaultScreen(display_.get())));
    ready_ = true;
}

void x_test::TearDown() {
    if (manager_ && ready_) {
        if (manager_exit_expected_) {
            auto status = manager_->wait_exit(5s);
            EXPECT_EQ(exit_code(status), 0)
                << "the manager was to exit with status 0 but: " << describe_status(status)
                << "\n--- manager stderr:\n"
                << manager_->stderr_text();
        } else {
            EXPECT_TRUE(manager_->responsive()) << "at the end of the test";
        }
    }
    // The order matters: closing the connection still talks to the server, and the manager should
    // be stopped before its display disappears from under it.
    display_.reset();
    manager_.reset();
    server_.reset();
}

std::optional<remote_reply> x_test::remote(std::string_view command, bool interactive,
                                           milliseconds timeout) {
    return remote_command(dpy(), root(), command, interactive, timeout);
}

program_result x_test::client(std::vector<std::string> args, milliseconds timeout) {
    // The display is named by this option, because run_client takes DISPLAY out of the
    // environment.
    args.insert(args.begin(), {"-d", server_->name()});
    return run_client(std::move(args), timeout);
}

} // namespace harness
