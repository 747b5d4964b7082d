// The record behind a loaded font, shared by the loading and the drawing code.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <vector>

struct text_font {
    // A core font: `core` gives the metrics and the GC font when there is no
    // `wide`; `wide` is its ISO 10646 variant (may be `core` itself).
    XFontStruct* core = nullptr;
    XFontStruct* wide = nullptr;

    // An Xft font: the best match, the pattern asked for and fontconfig's
    // list of fonts by closeness, opened one by one as characters need them.
    XftFont* primary = nullptr;
    FcPattern* request = nullptr;
    FcFontSet* fallbacks = nullptr;
    std::vector<XftFont*> opened; // one slot per fallback, null until opened

    // Foreground colours already looked up, by colormap and pixel.
    struct colour {
        Colormap colormap;
        unsigned long pixel;
        XftColor value;
    };
    std::vector<colour> colours;
};

// Whether a core font has a glyph for code c: a 16-bit font by both bytes,
// an 8-bit font (first byte range 0..0) by the low byte.
inline bool glyph_exists(const XFontStruct* f, unsigned c) {
    const unsigned b1 = c >> 8;
    const unsigned b2 = c & 0xFF;
    if (b1 < f->min_byte1 || b1 > f->max_byte1 || b2 < f->min_char_or_byte2 ||
        b2 > f->max_char_or_byte2)
        return false;
    if (!f->per_char)
        return true;
    const unsigned row = f->max_char_or_byte2 - f->min_char_or_byte2 + 1;
    const XCharStruct& g = f->per_char[(b1 - f->min_byte1) * row + (b2 - f->min_char_or_byte2)];
    return g.width != 0 || g.ascent != 0 || g.descent != 0 || g.lbearing != 0 || g.rbearing != 0;
}
