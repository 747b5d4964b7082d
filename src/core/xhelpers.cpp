// The few X helpers every subsystem needs: waiting for the server, and the input focus.
#include "core/xhelpers.h"

#include "core/state.h"

void sync_with_server() {
    Display* d = wm.display;
    if (NextRequest(d) - 1 != LastKnownRequestProcessed(d))
        XSync(d, False);
}

void set_window_focus(Window window) {
    XSetInputFocus(wm.display, window, RevertToPointerRoot, CurrentTime);
}
