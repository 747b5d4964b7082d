// The `--events` client on libxcb: registers a window of its own with the
// manager, then prints each line the manager appends to it.
#include "stream/client.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "stream/format.h"

namespace {

// The signal that interrupted us, and the pipe that wakes the wait for it.
// (The client shares no state with the manager: these are its only globals,
// as a signal handler can reach nothing else.)
volatile sig_atomic_t interrupted_by = 0;
int signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
    interrupted_by = sig;
    int saved = errno;
    char b = 0;
    [[maybe_unused]] ssize_t n = write(signal_pipe[1], &b, 1);
    errno = saved;
}

void install_handlers() {
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signal_pipe[0] = signal_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    // A reader that went away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using reply_ptr = std::unique_ptr<T, free_deleter>;

xcb_atom_t atom_of(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    reply_ptr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

struct client {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t manager = XCB_WINDOW_NONE;
    xcb_atom_t events = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    bool json = false;
    bool restarting = false; // a `restart` line came; the manager's window goes away
    std::string partial;     // a line not complete yet
};

// Watches the current manager's window, so that a manager that dies does not
// leave us waiting. False when no manager is there (any more).
bool watch_manager(client& cl) {
    reply_ptr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(cl.c, xcb_get_selection_owner(cl.c, cl.selection), nullptr));
    cl.manager = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    if (cl.manager == XCB_WINDOW_NONE)
        return false;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    reply_ptr<xcb_generic_error_t> error(xcb_request_check(
        cl.c, xcb_change_window_attributes_checked(cl.c, cl.manager, XCB_CW_EVENT_MASK, &mask)));
    return !error;
}

enum class outcome { go_on, quit, overflow, output_failed, manager_lost, foreign_text };

// Prints one line; what it means for the stream comes back.
outcome take_line(client& cl, std::string_view line) {
    if (cl.json) {
        std::string json = line_to_json(line);
        std::fwrite(json.data(), 1, json.size(), stdout);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fputc('\n', stdout);
    std::string_view name = line.substr(0, line.find('\t'));
    if (name == "quit")
        return outcome::quit;
    if (name == "overflow")
        return outcome::overflow;
    if (name == "restart")
        cl.restarting = true;
    if (name == "ready" && cl.restarting) {
        cl.restarting = false;
        if (!watch_manager(cl))
            return outcome::manager_lost;
    }
    return outcome::go_on;
}

// Takes what the manager appended, deleting it in the same request, and
// prints every complete line.
outcome read_events(client& cl) {
    for (std::uint32_t offset = 0;;) {
        // Lengths are in 32-bit units; the server sends no more than there is.
        reply_ptr<xcb_get_property_reply_t> r(xcb_get_property_reply(
            cl.c,
            xcb_get_property(cl.c, 1, cl.window, cl.events, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             (4 * stream_unread_limit) / 4),
            nullptr));
        if (!r)
            return outcome::manager_lost;
        if (r->type == XCB_ATOM_NONE)
            break;
        if (r->format != 8) {
            // Not the manager's: it would make every append of the manager fail.
            xcb_delete_property(cl.c, cl.window, cl.events);
            break;
        }
        const int length = xcb_get_property_value_length(r.get());
        cl.partial.append(static_cast<const char*>(xcb_get_property_value(r.get())),
                          static_cast<std::size_t>(length));
        offset += static_cast<std::uint32_t>(length) / 4;
        if (r->bytes_after == 0)
            break;
    }
    std::size_t start = 0;
    outcome result = outcome::go_on;
    for (std::size_t end;
         result == outcome::go_on && (end = cl.partial.find('\n', start)) != std::string::npos;
         start = end + 1)
        result = take_line(cl, std::string_view(cl.partial).substr(start, end - start));
    cl.partial.erase(0, start);
    // The manager drops a subscriber long before one of its lines could grow
    // this far: such text was put there by another client.
    if (result == outcome::go_on && cl.partial.size() > 2 * stream_unread_limit)
        result = outcome::foreign_text;
    if (std::fflush(stdout) != 0)
        return outcome::output_failed;
    return result;
}

int finish(client& cl, int status) {
    xcb_destroy_window(cl.c, cl.window);
    xcb_flush(cl.c);
    xcb_disconnect(cl.c);
    return status;
}

} // namespace

int run_event_client(const event_client_options& options) {
    client cl;
    cl.json = options.json;
    int default_screen = 0;
    cl.c = xcb_connect(options.display_name ? options.display_name->c_str() : nullptr,
                       &default_screen);
    if (xcb_connection_has_error(cl.c)) {
        std::fputs("Can't open display\n", stderr);
        xcb_disconnect(cl.c);
        return 1;
    }
    const int screen = options.screen.value_or(default_screen);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(cl.c));
    if (screen < 0 || screen >= it.rem) {
        std::fprintf(stderr, "%d is an invalid screen for the display\n", screen);
        xcb_disconnect(cl.c);
        return 1;
    }
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    cl.root = it.data->root;

    // One round trip for the three atoms, with the window made meanwhile.
    const std::string selection_name = "PW_MANAGER_S" + std::to_string(screen);
    auto intern = [&](std::string_view name) {
        return xcb_intern_atom(cl.c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    };
    xcb_intern_atom_cookie_t cookies[] = {intern(stream_events_atom_name),
                                          intern(stream_request_atom_name), intern(selection_name)};
    cl.window = xcb_generate_id(cl.c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(cl.c, XCB_COPY_FROM_PARENT, cl.window, cl.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    cl.events = atom_of(cl.c, cookies[0]);
    cl.request = atom_of(cl.c, cookies[1]);
    cl.selection = atom_of(cl.c, cookies[2]);

    if (!watch_manager(cl)) {
        const char* name =
            options.display_name ? options.display_name->c_str() : std::getenv("DISPLAY");
        std::fprintf(stderr, "paneward: no paneward manager is running on display %s, screen %d\n",
                     name ? name : "", screen);
        return finish(cl, 1);
    }
    install_handlers();
    xcb_change_property(cl.c, XCB_PROP_MODE_APPEND, cl.root, cl.request, XCB_ATOM_WINDOW, 32, 1,
                        &cl.window);
    xcb_flush(cl.c);

    const int fd = xcb_get_file_descriptor(cl.c);
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(cl.c)) {
            reply_ptr<xcb_generic_event_t> e(raw);
            outcome result = outcome::go_on;
            switch (e->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
                if (p->window == cl.window && p->atom == cl.events &&
                    p->state == XCB_PROPERTY_NEW_VALUE)
                    result = read_events(cl);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(e.get());
                if (d->window == cl.manager && !cl.restarting)
                    result = outcome::manager_lost;
                break;
            }
            default:
                break;
            }
            switch (result) {
            case outcome::go_on:
                break;
            case outcome::quit:
                return finish(cl, 0);
            case outcome::overflow:
                return finish(cl, 1);
            case outcome::output_failed:
                return finish(cl, 1);
            case outcome::manager_lost:
                std::fputs("paneward: the window manager went away\n", stderr);
                return finish(cl, 1);
            case outcome::foreign_text:
                std::fputs("paneward: the event stream holds text the manager did not write\n",
                           stderr);
                return finish(cl, 1);
            }
        }
        if (xcb_connection_has_error(cl.c)) {
            std::fputs("paneward: the connection to the X server was lost\n", stderr);
            xcb_disconnect(cl.c);
            return 1;
        }
        if (interrupted_by != 0) {
            const int sig = interrupted_by;
            finish(cl, 0);
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            return 128 + sig;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        if (poll(fds, signal_pipe[0] >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
            return finish(cl, 1);
    }
}
