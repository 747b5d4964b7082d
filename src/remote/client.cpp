// The client's end of the remote command channel: one `paneward -c` command.
#include "remote/client.h"
#include "screens/screen.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/xprop.h"

// The client ignores X errors, with one exception: a BadWindow on the request
// that selects the manager window's events means that the manager went away
// between our question for it and that request; no answer will come then.
static unsigned long watch_serial = 0;
static bool manager_vanished = false;

static int note_x_error(Display*, XErrorEvent* e) {
    if (watch_serial != 0 && e->serial == watch_serial)
        manager_vanished = true;
    return 0;
}

// The three channel atoms and the selection of the manager of `screen`, in
// one round trip; the selection atom is that screen's.
static Atom intern_client_atoms(Display* dpy, int screen) {
    static int interned_for = -1;
    static Atom selection = None;
    if (interned_for == screen)
        return selection;
    std::string selection_name = manager_selection_name(screen);
    char command_name[] = "PW_COMMAND";
    char request_name[] = "PW_COMMAND_REQUEST";
    char result_name[] = "PW_COMMAND_RESULT";
    char* names[] = {command_name, request_name, result_name, selection_name.data()};
    Atom atoms[4] = {None, None, None, None};
    XInternAtoms(dpy, names, 4, False, atoms);
    wm.pw_command = atoms[0];
    wm.pw_command_request = atoms[1];
    wm.pw_command_result = atoms[2];
    selection = atoms[3];
    interned_for = screen;
    return selection;
}

static void print_reply(Window request) {
    auto reply = read_whole_property(request, wm.pw_command_result, true, XA_STRING);
    if (!reply || reply->type != XA_STRING || reply->format != 8 || reply->bytes.empty())
        return;
    const std::string& bytes = reply->bytes;
    std::string text = bytes.substr(1);
    // The text ends at a zero byte, as the manager never sends one inside it.
    text.resize(std::strlen(text.c_str()));
    std::FILE* out = bytes[0] == '1' ? stdout : stderr;
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Blocks on the connection until the reply to `request` arrives (true) or the
// manager is known to be gone (false). Errors reach note_x_error while Xlib
// reads, so the wait is on the connection itself rather than in XNextEvent,
// which would go on blocking after an error that no event follows.
static bool wait_for_reply(Window request, Window manager) {
    Display* dpy = wm.display;
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        // XPending reads what has arrived, running the error handler.
        bool queued = XPending(dpy) > 0;
        if (manager_vanished)
            return false;
        if (!queued) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == PropertyNotify && e.xproperty.window == request &&
            e.xproperty.atom == wm.pw_command_result && e.xproperty.state == PropertyNewValue)
            return true;
        if (e.type == DestroyNotify && e.xdestroywindow.window == manager)
            return false;
    }
}

// Every round trip counts here: `paneward -c` is started once per command.
// After the display is open: one for the atoms (first command only), one for
// the selection owner, the manager's own work, one to read the reply.
bool send_remote_command(bool interactive, const std::string& command,
                         std::optional<int> screen_number) {
    Display* dpy = wm.display;
    XSetErrorHandler(note_x_error);
    int screen = screen_number.value_or(DefaultScreen(dpy));
    if (screen < 0 || screen >= ScreenCount(dpy)) {
        std::fprintf(stderr, "%d is an invalid screen for the display\n", screen);
        return false;
    }
    Window root = RootWindow(dpy, screen);
    Atom selection = intern_client_atoms(dpy, screen);

    // The request window and its command need no answer: they travel with the
    // question for the manager. Nothing is queued before a manager is known,
    // and the window goes away with us whatever happens.
    XSetWindowAttributes attrs;
    attrs.override_redirect = True;
    attrs.border_pixel = 0;
    attrs.background_pixel = 0;
    attrs.event_mask = PropertyChangeMask;
    Window request =
        XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBorderPixel | CWBackPixel | CWEventMask, &attrs);
    std::string text;
    text += static_cast<char>(interactive ? 1 : 0);
    text += command;
    XChangeProperty(dpy, request, wm.pw_command, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.c_str()),
                    static_cast<int>(text.size() + 1));

    // Without a manager nothing would ever answer: fail at once.
    Window manager = XGetSelectionOwner(dpy, selection);
    if (manager == None) {
        XDestroyWindow(dpy, request);
        std::fprintf(stderr, "paneward: no paneward manager is running on display %s, screen %d\n",
                     DisplayString(dpy), screen);
        return false;
    }

    // Watch the manager's window, so that a manager that dies does not leave
    // us waiting, and queue the request in the same flush. A window that has
    // gone already makes the selection fail (note_x_error); one that goes
    // later sends DestroyNotify.
    manager_vanished = false;
    watch_serial = NextRequest(dpy);
    XSelectInput(dpy, manager, StructureNotifyMask);
    std::uint32_t id = static_cast<std::uint32_t>(request);
    XChangeProperty(dpy, root, wm.pw_command_request, XA_WINDOW, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&id), 4);

    bool answered = wait_for_reply(request, manager);
    watch_serial = 0;
    if (answered)
        print_reply(request);
    else
        std::fputs("paneward: the window manager went away before answering\n", stderr);
    // Sent with the next command's requests, or dropped unsent at exit, when
    // the server destroys the window anyway.
    XDestroyWindow(dpy, request);
    return answered;
}
