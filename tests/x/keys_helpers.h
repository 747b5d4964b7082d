// Typing at the manager the way a user does: real key events through XTest,
// and a way to tell when the manager holds the keyboard, so that the key
// after the prefix is sent only once the manager is reading it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace keys {

using namespace harness;

inline KeyCode code_of(Display* d, KeySym sym) {
    return XKeysymToKeycode(d, sym);
}

inline void press_code(Display* d, KeyCode code) {
    XTestFakeKeyEvent(d, code, True, CurrentTime);
}
inline void release_code(Display* d, KeyCode code) {
    XTestFakeKeyEvent(d, code, False, CurrentTime);
}

// Presses the modifiers in order, taps the key, releases the modifiers in
// reverse order. The key is given by keycode, so that a test can press a
// key whatever keysym it carries.
inline void tap_code(Display* d, KeyCode code, std::initializer_list<KeySym> modifiers = {}) {
    std::vector<KeyCode> held;
    for (KeySym m : modifiers)
        held.push_back(code_of(d, m));
    for (KeyCode c : held)
        press_code(d, c);
    press_code(d, code);
    release_code(d, code);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        release_code(d, *it);
    XSync(d, False);
}

inline void tap(Display* d, KeySym sym, std::initializer_list<KeySym> modifiers = {}) {
    tap_code(d, code_of(d, sym), modifiers);
}

// The server's current time: the time stamp of a property change of our own.
inline Time server_time(Display* d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    Atom a = intern(d, "PW_TEST_TIME");
    unsigned char byte = 0;
    XChangeProperty(d, w, a, XA_STRING, 8, PropModeReplace, &byte, 1);
    XEvent ev{};
    Time t = CurrentTime;
    if (wait_for_event(
            d, [&](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.window == w; },
            &ev, 2s))
        t = ev.xproperty.time;
    XDestroyWindow(d, w);
    return t;
}

// Whether another client holds the keyboard. Asks for a grab with a time
// stamp an hour ahead of the server's clock: the server refuses such a grab
// as AlreadyGrabbed when someone else holds the keyboard and as
// GrabInvalidTime otherwise, so the probe itself never takes the keyboard.
inline bool keyboard_grabbed_elsewhere(Display* d) {
    const Time now = server_time(d);
    const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync,
                                     now + 3600 * 1000);
    if (status == GrabSuccess) {
        XUngrabKeyboard(d, CurrentTime);
        XSync(d, False);
    }
    return status == AlreadyGrabbed || status == GrabFrozen;
}

inline ::testing::AssertionResult wait_keyboard_grab(Display* d, bool grabbed = true,
                                                     milliseconds timeout = 5s) {
    if (wait_until(
            d, [&] { return keyboard_grabbed_elsewhere(d) == grabbed; }, timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the manager " << (grabbed ? "did not grab" : "kept")
                                         << " the keyboard within " << timeout.count() << " ms";
}

// Control-t, then (once the manager reads the next key) the key.
inline ::testing::AssertionResult prefix_then(Display* d, KeySym sym,
                                              std::initializer_list<KeySym> modifiers = {}) {
    tap(d, XK_t, {XK_Control_L});
    if (auto grabbed = wait_keyboard_grab(d); !grabbed)
        return grabbed << " after Control-t";
    tap(d, sym, modifiers);
    return ::testing::AssertionSuccess();
}

// The manager's key window of the default screen, which holds the focus
// while no client window has it (it owns the manager's selection).
inline Window key_window(Display* d) {
    return XGetSelectionOwner(d, intern(d, "PW_MANAGER_S0"));
}

// The modifier and lock bits the server has now.
inline unsigned int modifier_state(Display* d) {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask;
}

// The viewable children of the root that `accept` takes.
inline std::vector<Window>
viewable_children(Display* d, const std::function<bool(Window, const XWindowAttributes&)>& accept) {
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            accept(children[i], a))
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// Runs `xmodmap -e <expression>...` on the display.
inline ::testing::AssertionResult xmodmap(const std::string& display,
                                          std::initializer_list<const char*> expressions) {
    std::vector<std::string> argv{"xmodmap", "-display", display};
    for (const char* e : expressions) {
        argv.push_back("-e");
        argv.push_back(e);
    }
    program_result r = run_program(argv, 10s);
    if (r.exit_code() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xmodmap failed: " << r.err;
}

} // namespace keys
