// External programs: commands through the shell, the child list, the switch to
// another window manager and the temporary one.
#include "programs/programs.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "bar/bar.h"
#include "core/command.h"
#include "core/globals.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "hints/ewmh.h"
#include "keys/keymaps.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/layout.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/undo.h"
#include "model/window.h"
#include "push/pointer_events.h"
#include "push/push.h"
#include "push/session.h"
#include "stream/stream.h"
#include "windows/reconcile.h"

namespace {

// The value of an environment variable, with an empty value taken as unset:
// after `unsetenv SHELL` an empty name must not become the program to run.
const char* env_value(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Blocks SIGCHLD for its lifetime, so that the handler never walks the child
// list while it is being changed.
class sigchld_block {
  public:
    sigchld_block() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~sigchld_block() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    sigchld_block(const sigchld_block&) = delete;
    sigchld_block& operator=(const sigchld_block&) = delete;

  private:
    sigset_t saved_;
};

// "DISPLAY=..." into the environment, as a copy that outlives the screen.
void export_display(const std::string& display_env) {
    const std::size_t eq = display_env.find('=');
    if (eq == std::string::npos)
        return;
    setenv(display_env.substr(0, eq).c_str(), display_env.c_str() + eq + 1, 1);
}

// In the child, between fork and exec: nothing of the manager's signal
// handling and no X connection may reach the program.
void prepare_child() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    if (setsid() < 0)
        setpgid(0, 0);
    if (wm.display)
        fcntl(ConnectionNumber(wm.display), F_SETFD, FD_CLOEXEC);
}

// Java's toolkit assumes a reparenting manager unless told otherwise, and
// then draws nothing but grey; paneward never reparents.
char java_nonreparenting[] = "_JAVA_AWT_WM_NONREPARENTING=1";

} // namespace

std::string shell_prefix_from(const char* shellrun, const char* shell) {
    if (shellrun && *shellrun)
        return std::string(shellrun) + " ";
    return std::string(shell && *shell ? shell : "/bin/sh") + " -c ";
}

std::string shell_prefix() {
    return shell_prefix_from(env_value("SHELLRUN"), env_value("SHELL"));
}

const std::string& shell_prompt() {
    if (!wm.shell_prompt) {
        // A longer prefix is shown cut short; the programs still get it whole.
        constexpr std::size_t longest_prompt = 4095;
        wm.shell_prompt = shell_prefix();
        if (wm.shell_prompt->size() > longest_prompt)
            wm.shell_prompt->resize(longest_prompt);
    }
    return *wm.shell_prompt;
}

std::vector<std::string> shell_argv(const std::string& prefix, const std::string& command) {
    std::vector<std::string> argv;
    const std::size_t blank = prefix.find(' ');
    argv.push_back(prefix.substr(0, blank));
    if (blank != std::string::npos) {
        std::size_t at = blank + 1;
        while (at < prefix.size()) {
            const std::size_t end = prefix.find(' ', at);
            const std::size_t stop = end == std::string::npos ? prefix.size() : end;
            if (stop > at)
                argv.push_back(prefix.substr(at, stop - at));
            at = stop + 1;
        }
    }
    argv.push_back(command);
    return argv;
}

pid_t spawn_command(const std::string& command, bool runs_a_manager) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> words = shell_argv(shell_prefix(), command);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string display_env = wm.screens.size() > 0 ? current_screen().display_env : std::string();
    const bool tell_java = !runs_a_manager && !std::getenv("_JAVA_AWT_WM_NONREPARENTING");

    auto* child = new child_process;
    child->command = command;

    // A program started from a hook or key may look at the screen at once:
    // let the server see the focus and geometry changes made so far first
    // (another manager comes after the display has been given up).
    if (!runs_a_manager)
        push_before_command();
    sync_with_server();

    // SIGCHLD stays blocked until the record is in the list: a child that
    // ends at once is then still found by the handler.
    sigchld_block block;
    const pid_t pid = fork();
    if (pid == 0) {
        if (!display_env.empty())
            putenv(display_env.data());
        if (tell_java)
            putenv(java_nonreparenting);
        prepare_child();
        execvp(argv[0], argv.data());
        _exit(1);
    }
    if (pid < 0) {
        delete child;
        report_error("fork failed: %s\n", std::strerror(errno));
        return -1;
    }
    child->pid = pid;
    // With SIGCHLD ignored (inherited so at start) the kernel reaps the
    // children and no handler ever marks a record: keeping one would only
    // make the list grow with every command.
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        delete child;
        return pid;
    }
    list_insert_front(child->link, wm.child_list);
    return pid;
}

void reap_children() {
    int saved = errno;
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            break;
        for (list_link* l = wm.child_list.next; l != &wm.child_list; l = l->next) {
            child_process* c = entry_of<child_process, &child_process::link>(l);
            if (c->pid == pid && !c->terminated) {
                c->status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
                c->terminated = true;
                break;
            }
        }
        wm.children_exited = 1;
    }
    errno = saved;
}

std::vector<std::string> collect_exited_children(const std::string& prefix) {
    std::vector<std::string> messages;
    std::vector<child_process*> done;
    {
        sigchld_block block;
        for (child_process& c : each<child_process>(wm.child_list))
            if (c.terminated) {
                list_unlink(c.link);
                done.push_back(&c);
            }
    }
    for (child_process* c : done) {
        if (c->status != 0)
            messages.push_back(format_alloc("%s\"%s\" finished (%d)", prefix.c_str(),
                                            c->command.c_str(), static_cast<int>(c->status)));
        delete c;
    }
    return messages;
}

