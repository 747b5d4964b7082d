// Typing text at a prompt of the manager and watching its input window.
#pragma once

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "bar_helpers.h"
#include "keys_helpers.h"

namespace input_helpers {

using namespace std::chrono_literals;

// Taps the key of each printable ASCII character, with Shift when the
// character sits on the key's shifted level.
inline ::testing::AssertionResult type_text(Display* d, const std::string& text) {
    for (char c : text) {
        const KeySym sym =
            c == '\n' ? XK_Return : static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0)
            return ::testing::AssertionFailure() << "no key types '" << c << "'";
        if (XkbKeycodeToKeysym(d, code, 0, 0) == sym)
            keys::tap_code(d, code);
        else if (XkbKeycodeToKeysym(d, code, 0, 1) == sym)
            keys::tap_code(d, code, {XK_Shift_L});
        else
            return ::testing::AssertionFailure() << "'" << c << "' is on no level of its key";
    }
    return ::testing::AssertionSuccess();
}

// The input window with the default font (9 pixels a character), bar padding
// (4, 0) and border (1), placed by the default northeast gravity: its width
// tells how many characters prompt and text hold.
inline bar_helpers::placed_window input_window(Display* d, const bar_helpers::bar_font& font,
                                               const std::string& prompt, const std::string& text,
                                               int inputwidth) {
    const int prompt_w = font.width(prompt);
    const int natural = font.width("W") + 2 * 4 + prompt_w + font.width(text);
    bar_helpers::placed_window w;
    w.width = std::max(natural, prompt_w + inputwidth);
    w.height = font.line_height();
    w.border = 1;
    return bar_helpers::northeast(w, 0, DisplayWidth(d, DefaultScreen(d)));
}

} // namespace input_helpers
