// The process: command line, start-up sequence, main loop, signals and release.
#include "app/main.h"
#include "app/options.h"
#include "keys/keyboard.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <fcntl.h>
#include <getopt.h> // optind
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "bar/bar.h"
#include "core/command.h"
#include "core/number.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "events/coalesce.h"
#include "events/events.h"
#include "hints/ewmh.h"
#include "keys/keymaps.h"
#include "language/hooks.h"
#include "language/interpreter.h"
#include "model/focus.h"
#include "model/frame.h"
#include "model/group.h"
#include "model/layout.h"
#include "model/marks.h"
#include "model/undo.h"
#include "model/window.h"
#include "monitors/follow.h"
#include "programs/programs.h"
#include "push/pointer_events.h"
#include "push/push.h"
#include "push/session.h"
#include "remote/names.h"
#include "screens/screen.h"
#include "selection/selection.h"
#include "settings/settings.h"
#include "stream/format.h"
#include "stream/stream.h"
#include "text/text.h"
#include "windows/manage.h"
#include "windows/session.h"

namespace {

// The names shell completion offers when no manager answers.
bool print_builtin_names(const std::string& kind) {
    if (kind == "commands") {
        for (const command_entry* c = command_table_begin(); c != command_table_end(); ++c)
            std::printf("%s\n", c->name);
    } else if (kind == "settings") {
        for (const setting* s = settings_table_begin(); s != settings_table_end(); ++s)
            std::printf("%s\n", s->name);
    } else if (kind == "hooks") {
        for (const char* name : hook_names)
            std::printf("%s\n", name);
    } else if (kind == "keymaps") {
        std::fputs("top\nroot\n", stdout);
    } else {
        std::fputs("paneward: --names takes commands, settings, hooks or keymaps\n", stderr);
        return false;
    }
    return true;
}

// Another manager holds the redirect on a root window: that is the one fatal
// X error. Every other error (mostly requests on windows that have just gone
// away) is ignored.
int handle_x_error(Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadAccess && e->request_code == X_ChangeWindowAttributes &&
        refused_root_selection(e->serial)) {
        std::fputs("paneward: another client takes the pointer's presses on the root: a click "
                   "on an empty frame does nothing.\n",
                   stderr);
        return 0;
    }
    if (e->error_code == BadAccess && e->request_code == X_ChangeWindowAttributes) {
        for (int i = 0; i < ScreenCount(dpy); ++i)
            if (e->resourceid == RootWindow(dpy, i)) {
                std::fputs("paneward: There can be only ONE.\n", stderr);
                std::exit(1);
            }
    }
    return 0;
}

void wake_main_loop() {
    int saved = errno;
    if (wm.wake_pipe[1] >= 0) {
        char b = 0;
        [[maybe_unused]] ssize_t n = write(wm.wake_pipe[1], &b, 1);
    }
    errno = saved;
}

void on_alarm(int) {
    wm.alarm_pending = wm.alarm_pending + 1;
    wake_main_loop();
}
void on_quit(int) {
    wm.quit_requested = wm.quit_requested + 1;
    wake_main_loop();
}
void on_hangup(int) {
    wm.restart_requested = wm.restart_requested + 1;
    wake_main_loop();
}
void on_child(int) {
    reap_children(); // marks the records of core/programs.h; allocates nothing
    wake_main_loop();
}

void set_signal_action(int signal, const char* name, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) {
        report_error("Error %d fetching %s handler\n", errno, name);
        return;
    }
    if (current.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(signal, &action, nullptr) != 0)
        report_error("Error %d setting %s handler\n", errno, name);
}

