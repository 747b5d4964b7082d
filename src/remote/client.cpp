// The client's end of the remote command channel: `paneward -c` on XCB.
//
// Every round trip counts here: the client is started once per command.
// After the connection's set-up it makes two before the manager's work (the
// atoms, then the manager's selection owner) and one after it (the reply);
// everything else travels with them.
#include "remote/client.h"
#include "remote/names.h"

#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB replies and events are malloc'ed.
struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using xcb_ptr = std::unique_ptr<T, free_deleter>;

// The reply to request `sequence` (sent already), or nothing when it failed
// or the connection broke.
void* wait_reply(const client_display& d, unsigned int sequence) {
    return xcb_wait_for_reply(d.connection, sequence, nullptr);
}

template <typename Reply, typename Cookie>
Reply* wait_reply(const client_display& d, Cookie cookie) {
    return static_cast<Reply*>(wait_reply(d, cookie.sequence));
}

// The next event or error, or nothing when the connection broke.
xcb_generic_event_t* wait_event(const client_display& d) {
    return xcb_wait_for_event(d.connection);
}

struct channel_atoms {
    xcb_atom_t command = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t result = XCB_ATOM_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
};

// The request window: it carries the command and receives the reply, and it
// goes away with the connection whatever happens.
xcb_window_t create_request_window(xcb_connection_t* c, const xcb_screen_t& screen) {
    xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {0, 0, 1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK,
                      values);
    return window;
}

// The three channel atoms and the selection of the manager of the screen,
// sent together and collected in one round trip.
std::optional<channel_atoms> intern_channel_atoms(const client_display& d) {
    xcb_connection_t* c = d.connection;
    char selection[32];
    format_manager_selection_name(d.screen_number, selection);
    const char* names[] = {command_atom_name, request_atom_name, result_atom_name, selection};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[4] = {};
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
        xcb_ptr<xcb_intern_atom_reply_t> r(wait_reply<xcb_intern_atom_reply_t>(d, cookies[i]));
        if (r)
            atoms[i] = r->atom;
        else
            complete = false;
    }
    if (!complete)
        return std::nullopt;
    return channel_atoms{atoms[0], atoms[1], atoms[2], atoms[3]};
}

// Prints the reply on the request window. The first read is long enough for
// nearly every reply; only a longer one costs a second read for the rest.
// The server deletes the property on the read that reaches its end.
void print_reply(const client_display& d, xcb_window_t window, xcb_atom_t result) {
    xcb_connection_t* c = d.connection;
    constexpr std::uint32_t first_units = 16384; // 64 KiB
    xcb_ptr<xcb_get_property_reply_t> first(wait_reply<xcb_get_property_reply_t>(
        d, xcb_get_property(c, 1, window, result, XCB_ATOM_STRING, 0, first_units)));
    if (!first || first->type != XCB_ATOM_STRING || first->format != 8)
        return;
    const char* bytes = static_cast<const char*>(xcb_get_property_value(first.get()));
    std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(first.get()));
    xcb_ptr<char> whole;
    if (first->bytes_after > 0) {
        std::uint32_t rest = (first->bytes_after + 3) / 4;
        xcb_ptr<xcb_get_property_reply_t> more(wait_reply<xcb_get_property_reply_t>(
            d, xcb_get_property(c, 1, window, result, XCB_ATOM_STRING, first_units, rest)));
        if (!more || more->type != XCB_ATOM_STRING || more->format != 8)
            return;
        const std::size_t more_length =
            static_cast<std::size_t>(xcb_get_property_value_length(more.get()));
        whole.reset(static_cast<char*>(std::malloc(length + more_length)));
        if (!whole)
            return;
        std::memcpy(whole.get(), bytes, length);
        std::memcpy(whole.get() + length, xcb_get_property_value(more.get()), more_length);
        bytes = whole.get();
        length += more_length;
    }
    if (length == 0)
        return;
    // The text ends at a zero byte, as the manager never sends one inside it.
    const std::size_t text_length = strnlen(bytes + 1, length - 1);
    std::FILE* out = bytes[0] == '1' ? stdout : stderr;
    std::fwrite(bytes + 1, 1, text_length, out);
    std::fputc('\n', out);
    std::fflush(out);
}

enum class wait_end { answered, gone, refused };

// Blocks until the reply to the request on `window` arrives (answered) or the
// manager is known to be gone: its window is destroyed, or it was gone
// already, so that selecting its events failed (the error of the request
// numbered `watch`), or the connection itself broke. `refused` when the
// append numbered `append` failed: another client left a queue of another
// type or format on the root, which takes no append until the manager drops it.
wait_end wait_for_reply(const client_display& d, xcb_window_t window, xcb_atom_t result,
                        xcb_window_t manager, unsigned int watch, unsigned int append) {
    for (;;) {
        xcb_ptr<xcb_generic_event_t> e(wait_event(d));
        if (!e)
            return wait_end::gone;
        switch (e->response_type & 0x7f) {
        case 0: {
            const unsigned int failed =
                reinterpret_cast<const xcb_generic_error_t*>(e.get())->full_sequence;
            if (failed == watch)
                return wait_end::gone;
            if (failed == append)
                return wait_end::refused;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
            if (p->window == window && p->atom == result && p->state == XCB_PROPERTY_NEW_VALUE)
                return wait_end::answered;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(e.get())->window == manager)
                return wait_end::gone;
            break;
        default:
            break;
        }
    }
}

