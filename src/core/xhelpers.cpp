// The few X helpers every subsystem needs: waiting for the server, the input
// focus, grabs, gravity words.
#include "core/xhelpers.h"

#include <cstring>
#include <iterator>

#include "core/globals.h"
#include "core/state.h"

void sync_with_server() {
    Display* d = wm.display;
    // NextRequest is the serial the next request will get, so one less is the last one sent: with
    // 42 next and 41 processed, nothing is outstanding and no round trip is made.
    if (NextRequest(d) - 1 != LastKnownRequestProcessed(d))
        XSync(d, False);
}

void send_protocol_message(Window window, Atom protocol, Time time) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = wm.wm_protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(protocol);
    ev.xclient.data.l[1] = static_cast<long>(time);
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(wm.display, window, False, NoEventMask, &ev);
}

void set_window_focus(Window window) {
    // Should the window stop being viewable, the server reverts the focus to PointerRoot, which
    // focus_came_to_root in the event dispatch answers.
    XSetInputFocus(wm.display, window, RevertToPointerRoot, CurrentTime);
}

input_grab input_grab::keyboard(Window window) {
    const int status =
        XGrabKeyboard(wm.display, window, False, GrabModeSync, GrabModeAsync, CurrentTime);
    // Only a grab that succeeded is counted, to pair with the one decrement in release().
    if (status == GrabSuccess)
        ++wm.keyboard_grabs;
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
    // Cleared first, so the destructor does nothing after an early release.
    held_ = false;
    if (device_ == device::keyboard && wm.keyboard_grabs > 0)
        --wm.keyboard_grabs;
    // Without a display the count above is still settled, but there is no connection to ungrab on.
    if (!wm.display)
        return;
    if (device_ == device::keyboard)
        XUngrabKeyboard(wm.display, CurrentTime);
    else
        XUngrabPointer(wm.display, CurrentTime);
}

namespace {

struct gravity_word {
    const char* long_name;
    const char* short_name;
    const char* digit;
};

// In gravity order 1..9; the digits follow a numeric keypad.
constexpr gravity_word gravity_words[] = {
    {"northwest", "nw", "7"}, {"north", "n", "8"},  {"northeast", "ne", "9"},
    {"west", "w", "4"},       {"center", "c", "5"}, {"east", "e", "6"},
    {"southwest", "sw", "1"}, {"south", "s", "2"},  {"southeast", "se", "3"},
};

bool equal_ignoring_case(const char* a, const char* b) {
    std::size_t na = std::strlen(a);
    // Equal lengths are required first, so "n" cannot match as a prefix of "north".
    return na == std::strlen(b) && strncase_equal(a, b, na);
}

} // namespace

// The row gives the result, not the digit typed: "7" is row 0 and returns 1, "3" is row 8 and
// returns 9. The word must not be null.
int parse_gravity(const char* word) {
    for (std::size_t i = 0; i < std::size(gravity_words); ++i) {
        const gravity_word& g = gravity_words[i];
        if (equal_ignoring_case(word, g.long_name) || equal_ignoring_case(word, g.short_name) ||
            std::strcmp(word, g.digit) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

const char* gravity_short_name(int gravity) {
    if (gravity < 1 || gravity > 9)
        return "";
    // Gravities count from 1 and rows from 0: 5 reads row 4, "c".
    return gravity_words[gravity - 1].short_name;
}
