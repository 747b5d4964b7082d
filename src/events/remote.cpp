// The remote command channel: `paneward -c` clients and the manager's request queue.
#include "events/remote.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "commands/actions.h"
#include "core/state.h"
#include "core/xprop.h"

std::optional<remote_request> decode_remote_request(const std::string& bytes) {
    if (bytes.size() < 2)
        return std::nullopt;
    std::string::size_type end = bytes.find('\0', 1);
    if (end == std::string::npos)
        return std::nullopt;
    return remote_request{bytes[0] != 0, bytes.substr(1, end - 1)};
}

static void send_reply(Window request, const std::optional<cmd_result>& result) {
    std::string reply;
    if (result && result->text)
        reply = (result->success ? "1" : "0") + *result->text;
    XChangeProperty(wm.display, request, wm.pw_command_result, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(reply.data()),
                    static_cast<int>(reply.size()));
}

// Runs the command of one request window and answers it. A window that went
// away, or that holds no command, cannot be answered and is passed over.
static void serve_request(Window request) {
    auto command = read_whole_property(request, wm.pw_command, true, XA_STRING);
    if (!command || command->type == None)
        return;
    std::optional<remote_request> decoded;
    if (command->type == XA_STRING && command->format == 8)
        decoded = decode_remote_request(command->bytes);
    else
        XDeleteProperty(wm.display, request, wm.pw_command);
    if (!decoded) {
        send_reply(request, make_result(false, "paneward: malformed remote request"));
        return;
    }
    send_reply(request, run_command_line(decoded->interactive, decoded->command.c_str()));
}

void run_remote_requests(Window root) {
    for (long index = 0;; ++index) {
        auto entry = read_property(root, wm.pw_command_request, index, 1, true, XA_WINDOW);
        if (!entry) {
            report_error("XGetWindowProperty Failed\n");
            return;
        }
        if (entry->type == None)
            return;
        if (entry->type != XA_WINDOW || (entry->format != 8 && entry->format != 32)) {
            // A queue of the wrong type would refuse every later append; drop it.
            XDeleteProperty(wm.display, root, wm.pw_command_request);
            return;
        }
        if (entry->bytes.size() >= 4) {
            std::uint32_t id = 0;
            std::memcpy(&id, entry->bytes.data(), 4);
            serve_request(static_cast<Window>(id));
        }
        if (entry->bytes_after == 0)
            return;
    }
}

// The client ignores X errors: a manager window that vanished while the client
// looked at it is noticed through the events it selected.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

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

bool send_remote_command(bool interactive, const std::string& command,
                         std::optional<int> screen_number) {
    Display* dpy = wm.display;
    XSetErrorHandler(ignore_x_error);
    int screen = screen_number.value_or(DefaultScreen(dpy));
    if (screen < 0 || screen >= ScreenCount(dpy)) {
        std::fprintf(stderr, "%d is an invalid screen for the display\n", screen);
        return false;
    }
    Window root = RootWindow(dpy, screen);

    // Without a manager nothing would ever answer: find it first, and watch
    // its window so that a manager that dies does not leave us waiting.
    // The owner is asked again after selecting its events: if it changed in
    // between, the DestroyNotify we wait for might never come.
    static int interned_for = -1;
    static Atom selection = None;
    if (interned_for != screen) {
        selection = XInternAtom(dpy, manager_selection_name(screen).c_str(), False);
        interned_for = screen;
    }
    Window manager = XGetSelectionOwner(dpy, selection);
    if (manager != None) {
        XSelectInput(dpy, manager, StructureNotifyMask);
        if (XGetSelectionOwner(dpy, selection) != manager)
            manager = None;
    }
    if (manager == None) {
        std::fprintf(stderr, "paneward: no paneward manager is running on display %s, screen %d\n",
                     DisplayString(dpy), screen);
        return false;
    }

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
    std::uint32_t id = static_cast<std::uint32_t>(request);
    XChangeProperty(dpy, root, wm.pw_command_request, XA_WINDOW, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&id), 4);

    bool answered = false;
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == PropertyNotify && e.xproperty.window == request &&
            e.xproperty.atom == wm.pw_command_result && e.xproperty.state == PropertyNewValue) {
            answered = true;
            break;
        }
        if (e.type == DestroyNotify && e.xdestroywindow.window == manager)
            break;
    }
    if (answered)
        print_reply(request);
    else
        std::fputs("paneward: the window manager went away before answering\n", stderr);
    XDestroyWindow(dpy, request);
    XSync(dpy, False);
    return answered;
}
