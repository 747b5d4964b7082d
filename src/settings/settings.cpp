// The settings: their table, the `set` command and every setter with its effect on screen.
#include "settings/settings.h"
#include "screens/screen.h"

#include <X11/Xlib.h>

#include <cstring>
#include <iterator>
#include <optional>

#include "bar/bar.h"
#include "core/state.h"
#include "model/frame.h"
#include "model/manage.h"
#include "model/marks.h"
#include "model/reserved.h"
#include "model/undo.h"
#include "model/window.h"
#include "text/text.h"

namespace {

// Sizes and offsets travel as 16-bit values in the X protocol: a border,
// padding or step beyond this cannot be shown, and twice it still fits an int.
constexpr int largest_pixel_value = 32767;

bool valid_pixel_value(int n) {
    return n >= 0 && n <= largest_pixel_value;
}

// Whether there is a server and screens to show a change on (unit tests
// drive the setters without either).
bool on_screen() {
    return wm.display && !wm.screens.empty();
}

cmd_result show_number(int n) {
    return make_result(true, "%d", n);
}

cmd_result show_text(const std::string& text) {
    return make_result(true, "%s", text.c_str());
}

// A bar that is up on the current screen is drawn again with the new
// settings, so that it never shows a mix of old and new looks.
void refresh_current_bar() {
    if (on_screen())
        mark_bar(current_screen());
}

// The window list, if the bar of the current screen shows it, follows a
// change of its format, names or style at once.
void refresh_window_list() {
    if (on_screen())
        mark_window_list(current_screen());
}

// Every managed window shown in a frame (of one screen, or of all) is fitted
// again, which applies a new border or a new frame size.
void refit_framed_windows(const screen_info* only_on) {
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        if ((!only_on || w.screen == only_on) && window_frame(w))
            fit_window_to_frame(&w);
}

// ---------------------------------------------------------------------------
// The setters

cmd_result show_gravity(int gravity) {
    return make_result(true, "%s", setting_gravity_name(gravity));
}

// No line of text needs more: a taller or wider glyph shows on no screen.
constexpr int largest_font_pixels = 2048;

cmd_result set_font(const command_args& args) {
    if (args.empty())
        return show_text(wm.set.font_name);
    const std::string& name = *args[0].text;
    text_font* font =
        wm.display ? open_text_font(wm.display, DefaultScreen(wm.display), name) : nullptr;
    if (!font)
        return make_result(false, "deffont: unknown font");
    // A font of absurd size ("pixelsize=99999999") would have every glyph
    // rendered at that size, which takes the manager minutes and gigabytes
    // for each text it draws.
    text_font* old = wm.font;
    wm.font = font;
    const bool too_large = font_ascent() + font_descent() > largest_font_pixels ||
                           font_max_advance() > largest_font_pixels;
    wm.font = old;
    if (too_large) {
        close_text_font(wm.display, font);
        return make_result(false, "deffont: font too large");
    }
    close_text_font(wm.display, wm.font);
    wm.font = font;
    for (int i = 0; i < wm.screens.size(); ++i)
        remake_text_gc(wm.screens[i]);
    wm.set.font_name = name;
    refresh_current_bar();
    return make_result(true);
}

cmd_result set_padding(const command_args& args) {
    settings& set = wm.set;
    if (args.empty())
        return make_result(true, "%d %d %d %d", set.padding_left, set.padding_top,
                           set.padding_right, set.padding_bottom);
    const paddings old_pad{set.padding_left, set.padding_top, set.padding_right,
                           set.padding_bottom};
    const paddings new_pad{args[0].number, args[1].number, args[2].number, args[3].number};

    // A margin is room kept free at a screen's edge; a negative one pushes the
    // frames' outer edges (their borders) off the screen. Either way a screen
    // must keep some room for its frames, and no edge may go where a window
    // cannot be placed.
    for (int n : {new_pad.left, new_pad.top, new_pad.right, new_pad.bottom})
        if (n < -largest_pixel_value || n > largest_pixel_value)
            return make_result(false, "defpadding: invalid argument");
    for (int i = 0; i < wm.screens.size(); ++i) {
        const screen_info& s = wm.screens[i];
        if (static_cast<long long>(new_pad.left) + new_pad.right >= s.width ||
            static_cast<long long>(new_pad.top) + new_pad.bottom >= s.height)
            return make_result(false, "defpadding: invalid argument");
    }

    // Every frame of the current screen is placed first and changed only
    // when all of them keep a size, so a refusal leaves the layout whole.
    // Frame edges lie on the margins in effect, where a dock may reserve
    // more than the padding.
    screen_info* screen = wm.screens.size() > 0 ? &current_screen() : nullptr;
    if (screen) {
        auto margins = [&](const paddings& p) {
            const edge_sizes m = effective_margins(*screen, {p.left, p.top, p.right, p.bottom});
            return paddings{m.left, m.top, m.right, m.bottom};
        };
        const paddings old_edges = margins(old_pad);
        const paddings new_edges = margins(new_pad);
        for (frame& f : each<frame>(screen->frame_list)) {
            const wide_box b = repadded_frame(area{f.x, f.y, f.width, f.height}, screen->width,
                                              screen->height, old_edges, new_edges);
            if (b.width < 1 || b.height < 1)
                return make_result(false, "defpadding: invalid argument");
        }
        for (frame& f : each<frame>(screen->frame_list)) {
            const wide_box b = repadded_frame(area{f.x, f.y, f.width, f.height}, screen->width,
                                              screen->height, old_edges, new_edges);
            f.x = static_cast<int>(b.x);
            f.y = static_cast<int>(b.y);
            f.width = static_cast<int>(b.width);
            f.height = static_cast<int>(b.height);
        }
    }
    set.padding_left = new_pad.left;
    set.padding_top = new_pad.top;
    set.padding_right = new_pad.right;
    set.padding_bottom = new_pad.bottom;
    if (screen && wm.display)
        refit_framed_windows(screen);
    return make_result(true);
}

// A new border width shows on every window in a frame once it is fitted again.
void refit_all_framed_windows() {
    if (wm.display)
        refit_framed_windows(nullptr);
}

void apply_barborder() {
    if (wm.display) {
        const unsigned width = static_cast<unsigned>(wm.set.barborder);
        for (int i = 0; i < wm.screens.size(); ++i) {
            const screen_info& s = wm.screens[i];
            for (Window w : {s.bar_win, s.frame_indicator_win, s.input_win})
                XSetWindowBorderWidth(wm.display, w, width);
        }
    }
    // A thicker border makes the bar larger: one at an east or south edge
    // would stick out of the screen until it is placed again.
    refresh_current_bar();
}

void apply_maxundos() {
    trim_undo(wm.set.maxundos);
}

cmd_result set_winname(const command_args& args) {
    if (args.empty()) {
        switch (wm.set.winname) {
        case winname_title:
            return make_result(true, "title");
        case winname_class:
            return make_result(true, "class");
        case winname_name:
            return make_result(true, "name");
        default:
            return make_result(false, "unknown");
        }
    }
    // Only the first characters count: "titles" means title as well.
    const char* word = args[0].text->c_str();
    if (std::strncmp(word, "title", 5) == 0)
        wm.set.winname = winname_title;
    else if (std::strncmp(word, "name", 4) == 0)
        wm.set.winname = winname_name;
    else if (std::strncmp(word, "class", 5) == 0)
        wm.set.winname = winname_class;
    else
        return make_result(false, "defwinname: invalid argument");
    refresh_window_list();
    return make_result(true);
}

// Allocates the named colour on every screen, or on none: a name that one
// screen cannot show changes no screen.
std::optional<std::vector<unsigned long>> allocate_on_every_screen(const std::string& name) {
    if (!on_screen())
        return std::nullopt;
    std::vector<unsigned long> pixels;
    for (int i = 0; i < wm.screens.size(); ++i) {
        const screen_info& s = wm.screens[i];
        XColor near{};
        XColor exact{};
        if (!XAllocNamedColor(wm.display, s.colormap, name.c_str(), &near, &exact)) {
            for (int j = 0; j < i; ++j)
                XFreeColors(wm.display, wm.screens[j].colormap,
                            &pixels[static_cast<std::size_t>(j)], 1, 0);
            return std::nullopt;
        }
        pixels.push_back(near.pixel);
    }
    return pixels;
}

// The foreground and the background colour: allocated on every screen first,
// so that an unknown name changes nothing; then each screen's pixel, text GC
// and manager windows (their borders, or their backgrounds) take the colour.
cmd_result set_screen_color(const command_args& args, std::string& stored, const char* failure,
                            unsigned long screen_info::*pixel,
                            int (*apply)(Display*, Window, unsigned long)) {
    if (args.empty())
        return show_text(stored);
    const std::string& name = *args[0].text;
    std::optional<std::vector<unsigned long>> pixels = allocate_on_every_screen(name);
    if (!pixels)
        return make_result(false, "%s", failure);
    for (int i = 0; i < wm.screens.size(); ++i) {
        screen_info& s = wm.screens[i];
        s.*pixel = (*pixels)[static_cast<std::size_t>(i)];
        remake_text_gc(s);
        for (Window w : {s.bar_win, s.input_win, s.frame_indicator_win, s.help_win})
            apply(wm.display, w, s.*pixel);
    }
    stored = name;
    refresh_current_bar();
    return make_result(true);
}

cmd_result set_fgcolor(const command_args& args) {
    return set_screen_color(args, wm.set.fgcolor, "deffgcolor: unknown color",
                            &screen_info::foreground_pixel, XSetWindowBorder);
}

cmd_result set_bgcolor(const command_args& args) {
    return set_screen_color(args, wm.set.bgcolor, "defbgcolor: unknown color",
                            &screen_info::background_pixel, XSetWindowBackground);
}

// A border colour: allocated on every screen or on none, then shown on every
// managed window at once.
cmd_result set_border_color(const command_args& args, std::string& stored, const char* failure,
                            std::vector<unsigned long>& by_x_screen) {
    if (args.empty())
        return show_text(stored);
    const std::string& name = *args[0].text;
    std::optional<std::vector<unsigned long>> pixels = allocate_on_every_screen(name);
    if (!pixels)
        return make_result(false, "%s", failure);
    for (int i = 0; i < wm.screens.size(); ++i) {
        const auto x = static_cast<std::size_t>(wm.screens[i].x_screen);
        if (by_x_screen.size() <= x)
            by_x_screen.resize(x + 1, 0);
        by_x_screen[x] = (*pixels)[static_cast<std::size_t>(i)];
    }
    stored = name;
    wm.borders_stale = true;
    return make_result(true);
}

cmd_result set_focuscolor(const command_args& args) {
    return set_border_color(args, wm.set.focuscolor, "focuscolor: unknown color",
                            wm.focus_border_pixels);
}

cmd_result set_unfocuscolor(const command_args& args) {
    return set_border_color(args, wm.set.unfocuscolor, "unfocuscolor: unknown color",
                            wm.unfocus_border_pixels);
}

cmd_result set_barpadding(const command_args& args) {
    if (args.empty())
        return make_result(true, "%d %d", wm.set.barpadding[0], wm.set.barpadding[1]);
    if (!valid_pixel_value(args[0].number) || !valid_pixel_value(args[1].number))
        return make_result(false, "defbarpadding: invalid arguments");
    wm.set.barpadding[0] = args[0].number;
    wm.set.barpadding[1] = args[1].number;
    refresh_current_bar();
    return make_result(true);
}

cmd_result set_winliststyle(const command_args& args) {
    if (args.empty())
        return make_result(true, "%s", wm.set.winliststyle == winliststyle_row ? "row" : "column");
    const std::string& word = *args[0].text;
    if (word == "column")
        wm.set.winliststyle = winliststyle_column;
    else if (word == "row")
        wm.set.winliststyle = winliststyle_row;
    else
        return make_result(false, "defwinliststyle: invalid argument");
    refresh_window_list();
    return make_result(true);
}

cmd_result set_mousefocus(const command_args& args) {
    static constexpr const char* words[] = {"none", "click", "sloppy"};
    if (args.empty()) {
        const int value = wm.set.mousefocus;
        if (value < mousefocus_none || value > mousefocus_sloppy)
            return make_result(false, "unknown");
        return make_result(true, "%s", words[value]);
    }
    const std::string& word = *args[0].text;
    for (int value = mousefocus_none; value <= mousefocus_sloppy; ++value)
        if (word == words[value]) {
            // The push grabs the buttons and selects the roots' pointer
            // events for the new value.
            wm.set.mousefocus = value;
            return make_result(true);
        }
    return make_result(false, "defmousefocus: invalid argument");
}

using k = arg_kind;

constexpr setting settings_table[] = {
    // Listed after the others: the list runs from the last row to the first.
    {.name = "mousefocus", .setter = set_mousefocus, .specs = {{k::word, ""}}},
    {.name = "unfocuscolor", .setter = set_unfocuscolor, .specs = {{k::word, ""}}},
    {.name = "focuscolor", .setter = set_focuscolor, .specs = {{k::word, ""}}},
    {.name = "resizeunit",
     .number = &settings::resizeunit,
     .min = 0,
     .max = largest_pixel_value,
     .alias_place = 1},
    {.name = "maxundos",
     .number = &settings::maxundos,
     .min = 0,
     .after_change = apply_maxundos,
     .alias_place = 19},
    {.name = "wingravity",
     .number = &settings::wingravity,
     .specs = {{k::gravity_name, ""}},
     .alias_place = 2},
    {.name = "transgravity",
     .number = &settings::transgravity,
     .specs = {{k::gravity_name, ""}},
     .alias_place = 3},
    {.name = "maxsizegravity",
     .number = &settings::maxsizegravity,
     .specs = {{k::gravity_name, ""}},
     .alias_place = 4},
    // The bar keeps its place until it is next shown.
    {.name = "bargravity",
     .number = &settings::bargravity,
     .specs = {{k::gravity_name, ""}},
     .alias_place = 5},
    {.name = "font", .setter = set_font, .specs = {{k::word, ""}}, .alias_place = 6},
    {.name = "padding",
     .setter = set_padding,
     .arg_count = 4,
     .specs = {{k::number, ""}, {k::number, ""}, {k::number, ""}, {k::number, ""}},
     .alias_place = 7},
    {.name = "border",
     .number = &settings::border,
     .min = 0,
     .max = largest_pixel_value,
     .after_change = refit_all_framed_windows,
     .alias_place = 8},
    {.name = "barborder",
     .number = &settings::barborder,
     .min = 0,
     .max = largest_pixel_value,
     .after_change = apply_barborder,
     .alias_place = 9},
    {.name = "inputwidth",
     .number = &settings::inputwidth,
     .min = 0,
     .max = largest_pixel_value,
     .alias_place = 10},
    {.name = "waitcursor", .number = &settings::waitcursor, .alias_place = 11},
    {.name = "winfmt",
     .text = &settings::winfmt,
     .after_change = refresh_window_list,
     .specs = {{k::rest_of_line, ""}},
     .alias_place = 12},
    {.name = "winname", .setter = set_winname, .specs = {{k::word, ""}}, .alias_place = 13},
    {.name = "fgcolor", .setter = set_fgcolor, .specs = {{k::word, ""}}, .alias_place = 14},
    {.name = "bgcolor", .setter = set_bgcolor, .specs = {{k::word, ""}}, .alias_place = 15},
    {.name = "barpadding",
     .setter = set_barpadding,
     .arg_count = 2,
     .specs = {{k::number, ""}, {k::number, ""}},
     .alias_place = 16},
    {.name = "winliststyle",
     .setter = set_winliststyle,
     .specs = {{k::word, ""}},
     .alias_place = 17},
    {.name = "framesels",
     .text = &settings::framesels,
     .specs = {{k::word, ""}},
     .alias_place = 18},
};

// Lookups take the last row of a name: an earlier one would never be reached.
static_assert(all_names_differ(settings_table, [](const setting& s) { return s.name; }),
              "two settings share a name");

} // namespace

