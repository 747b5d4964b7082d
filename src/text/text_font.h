// The record behind a loaded font, shared by the loading and the drawing code.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The glyphs of a core font's ISO 10646 variant, kept compact: its full
// per-character metrics are 12 bytes for each of up to 65536 codes (768 KiB
// for the usual fixed fonts, most of the manager's own memory), where the
// text code needs only whether a code has a glyph and its advance.
struct wide_glyphs_table {
    Font id = None;
    bool own_font = false; // loaded for this table (else it is the core font)
    unsigned default_char = 0;
    unsigned min_byte1 = 0, max_byte1 = 0, min_byte2 = 0, max_byte2 = 0;
    // One row per first byte, empty when the row has no glyph at all; each
    // holds the advance of every second byte, `no_glyph` where there is none.
    static constexpr std::int16_t no_glyph = std::numeric_limits<std::int16_t>::min();
    std::vector<std::vector<std::int16_t>> rows;
};

struct text_font {
    // A core font: `core` gives the metrics and the GC font when there is no
    // `wide`; `wide` is its ISO 10646 variant (may be `core` itself).
    XFontStruct* core = nullptr;
    std::unique_ptr<wide_glyphs_table> wide;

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

// The advance of code c in the wide table, or `no_glyph` when it has none.
inline int wide_advance(const wide_glyphs_table& t, unsigned c) {
    const unsigned b1 = c >> 8;
    const unsigned b2 = c & 0xFF;
    if (b1 < t.min_byte1 || b1 > t.max_byte1 || b2 < t.min_byte2 || b2 > t.max_byte2)
        return wide_glyphs_table::no_glyph;
    const std::vector<std::int16_t>& row = t.rows[b1 - t.min_byte1];
    return row.empty() ? wide_glyphs_table::no_glyph : row[b2 - t.min_byte2];
}

inline bool glyph_exists(const wide_glyphs_table& t, unsigned c) {
    return wide_advance(t, c) != wide_glyphs_table::no_glyph;
}
