// Measuring and drawing UTF-8 text in the current font, one glyph per character.

#include <algorithm>
#include <limits>
#include <vector>

#include "core/state.h"
#include "core/utf8.h"
#include "text/text.h"
#include "text/text_font.h"
#include "text/xft_library.h"

namespace {

// Core fonts: the glyph code of each character. A character the font lacks
// becomes the font's default character, else U+FFFD, else '?', so that it
// always takes exactly one glyph cell.
template <typename Glyphs>
unsigned substitute(const Glyphs& f, unsigned default_char, unsigned wide_limit) {
    if (glyph_exists(f, default_char))
        return default_char;
    if (wide_limit > 0xFF && glyph_exists(f, replacement_character))
        return replacement_character;
    return '?';
}

std::vector<XChar2b> wide_glyphs(const wide_glyphs_table& f, std::string_view text) {
    std::vector<XChar2b> out;
    out.reserve(text.size());
    const unsigned missing = substitute(f, f.default_char, 0xFFFF);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utf8_decode(text, i);
        const unsigned code = c <= 0xFFFF && glyph_exists(f, c) ? c : missing;
        out.push_back(XChar2b{static_cast<unsigned char>(code >> 8),
                              static_cast<unsigned char>(code & 0xFF)});
    }
    return out;
}

// As the server measures the glyphs: one without a glyph takes the default
// character's advance, or none.
long wide_width(const wide_glyphs_table& f, const std::vector<XChar2b>& glyphs) {
    const int fallback = wide_advance(f, f.default_char);
    long width = 0;
    for (const XChar2b& g : glyphs) {
        int advance = wide_advance(f, static_cast<unsigned>(g.byte1) << 8 | g.byte2);
        if (advance == wide_glyphs_table::no_glyph)
            advance = fallback;
        if (advance != wide_glyphs_table::no_glyph)
            width += advance;
    }
    return width;
}

std::string narrow_glyphs(const XFontStruct* f, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const unsigned missing = substitute(f, f->default_char, 0xFF);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utf8_decode(text, i);
        out += static_cast<char>(c <= 0xFF && glyph_exists(f, c) ? c : missing);
    }
    return out;
}

int clamp_count(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

// Xft: the font that draws character c, the first of the fallbacks whose
// character set holds it (opened on first use), else the primary font.
XftFont* font_for(Display* d, text_font& f, FcChar32 c) {
    const xft_library& lib = *wm.xft;
    if (lib.XftCharExists(d, f.primary, c))
        return f.primary;
    for (std::size_t i = 0; i < f.opened.size(); ++i) {
        FcPattern* candidate = f.fallbacks->fonts[i];
        FcCharSet* chars = nullptr;
        if (lib.FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch ||
            !lib.FcCharSetHasChar(chars, c))
            continue;
        if (!f.opened[i]) {
            FcPattern* ready = lib.FcFontRenderPrepare(nullptr, f.request, candidate);
            if (!ready)
                continue;
            f.opened[i] = lib.XftFontOpenPattern(d, ready);
            if (!f.opened[i]) {
                lib.FcPatternDestroy(ready);
                continue;
            }
        }
        return f.opened[i];
    }
    return f.primary;
}

// The text's characters in runs that one Xft font draws, in order: one
// array for them all (a text that changes font at every character has as
// many runs as characters).
struct xft_runs {
    struct run {
        XftFont* font;
        std::size_t start;
        std::size_t count;
    };
    std::vector<FcChar32> chars;
    std::vector<run> runs;

    const FcChar32* chars_of(const run& r) const { return chars.data() + r.start; }
};

xft_runs split_into_runs(Display* d, text_font& f, std::string_view text) {
    xft_runs out;
    out.chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const FcChar32 c = utf8_decode(text, i);
        XftFont* font = font_for(d, f, c);
        if (out.runs.empty() || out.runs.back().font != font)
            out.runs.push_back({font, out.chars.size(), 0});
        out.chars.push_back(c);
        ++out.runs.back().count;
    }
    return out;
}

int run_width(Display* d, const xft_runs& text, const xft_runs::run& run) {
    const xft_library& lib = *wm.xft;
    XGlyphInfo extents{};
    lib.XftTextExtents32(d, run.font, text.chars_of(run), clamp_count(run.count), &extents);
    return extents.xOff;
}