// Whether the queue on the root takes our append: absent, or of type WINDOW
// in format 8.
bool queue_takes_appends(const client_display& d, xcb_window_t root, xcb_atom_t queue) {
    xcb_ptr<xcb_get_property_reply_t> r(wait_reply<xcb_get_property_reply_t>(
        d, xcb_get_property(d.connection, 0, root, queue, XCB_GET_PROPERTY_TYPE_ANY, 0, 0)));
    return !r || r->type == XCB_ATOM_NONE || (r->type == XCB_ATOM_WINDOW && r->format == 8);
}

// Waits until a queue that refused our append has gone (the manager drops
// one of the wrong type or format when it reads it); false when the manager
// went away meanwhile.
bool wait_for_usable_queue(const client_display& d, xcb_window_t root, xcb_atom_t queue,
                           xcb_window_t manager) {
    xcb_connection_t* c = d.connection;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Asked after the selection, so that no change between goes unseen.
    while (!queue_takes_appends(d, root, queue)) {
        for (bool changed = false; !changed;) {
            xcb_ptr<xcb_generic_event_t> e(wait_event(d));
            if (!e)
                return false;
            const int type = e->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
                changed = p->window == root && p->atom == queue;
            } else if (type == XCB_DESTROY_NOTIFY &&
                       reinterpret_cast<const xcb_destroy_notify_event_t*>(e.get())->window ==
                           manager) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<client_display> open_client_display(const char* display_name,
                                                  std::optional<int> screen_number) {
    client_display d;
    // An empty name means $DISPLAY, as for every X client.
    const char* name = display_name && *display_name ? display_name : nullptr;
    int preferred = 0;
    d.connection = xcb_connect(name, &preferred);
    if (xcb_connection_has_error(d.connection)) {
        std::fputs("Can't open display\n", stderr);
        xcb_disconnect(d.connection);
        return std::nullopt;
    }
    if (!name)
        name = std::getenv("DISPLAY");
    if (name)
        d.name = name;
    d.screen_number = screen_number.value_or(preferred);
    const xcb_setup_t* setup = xcb_get_setup(d.connection);
    int n = 0;
    for (xcb_screen_iterator_t i = xcb_setup_roots_iterator(setup); i.rem; xcb_screen_next(&i))
        if (n++ == d.screen_number)
            d.screen = i.data;
    if (!d.screen) {
        std::fprintf(stderr, "%d is an invalid screen for the display\n", d.screen_number);
        xcb_disconnect(d.connection);
        return std::nullopt;
    }
    return d;
}

int run_remote_commands(client_display& display, bool interactive, const char* const* commands,
                        int command_count) {
    xcb_connection_t* c = display.connection;
    const xcb_screen_t& screen = *display.screen;
    std::optional<channel_atoms> atoms = intern_channel_atoms(display);
    if (!atoms) {
        std::fprintf(stderr, "paneward: lost the connection to display %s\n", display.name);
        return 1;
    }
    for (int i = 0; i < command_count; ++i) {
        xcb_ptr<xcb_get_selection_owner_reply_t> owner(wait_reply<xcb_get_selection_owner_reply_t>(
            display, xcb_get_selection_owner(c, atoms->selection)));
        // Without a manager nothing would ever answer: fail at once.
        xcb_window_t manager = XCB_WINDOW_NONE;
        if (owner)
            manager = owner->owner;
        if (manager == XCB_WINDOW_NONE) {
            std::fprintf(stderr,
                         "paneward: no paneward manager is running on display %s, screen %d\n",
                         display.name, display.screen_number);
            return 1;
        }

        // The flag byte, the command line and its terminating zero.
        const std::size_t length = std::strlen(commands[i]);
        xcb_ptr<char> text(static_cast<char*>(std::malloc(length + 2)));
        if (!text) {
            std::fputs("paneward: out of memory\n", stderr);
            return 1;
        }
        text.get()[0] = interactive ? 1 : 0;
        std::memcpy(text.get() + 1, commands[i], length + 1);
        // The request window, its command, the watch and the queue entry go
        // out in one flush, once a manager is known: nothing is queued
        // before. The window is made only now, so that the manager learns
        // of it (CreateNotify) together with the request, in one wake-up,
        // and not while the server answers one of our questions.
        xcb_window_t window = create_request_window(c, screen);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms->command, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(length + 2), text.get());
        // Watch the manager's window, so that a manager that dies does not
        // leave us waiting. A window that has gone already makes the
        // selection fail; one that goes later sends DestroyNotify.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        unsigned int watch =
            xcb_change_window_attributes(c, manager, XCB_CW_EVENT_MASK, &mask).sequence;
        const std::uint32_t id = window;
        wait_end end = wait_end::refused;
        // A refused append is made again once the queue takes it; a few
        // times at most, as a client may keep breaking the queue.
        for (int tries = 0; end == wait_end::refused && tries < 100; ++tries) {
            if (tries > 0 &&
                !wait_for_usable_queue(display, screen.root, atoms->request, manager)) {
                end = wait_end::gone;
                break;
            }
            const unsigned int append =
                xcb_change_property(c, XCB_PROP_MODE_APPEND, screen.root, atoms->request,
                                    XCB_ATOM_WINDOW, 8, 4, &id)
                    .sequence;
            xcb_flush(c);
            end = wait_for_reply(display, window, atoms->result, manager, watch, append);
        }
        const bool answered = end == wait_end::answered;
        if (answered)
            print_reply(display, window, atoms->result);
        else
            std::fputs("paneward: the window manager went away before answering\n", stderr);
        // Sent with the next command's requests, or dropped unsent at exit,
        // when the server destroys the window anyway.
        xcb_destroy_window(c, window);
        if (!answered)
            return 1;
    }
    return 0;
}
