// The few X helpers every subsystem needs: waiting for the server, the input focus, grabs.
#include "core/xhelpers.h"

#include "core/state.h"

void sync_with_server() {
    Display* d = wm.display;
    // NextRequest is the serial the next request will get, so one less is the last one issued:
    // with 101 next and 100 processed, nothing is outstanding.
    if (NextRequest(d) - 1 != LastKnownRequestProcessed(d))
        XSync(d, False);
}

void send_protocol_message(Window window, Atom protocol, Time time) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = wm.wm_protocols;
    // Format 32 makes Xlib read data.l, sending 32 bits of each long.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(protocol);
    ev.xclient.data.l[1] = static_cast<long>(time);
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(wm.display, window, False, NoEventMask, &ev);
}

void set_window_focus(Window window) {
    XSetInputFocus(wm.display, window, RevertToPointerRoot, CurrentTime);
}

input_grab input_grab::keyboard(Window window) {
    const int status =
        XGrabKeyboard(wm.display, window, False, GrabModeSync, GrabModeAsync, CurrentTime);
    return input_grab(device::keyboard, status == GrabSuccess);
}

input_grab input_grab::pointer(Window window, Cursor cursor) {
    const int status = XGrabPointer(wm.display, window, True, 0, GrabModeAsync, GrabModeAsync, None,
                                    cursor, CurrentTime);
    return input_grab(device::pointer, status == GrabSuccess);
}

void input_grab::release() {
    if (!held_)
        return;
    // Cleared first, so the destructor does nothing after an early release, and a moved-from guard
    // stops at the test above.
    held_ = false;
    if (!wm.display)
        return;
    if (device_ == device::keyboard)
        XUngrabKeyboard(wm.display, CurrentTime);
    else
        XUngrabPointer(wm.display, CurrentTime);
}