const XftColor& foreground_colour(text_font& f, const screen_info& s) {
    for (const text_font::colour& c : f.colours)
        if (c.colormap == s.colormap && c.pixel == s.foreground_pixel)
            return c.value;
    XColor rgb{};
    rgb.pixel = s.foreground_pixel;
    XQueryColor(wm.display, s.colormap, &rgb);
    text_font::colour entry{s.colormap, s.foreground_pixel, {}};
    entry.value.pixel = s.foreground_pixel;
    entry.value.color = XRenderColor{rgb.red, rgb.green, rgb.blue, 0xFFFF};
    f.colours.push_back(entry);
    return f.colours.back().value;
}

// The widest anything is drawn: X's largest window side.
constexpr long largest_drawn_width = 32767;

// At most the first `count` characters of the text.
std::string_view leading_characters(std::string_view text, long count) {
    std::size_t end = 0;
    for (long characters = 0; end < text.size() && characters < count; ++characters)
        utf8_decode(text, end);
    return text.substr(0, end);
}

// What of the text can be seen when drawn from x in a window on this
// screen: no glyph advances less than a pixel, so no more characters than the
// screen has pixels to the right of x. It also keeps each text request far
// below the most the server takes in one (a longer one aborts Xlib): a bar
// text or a title can be hundreds of kilobytes long.
std::string_view visible_part(const screen_info& s, int x, std::string_view text) {
    const long room = std::clamp<long>(
        std::min<long>(s.width, largest_drawn_width) - std::max(x, 0), 0, largest_drawn_width);
    return leading_characters(text, room);
}

} // namespace

int measure_text(std::string_view text) {
    text_font* f = wm.font;
    if (!f || text.empty())
        return 0;
    // No glyph advances less than a pixel, and nothing the manager draws is
    // wider than the largest window: what lies beyond that many characters
    // changes no size and no place that can be seen.
    text = leading_characters(text, largest_drawn_width);
    if (f->wide) {
        const std::vector<XChar2b> glyphs = wide_glyphs(*f->wide, text);
        return static_cast<int>(std::clamp<long>(wide_width(*f->wide, glyphs),
                                                 std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
    }
    if (f->core) {
        const std::string glyphs = narrow_glyphs(f->core, text);
        return XTextWidth(f->core, glyphs.data(), clamp_count(glyphs.size()));
    }
    long width = 0;
    const xft_runs runs = split_into_runs(wm.display, *f, text);
    for (const xft_runs::run& run : runs.runs)
        width += run_width(wm.display, runs, run);
    return static_cast<int>(std::min<long>(width, std::numeric_limits<int>::max()));
}

void draw_text(screen_info& s, Drawable drawable, int x, int baseline, std::string_view text) {
    text_font* f = wm.font;
    Display* d = wm.display;
    text = visible_part(s, x, text);
    if (!f || !d || text.empty())
        return;
    if (f->wide) {
        const std::vector<XChar2b> glyphs = wide_glyphs(*f->wide, text);
        XDrawString16(d, drawable, s.text_gc, x, baseline, glyphs.data(),
                      clamp_count(glyphs.size()));
        return;
    }
    if (f->core) {
        const std::string glyphs = narrow_glyphs(f->core, text);
        XDrawString(d, drawable, s.text_gc, x, baseline, glyphs.data(), clamp_count(glyphs.size()));
        return;
    }
    const xft_library& lib = *wm.xft;
    XftDraw* draw = lib.XftDrawCreate(d, drawable, DefaultVisual(d, s.x_screen), s.colormap);
    if (!draw)
        return;
    const XftColor& colour = foreground_colour(*f, s);
    long pen = x;
    const xft_runs runs = split_into_runs(d, *f, text);
    for (const xft_runs::run& run : runs.runs) {
        // Coordinates are 16-bit on the wire: what starts further right is off the window.
        if (pen > largest_drawn_width)
            break;
        lib.XftDrawString32(draw, &colour, run.font, static_cast<int>(pen), baseline,
                            runs.chars_of(run), clamp_count(run.count));
        pen += run_width(d, runs, run);
    }
    lib.XftDrawDestroy(draw);
}
