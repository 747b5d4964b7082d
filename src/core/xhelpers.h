// The few X helpers every subsystem needs: waiting for the server, and the input focus.
#pragma once

#include <X11/Xlib.h>

#include <functional>

// XSync, unless every request sent so far has been answered already (a
// round trip then only costs time), or the only one not answered was sent
// through send_unawaited.
void sync_with_server();

// Runs `send`, which sends requests whose completion no later step of the
// manager depends on (a reply that only a client reads), and flushes them.
// When every request before them had been answered, sync_with_server then
// does not wait for them.
void send_unawaited(const std::function<void()>& send);

void set_window_focus(Window window);

// Where an X gravity (NorthWestGravity 1 ... SouthEastGravity 9) puts a thing
// along one axis: at the start (0), the middle (1) or the end (2); -1 for
// any other value (ForgetGravity, StaticGravity, nonsense).
inline int gravity_column(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) % 3 : -1;
}
inline int gravity_row(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) / 3 : -1;
}
