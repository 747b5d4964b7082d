// Event dispatch: turning X events into window-management actions.
#include "events/events.h"

#include "core/state.h"
#include "events/remote.h"

static void property_changed(XPropertyEvent& e) {
    if (e.atom == wm.pw_command_request && e.state == PropertyNewValue && is_root_window(e.window))
        run_remote_requests(e.window);
}

void dispatch_event(XEvent& event) {
    switch (event.type) {
    case PropertyNotify:
        property_changed(event.xproperty);
        break;
    default:
        break;
    }
}
