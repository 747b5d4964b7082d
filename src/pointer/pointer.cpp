// Pointer commands: banish, ratwarp, ratrelwarp, ratclick, rathold, and the warp flag.
#include "pointer/pointer.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstring>

#include "core/command.h"
#include "core/state.h"

namespace {

// Moves the pointer with XWarpPointer, fakes button events through XTest, and sets two on/off
// settings. The button commands check their arguments and then ask for the extension before they
// send anything, so a refused command has no effect on the pointer.
bool xtest_available() {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // The call needs somewhere to put the bases and version; only its yes or no is used.
    return XTestQueryExtension(wm.display, &event_base, &error_base, &major, &minor);
}

bool valid_button(int button) {
    return button >= 1 && button <= 3;
}

// Writes `value` only when the word is accepted, so a bad word leaves the setting as it was. The
// length tests turn away longer words such as "offset".
bool on_off(const char* word, bool& value) {
    if (std::strlen(word) == 2 && strncase_equal(word, "on", 2)) {
        value = true;
        return true;
    }
    if (std::strlen(word) == 3 && strncase_equal(word, "off", 3)) {
        value = false;
        return true;
    }
    return false;
}

} // namespace

cmd_result cmd_banish(bool, const command_args&) {
    const screen_info& s = current_screen();
    note_pointer_may_cross();
    XWarpPointer(wm.display, None, s.root_window, 0, 0, 0, 0, s.x + s.width - 2,
                 s.y + s.height - 2);
    return make_result(true);
}

cmd_result cmd_ratwarp(bool, const command_args& args) {
    note_pointer_may_cross();
    XWarpPointer(wm.display, None, current_screen().root_window, 0, 0, 0, 0, args[0].number,
                 args[1].number);
    return make_result(true);
}

cmd_result cmd_ratrelwarp(bool, const command_args& args) {
    note_pointer_may_cross();
    XWarpPointer(wm.display, None, None, 0, 0, 0, 0, args[0].number, args[1].number);
    return make_result(true);
}

cmd_result cmd_ratclick(bool, const command_args& args) {
    const int button = args.empty() ? 1 : args[0].number;
    if (!valid_button(button))
        return make_result(false, "ratclick: invalid argument");
    if (!xtest_available())
        return make_result(false, "ratclick: the XTest extension is not available");
    // The last argument is a delay in milliseconds; CurrentTime is 0, so press and release go out
    // without a wait.
    XTestFakeButtonEvent(wm.display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(wm.display, static_cast<unsigned>(button), False, CurrentTime);
    return make_result(true);
}

cmd_result cmd_rathold(bool, const command_args& args) {
    const std::string state = args[0].text.value_or("");
    int button = 1;
    if (args.size() > 1) {
        button = args[1].number;
        if (!valid_button(button))
            return make_result(false, "rathold: '%s' invalid argument",
                               args[1].text.value_or("").c_str());
    }
    bool press = false;
    if (state == "down")
        press = true;
    else if (state != "up")
        return make_result(false, "rathold: '%s' invalid argument", state.c_str());
    if (!xtest_available())
        return make_result(false, "rathold: the XTest extension is not available");
    // Sends just one half of a click: after "down" the button stays held until an "up" for the
    // same button.
    XTestFakeButtonEvent(wm.display, static_cast<unsigned>(button), press ? True : False,
                         CurrentTime);
    return make_result(true);
}

cmd_result cmd_warp(bool, const command_args& args) {
    if (!on_off(args[0].text.value_or("").c_str(), wm.set.warp))
        return make_result(false, "warp: invalid argument");
    return make_result(true);
}

cmd_result cmd_startup_message(bool, const command_args& args) {
    if (!on_off(args[0].text.value_or("").c_str(), wm.set.startup_message))
        return make_result(false, "startup_message: invalid argument");
    return make_result(true);
}
