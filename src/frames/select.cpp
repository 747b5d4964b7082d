// Choosing a frame: by its number, or by the labels shown on every frame and one key.
#include "frames/select.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/stacking.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "keys/keyboard.h"
#include "model/focus.h"
#include "model/frame.h"
#include "push/push.h"
#include "text/text.h"

namespace {

// Labels every frame of every screen, reads one key and gives the frame
// number it chooses, or -1; nothing when the keyboard cannot be had.
std::optional<int> choose_frame_by_key() {
    // The labels go over the windows as they are to be.
    push_before_command();
    Display* dpy = wm.display;
    const int px = wm.set.barpadding[0];
    const int py = wm.set.barpadding[1];
    std::vector<Window> labels;
    // The labels come and go under the pointer.
    note_pointer_may_cross();
    for (int i = 0; i < wm.screens.size(); ++i) {
        screen_info& s = wm.screens[i];
        for (frame& f : each<frame>(s.frame_list)) {
            const std::string label = frame_label(f.number);
            XSetWindowAttributes attrs{};
            attrs.background_pixel = s.background_pixel;
            attrs.border_pixel = s.foreground_pixel;
            attrs.override_redirect = True;
            Window w = XCreateWindow(dpy, s.root_window, s.x + f.x, s.y + f.y,
                                     at_least_one(measure_text(label) + 2 * px),
                                     at_least_one(line_height() + 2 * py), 1, CopyFromParent,
                                     CopyFromParent, CopyFromParent,
                                     CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attrs);
            // Made on top of everything, an overlay of another program too.
            raise_among_own(s.root_window, w);
            XMapWindow(dpy, w);
            XClearWindow(dpy, w);
            draw_text(s, w, px, font_ascent() + py, label);
            labels.push_back(w);
        }
    }
    XSync(dpy, False);

    KeySym keysym = 0;
    unsigned int modifiers = 0;
    char text[16] = {};
    int length = 0;
    input_grab keyboard = input_grab::keyboard(current_screen().key_win);
    const bool keyboard_was_held = keyboard.held();
    if (keyboard_was_held)
        length = wait_for_key(&keysym, &modifiers, text, sizeof text);
    keyboard.release();

    for (Window w : labels) {
        stack_forget(w);
        XDestroyWindow(dpy, w);
    }
    XSync(dpy, False);
    if (!keyboard_was_held)
        return std::nullopt;
    if (length != 1)
        return -1;
    return frame_for_key(text[0]);
}

} // namespace

std::optional<cmd_result> read_frame_arg(const std::string* word, command_arg& out) {
    const std::optional<int> number = word ? leading_int(*word) : choose_frame_by_key();
    if (!number)
        return make_result(false, "fselect: cannot grab the keyboard");
    frame* f = *number < 0 ? nullptr : find_frame_by_number(*number);
    if (!f)
        return make_result(true);
    out.kind = arg_kind::frame_ref;
    out.text.reset();
    out.frame_value = f;
    return std::nullopt;
}