void install_signal_handlers() {
    if (pipe2(wm.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wm.wake_pipe[0] = wm.wake_pipe[1] = -1;
    set_signal_action(SIGALRM, "SIGALRM", on_alarm);
    set_signal_action(SIGTERM, "SIGTERM", on_quit);
    set_signal_action(SIGINT, "SIGINT", on_quit);
    set_signal_action(SIGHUP, "SIGHUP", on_hangup);
    set_signal_action(SIGCHLD, "SIGCHLD", on_child);
}

// Interns a batch of atoms in one round trip, creating the missing ones.
void intern_atom_batch(std::initializer_list<std::pair<const char*, Atom*>> atoms) {
    std::vector<char*> names;
    for (const auto& a : atoms)
        names.push_back(const_cast<char*>(a.first));
    std::vector<Atom> values(names.size(), None);
    XInternAtoms(wm.display, names.data(), static_cast<int>(names.size()), False, values.data());
    std::size_t i = 0;
    for (const auto& a : atoms)
        *a.second = values[i++];
}

void intern_atoms(bool manager_mode) {
    if (!manager_mode) {
        intern_atom_batch({{command_atom_name, &wm.pw_command},
                           {request_atom_name, &wm.pw_command_request},
                           {result_atom_name, &wm.pw_command_result},
                           {"PW_SELECTION", &wm.pw_selection}});
        return;
    }
    intern_atom_batch({{"WM_NAME", &wm.wm_name},
                       {"WM_STATE", &wm.wm_state_atom},
                       {"WM_CHANGE_STATE", &wm.wm_change_state},
                       {"WM_PROTOCOLS", &wm.wm_protocols},
                       {"WM_DELETE_WINDOW", &wm.wm_delete_window},
                       {"WM_TAKE_FOCUS", &wm.wm_take_focus},
                       {"WM_COLORMAP_WINDOWS", &wm.wm_colormap_windows},
                       {"COMPOUND_TEXT", &wm.compound_text},
                       {"PW_SESSION", &wm.pw_session},
                       {stream_events_atom_name, &wm.stream.events},
                       {stream_request_atom_name, &wm.stream.request},
                       {stream_subscribers_atom_name, &wm.stream.subscribers_atom}});
    intern_hint_atoms();
}

// The user's locale, but always with a UTF-8 character type: names are
// decoded and keys read as UTF-8 whatever LANG says. The first prompt opens
// the input method of the locale (prompt/).
void set_up_locale() {
    std::setlocale(LC_ALL, "");
    // Numbers in commands are read the same everywhere.
    std::setlocale(LC_NUMERIC, "C");
    const std::string asked = std::setlocale(LC_CTYPE, nullptr);
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset != "UTF-8") {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (std::setlocale(LC_CTYPE, name)) {
                wm.user_ctype = asked;
                break;
            }
    }
}

// A start-up file that cannot be read as one (a directory, a FIFO) is
// reported and passed over; one that does not exist is no error.
std::FILE* open_startup_file(const std::string& name) {
    std::string error;
    std::FILE* file = open_command_file(name, error);
    if (!file && errno != ENOENT)
        report_error("%s: %s\n", name.c_str(), error.c_str());
    return file;
}

void run_file(std::FILE* file) {
    run_command_file(file);
    std::fclose(file);
}

// Milliseconds from the environment variable `name` into `ms`; anything but
// 1 to 600000 leaves `ms` as it is.
void read_test_timeout(const char* name, int& ms) {
    const char* text = std::getenv(name);
    if (!text || !*text || !is_decimal_digits(text))
        return;
    const int value = leading_int(text);
    if (value >= 1 && value <= 600000)
        ms = value;
}

// The test suite need not wait seconds for the bar or the frame indicator to
// go, nor ten seconds for a selection owner that never answers (doc/HACKING.md).
void read_test_timeouts() {
    read_test_timeout("PANEWARD_SELECTION_TIMEOUT_MS", wm.selection_timeout_ms);
    read_test_timeout("PANEWARD_MSGWAIT_MS", wm.msgwait_override_ms);
    read_test_timeout("PANEWARD_FRAME_INDICATOR_MS", wm.frame_indicator_timeout_ms);
}

void run_startup_files(const char* file) {
    if (file) {
        if (std::FILE* f = open_startup_file(file))
            run_file(f);
        return;
    }
    const char* home = std::getenv("HOME");
    if (!home) {
        report_error("paneward: $HOME not set!?\n");
        return;
    }
    std::string name = format_alloc("%s/.panewardrc", home);
    std::FILE* f = open_startup_file(name);
    if (!f) {
        const char* etc = std::getenv("ETC");
        name = format_alloc("%s/panewardrc", etc ? etc : "/etc");
        f = open_startup_file(name);
    }
    if (f)
        run_file(f);
}

// "Welcome ...", naming the prefix key and the key of "help root".
void show_welcome_message() {
    std::string prefix = describe_key(wm.prefix_keysym, wm.prefix_modifiers);
    std::string help = ":help";
    if (keymap* root = keymap_by_name("root"))
        if (bound_key* k = find_binding_by_command("help root", *root)) {
            help = describe_key(k->keysym, k->modifiers);
            if (help == "question")
                help = "?";
        }
    show_marked_format(0, 0, "Welcome to paneward! Hit `%s %s' for help.", prefix.c_str(),
                       help.c_str());
}

// execve refuses (E2BIG) one argument or environment string of more than 32
// pages, and all of them together beyond the argument space. Once released
// the manager could not go on, so a restart that exec would refuse (after a
// `setenv` of a huge value, say) is not begun.
bool restart_fits_exec() {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t most_string = static_cast<std::size_t>(page > 0 ? page : 4096) * 32;
    std::size_t total = 0;
    auto add = [&](std::size_t length) {
        total += length + 1 + sizeof(char*);
        return length + 1 <= most_string;
    };
    for (const std::string& a : wm.saved_argv)
        if (!add(a.size()))
            return false;
    for (char** e = environ; *e; ++e)
        if (!add(std::strlen(*e)))
            return false;
    const long space = sysconf(_SC_ARG_MAX);
    return space <= 0 || total + 4096 <= static_cast<std::size_t>(space);
}

void restart_program() {
    std::vector<char*> argv;
    for (std::string& a : wm.saved_argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // The name we were started by may not be found any more (a relative path
    // after `chdir`); the running image is.
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "paneward: restart failed: %s: %s\n", argv[0], std::strerror(errno));
    std::exit(1);
}

void process_signal_counters() {
    if (wm.alarm_pending > 0) {
        if (wm.set.msgwait > 0)
            for (int i = 0; i < wm.screens.size(); ++i)
                close_bar(wm.screens[i]);
        clear_indicator();
        wm.alarm_pending = 0;
    }
    if (wm.children_exited > 0) {
        wm.children_exited = 0;
        report_exited_children();
    }
    if (wm.pending_wm)
        switch_to_pending_wm();
    if (wm.restart_requested > 0) {
        wm.restart_requested = 0;
        // Checked again after the hook, which may change the environment.
        bool fits = restart_fits_exec();
        if (fits) {
            run_hook(hook::restart);
            fits = restart_fits_exec();
        }
        if (!fits) {
            show_marked_format(0, 0, "restart: %s", std::strerror(E2BIG));
        } else {
            stream_restart();
            keep_session();
            release_all();
            restart_program();
        }
    }
    if (wm.quit_requested > 0) {
        run_hook(hook::quit);
        stream_quit();
        drop_session();
        release_all();
        std::exit(0);
    }
}

void drain_wake_pipe() {
    char buf[64];
    while (wm.wake_pipe[0] >= 0 && read(wm.wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

[[noreturn]] void event_loop() {
    const int x_fd = ConnectionNumber(wm.display);
    for (;;) {
        process_signal_counters();
        // What the timers and the ended programs changed. The kept
        // session's text waits, as after an event, while events are queued.
        push_after_event(false);
        // With events queued, what the handlers sent waits in the buffer and
        // leaves with the next round trip or before the wait below: one
        // write, and one wake-up of the server, for a whole burst of events.
        // XPending sends what is buffered before it reads.
        bool ready = XQLength(wm.display) > 0 || XPending(wm.display) > 0;
        if (!ready && wm.screen_change_pending) {
            // The burst of notifications is over: one re-read for all of it.
            follow_screen_changes();
            push_changes(true);
            continue;
        }
        if (!ready) {
            // Block until the server sends something or a signal arrives: an
            // idle manager uses no CPU.
            pollfd fds[2] = {{x_fd, POLLIN, 0}, {wm.wake_pipe[0], POLLIN, 0}};
            int n = poll(fds, wm.wake_pipe[0] >= 0 ? 2 : 1, -1);
            if (n > 0 && (fds[1].revents & POLLIN))
                drain_wake_pipe();
            ready = n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
            if (ready && XPending(wm.display) == 0)
                ready = false;
        }
        if (ready) {
            XEvent event;
            XNextEvent(wm.display, &event);
            // No round trip after a handler: nothing it sent needs an answer
            // the manager would wait for (a handler that needs one asks for
            // it), and every client sees the requests take effect in the
            // order they were sent, before any later reply of ours.
            handle_event(event);
        }
    }
}

} // namespace

void release_all() {
    Display* d = wm.display;
    withdraw_desktop_hints();
    free_all_keymaps();
    release_aliases();
    drop_last_message();
    destroy_all_groups();
    release_window_records();
    number_pool_free(wm.window_numbers);
    wm.window_numbers = nullptr;
    for (int i = 0; i < wm.screens.size(); ++i)
        release_screen(wm.screens[i]);
    wm.screens.clear();
    drop_all_undo();
    number_pool_free(wm.frame_numbers);
    wm.frame_numbers = nullptr;
    wm.xinerama_heads.clear();
    close_text_font(d, wm.font);
    wm.font = nullptr;
    if (wm.input_method)
        XCloseIM(wm.input_method);
    wm.input_method = nullptr;
    wm.set.winfmt.clear();
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XCloseDisplay(d);
    wm.display = nullptr;
    release_font_library();
}

int paneward_manager_main(int argc, char** argv) {
    install_allocation_failure_handler();

    // The command line was read once already, to tell a client from the
    // manager; reading it again here gives the same options.
    optind = 1;
    options opts = parse_options(argc, argv);
    wm.saved_argv.assign(argv, argv + argc);
    // `paneward --names KIND`: the tables shell completion falls back on.
    if (opts.names)
        return print_builtin_names(opts.names) ? 0 : 1;

    release_options(opts); // a manager has no commands to send
    wm.display = XOpenDisplay(opts.display_name);
    if (!wm.display) {
        std::fputs("Can't open display\n", stderr);
        return 1;
    }

    intern_atoms(false);
    intern_atoms(true);
    // A client's flood of configure requests or property changes is folded
    // as it is read (it tells the followed properties by these atoms).
    fold_events_as_read();
    // The locale, for the text of names and keys.
    set_up_locale();

    XSetErrorHandler(handle_x_error);

    install_signal_handlers();

    // Every program started from here on knows who started it.
    setenv("PANEWARD", argv[0], 1);

    // The manager holds no selection yet.
    clear_selection_store();
    read_test_timeouts();

    // The font is the one resource the manager cannot start without.
    set_initial_settings();
    wm.font = open_text_font(wm.display, DefaultScreen(wm.display), wm.set.font_name);
    if (!wm.font) {
        std::fprintf(stderr, "paneward: Cannot load font %s.\n", wm.set.font_name.c_str());
        return 1;
    }

    // The group "default" must be current before any window is adopted.
    setup_groups();

    wm.window_numbers = number_pool_new();

    // The heads decide how many screens there are; creating them selects
    // the root windows' events, which is where another manager is detected.
    // RandR names the heads, and its changes are followed from then on.
    query_randr();
    query_xinerama();
    create_screens(opts.screen.has_value(), opts.screen.value_or(0));
    select_screen_changes();

    init_all_frames();

    // Which Mod bits carry Meta, Alt, Super, Hyper and the locks: the
    // bindings below are grabbed with them.
    refresh_modifier_masks();

    // The commands' prompts and the default keymaps and aliases.
    shell_prompt();
    bind_default_keys();
    define_default_aliases();

    wm.current_screen_number = opts.screen.value_or(0);
    // The session the manager before this one kept (a restart, or a start
    // after a crash), over the windows still there; the others are adopted
    // as at any start.
    const std::optional<std::string> session_problem = restore_session();
    for (int i = 0; i < wm.screens.size(); ++i)
        adopt_existing_windows(wm.screens[i]);

    run_startup_files(opts.file);

    if (wm.set.startup_message)
        show_welcome_message();
    if (session_problem)
        show_marked_format(0, 0, "session not restored: %s", session_problem->c_str());

    // With no window focused the key window takes the keyboard.
    if (!focused_window())
        want_focus(current_screen().key_win);

    // The windows as the start-up left them, and the desktop hints, for
    // pagers, panels and toolkits.
    push_changes(true);

    // Subscribers of the event stream from before a restart, and those that
    // registered meanwhile, get their snapshot now that the state is complete.
    stream_adopt_subscribers();

    event_loop();
}