void report_exited_children() {
    for (const std::string& m : collect_exited_children(shell_prefix()))
        show_marked_format(0, 0, "%s", m.c_str());
}

void switch_to_pending_wm() {
    if (!wm.pending_wm)
        return;
    const std::string name = *wm.pending_wm;
    // The next manager announces itself and starts afresh; ours must not
    // outlive this one, nor the session.
    drop_session();
    withdraw_desktop_hints();
    XSync(wm.display, False);
    if (wm.screens.size() > 0)
        export_display(current_screen().display_env);
    // This manager's event stream ends here; the lines go out before the exec.
    stream_quit();
    if (wm.display)
        XFlush(wm.display);
    // The new manager can take the redirect only once the server has dropped
    // this connection: it must not survive the exec.
    if (wm.display)
        fcntl(ConnectionNumber(wm.display), F_SETFD, FD_CLOEXEC);
    char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
    execvp(argv[0], argv);
    const int error = errno;
    report_error("exec %s ", name.c_str());
    std::fprintf(stderr, " failed: %s\n", std::strerror(error));
    std::fflush(stderr);
    wm.pending_wm.reset();
}

// ---------------------------------------------------------------------------
// The commands

cmd_result cmd_exec(bool, const command_args& args) {
    spawn_command(args[0].text.value_or(""));
    return make_result(true);
}

cmd_result cmd_verbexec(bool, const command_args& args) {
    const std::string command = args[0].text.value_or("");
    show_marked_format(0, 0, "Running %s", command.c_str());
    spawn_command(command);
    return make_result(true);
}

cmd_result cmd_newwm(bool, const command_args& args) {
    wm.pending_wm = args[0].text.value_or("");
    return make_result(true);
}

cmd_result cmd_tmpwm(bool, const command_args& args) {
    Display* d = wm.display;
    const std::string command = args[0].text.value_or("");

    // Give the display up: the other manager must get the substructure
    // redirect, the keys and the windows' events.
    push_undo(current_screen());
    // Every window shown and fitted, while the manager still follows them.
    for (managed_window& w : each<managed_window>(wm.mapped_windows)) {
        reveal_window(w);
        fit_window_to_frame(&w);
    }
    push_before_command();
    // The session stays while the other manager runs (and is written again
    // when this one takes over).
    keep_session();
    withdraw_desktop_hints();
    for (int i = 0; i < wm.screens.size(); ++i) {
        XSelectInput(d, wm.screens[i].root_window, NoEventMask);
        XUnmapWindow(d, wm.screens[i].key_win);
    }
    release_top_keymap_keys_everywhere();
    release_pointer_focus();
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        XSelectInput(d, w.xid, NoEventMask);
    for (managed_window& w : each<managed_window>(wm.unmapped_windows))
        XSelectInput(d, w.xid, NoEventMask);
    XSync(d, False);

    // Run the other manager and wait for it. With SIGCHLD at its default
    // the wait collects the child; other children stay zombies until reaped below.
    struct sigaction dfl {};
    struct sigaction saved {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, &saved);
    const pid_t pid = spawn_command(command, true);
    if (pid > 0) {
        int status = 0;
        pid_t got;
        do
            got = waitpid(pid, &status, 0);
        while (got < 0 && errno == EINTR);
        // Its record is reported and freed like any other at the next turn.
        sigchld_block block;
        for (child_process& c : each<child_process>(wm.child_list))
            if (c.pid == pid && !c.terminated) {
                c.status = got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
                c.terminated = true;
                wm.children_exited = 1;
                break;
            }
    }
    sigaction(SIGCHLD, &saved, nullptr);
    reap_children();

    // Take the display back.
    XSync(d, False);
    for (int i = 0; i < wm.screens.size(); ++i) {
        XSelectInput(d, wm.screens[i].root_window, root_event_mask);
        XMapWindow(d, wm.screens[i].key_win);
    }
    XSync(d, False);

    // The records' event masks went when the display was given up; without
    // them the manager would miss title changes and focus changes from now on.
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        XSelectInput(d, w.xid, client_event_mask);
    for (managed_window& w : each<managed_window>(wm.unmapped_windows))
        XSelectInput(d, w.xid, client_event_mask);

    // The records against what the other manager left on the screens.
    for (int i = 0; i < wm.screens.size(); ++i)
        reconcile_screen(wm.screens[i]);
    // The prefix key on the windows that were there before.
    grab_top_keymap_keys_everywhere();

    // Remote requests queued while the root's events were off have sent
    // their PropertyNotify into the void: an empty append sends a new one.
    unsigned char nothing[1] = {0};
    for (int i = 0; i < wm.screens.size(); ++i)
        XChangeProperty(d, wm.screens[i].root_window, wm.pw_command_request, XA_WINDOW, 8,
                        PropModeAppend, nothing, 0);

    // The focus. The window is already in the current frame: activating it
    // unforced would, in a dedicated frame, put it into a second frame too.
    if (managed_window* w = focused_window())
        activate_window_forced(w);
    else
        want_focus(current_screen().key_win);
    push_changes(true);
    XSync(d, False);
    return make_result(true);
}
