// The few X helpers every subsystem needs: waiting for the server, the input
// focus, grabs, gravity words.
#pragma once

#include <X11/Xlib.h>

// XSync, unless every request Xlib knows of has been answered already (a
// round trip then only costs time). For the few places that must know the
// server has acted before going on, such as before starting a program.
void sync_with_server();

// Selected on every client with a record. The manager's own unmaps drop
// StructureNotifyMask for a moment so that they report nothing back.
// EnterWindowMask is for focus by the pointer (the `sloppy` mousefocus).
constexpr long client_event_mask = StructureNotifyMask | FocusChangeMask | PropertyChangeMask |
                                   ColormapChangeMask | EnterWindowMask;
// Selected on every root the manager serves: the substructure redirect that
// makes it the manager, and the focus coming to the root itself (the window
// that had it went away), which it gives back. The push adds the pointer's
// events that the mousefocus setting needs (push/pointer_events.h).
constexpr long root_event_mask = SubstructureRedirectMask | SubstructureNotifyMask |
                                 PropertyChangeMask | ColormapChangeMask | FocusChangeMask;

void set_window_focus(Window window);

// A WM_PROTOCOLS client message naming `protocol` (WM_DELETE_WINDOW,
// WM_TAKE_FOCUS) and `time`, sent to the client window itself.
void send_protocol_message(Window window, Atom protocol, Time time);

// A window side for X, which refuses windows without area.
inline unsigned int at_least_one(int v) {
    return v < 1 ? 1u : static_cast<unsigned int>(v);
}

// Where an X gravity (NorthWestGravity 1 ... SouthEastGravity 9) puts a thing
// along one axis: at the start (0), the middle (1) or the end (2); -1 for
// any other value (ForgetGravity, StaticGravity, nonsense).
inline int gravity_column(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) % 3 : -1;
}
inline int gravity_row(int gravity) {
    return gravity >= NorthWestGravity && gravity <= SouthEastGravity ? (gravity - 1) / 3 : -1;
}

// 1..9 for a gravity word (long, short or keypad digit), 0 for none.
int parse_gravity(const char* word);
// "nw", "n", ... "se" for gravities 1..9, "" for anything else.
const char* gravity_short_name(int gravity);

// One active grab of the keyboard or the pointer, held while the guard lives
// and released on every way out of its scope. The server refuses a grab while
// another client holds one (a screen locker, a game, a program in the middle
// of a drag): held() is false then, and code that meant to read keys must
// give up at once, as none would ever come to it.
class input_grab {
  public:
    // The keyboard to `window` (which must be viewable); the pointer stays
    // frozen meanwhile, as when a key of a binding is still down.
    static input_grab keyboard(Window window);
    // The pointer, confined to nothing, showing `cursor` over everything.
    static input_grab pointer(Window window, Cursor cursor);

    input_grab(input_grab&& other) noexcept : device_(other.device_), held_(other.held_) {
        other.held_ = false;
    }
    input_grab(const input_grab&) = delete;
    input_grab& operator=(const input_grab&) = delete;
    input_grab& operator=(input_grab&&) = delete;
    ~input_grab() { release(); }

    bool held() const { return held_; }
    // Lets go before the end of the scope (nothing when not held).
    void release();

  private:
    enum class device { keyboard, pointer };
    input_grab(device d, bool held) : device_(d), held_(held) {}
    device device_;
    bool held_;
};
