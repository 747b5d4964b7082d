// `license`: the license text, drawn in the help window until a key is pressed.
#include "bar/license.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "bar/bar.h"
#include "core/command.h"
#include "core/state.h"
#include "text/text.h"

// Builds the license text, centres it as one block and shows it in the help window until a key
// arrives. The handler opens the page first, since that step also grabs the keyboard, then
// measures all the lines, draws them from top to bottom and finally waits for the key that hides
// the page.
std::vector<std::string> license_lines() {
    // The version and build stamp are fixed when this source is compiled. The handler takes the
    // block's height from the number of entries, so blank lines count too.
    return {
        std::string("paneward ") + PANEWARD_VERSION,
        std::string("(built ") + __DATE__ + " " + __TIME__ + ")",
        "",
        "Copyright (C) 2026 The paneward developers",
        "",
        "paneward is free software; you can redistribute it and/or modify",
        "it under the terms of the GNU General Public License as published by",
        "the Free Software Foundation; either version 2, or (at your option)",
        "any later version.",
        "",
        "paneward is distributed in the hope that it will be useful,",
        "but WITHOUT ANY WARRANTY; without even the implied warranty of",
        "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the",
        "GNU General Public License for more details.",
        "",
        "You should have received a copy of the GNU General Public License",
        "along with this software; see the file COPYING.  If not, write to",
        "the Free Software Foundation, Inc., 51 Franklin Street, Fifth Floor,",
        "Boston, MA 02110-1301 USA.",
        "",
        "Send bug reports, fixes and suggestions to <bugs@paneward.org>.",
        "The paneward home page is <https://paneward.org/>.",
        "",
        "[Press any key to end.] ",
    };
}

// With a width of 1000 and text 400 wide, x is 300. With a height of 300 and 24 lines of 20, the
// difference is -180, so y becomes 0 and the overflow falls at the bottom, keeping the first lines
// visible.
text_origin license_origin(int width, int height, int text_width, int line_height, int lines) {
    text_origin o;
    o.x = std::max(0, (width - text_width) / 2);
    o.y = std::max(0, (height - line_height * lines) / 2);
    return o;
}

cmd_result cmd_license(bool, const command_args&) {
    std::optional<help_page> page = open_help_page();
    // Nothing was mapped or grabbed in this case, so there is no page to close.
    if (!page)
        return make_result(false, "license: cannot grab the keyboard");
    screen_info& s = page->screen;

    const std::vector<std::string> lines = license_lines();
    int widest = 0;
    for (const std::string& l : lines)
        widest = std::max(widest, measure_text(l));
    const int ascent = font_ascent();
    const int h = line_height();
    // The help window covers the screen's area, so the text is placed in
    // the window's own coordinates: on a head away from the origin the
    // screen's offset is already the window's.
    text_origin o = license_origin(s.width, s.height, widest, h, static_cast<int>(lines.size()));
    int y = o.y;
    for (const std::string& l : lines) {
        // y is the top of the row; adding the ascent gives its baseline. All rows share o.x, so
        // the block is centred but its lines are left-aligned.
        draw_text(s, s.help_win, o.x, y + ascent, l);
        y += h;
    }

    close_help_page_on_key(*page);
    return make_result(true);
}