const setting* settings_table_begin() {
    return std::begin(settings_table);
}
const setting* settings_table_end() {
    return std::end(settings_table);
}

const setting* find_setting(const std::string& name) {
    for (const setting* s = settings_table_end(); s != settings_table_begin();) {
        --s;
        if (name == s->name)
            return s;
    }
    return nullptr;
}

std::vector<std::string> setting_candidates(const std::string&) {
    std::vector<std::string> names;
    for (const setting* s = settings_table_end(); s != settings_table_begin();) {
        --s;
        names.emplace_back(s->name);
    }
    return names;
}

const char* setting_gravity_name(int gravity) {
    if (gravity < 1 || gravity > 9)
        return "Unknown";
    return gravity_short_name(gravity);
}

cmd_result apply_setting(const setting& s, const command_args& args) {
    if (s.setter)
        return s.setter(args);
    if (s.text) {
        if (args.empty())
            return show_text(wm.set.*s.text);
        wm.set.*s.text = *args[0].text;
    } else if (s.specs[0].kind == arg_kind::gravity_name) {
        if (args.empty())
            return show_gravity(wm.set.*s.number);
        wm.set.*s.number = args[0].gravity;
    } else {
        if (args.empty())
            return show_number(wm.set.*s.number);
        if (args[0].number < s.min || args[0].number > s.max)
            return make_result(false, "def%s: invalid argument", s.name);
        wm.set.*s.number = args[0].number;
    }
    if (s.after_change)
        s.after_change();
    return make_result(true);
}
