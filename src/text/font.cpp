// Loading the manager's font, core or Xft, and the metrics of the current one.
#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/globals.h"
#include "core/state.h"
#include "text/text.h"
#include "text/text_font.h"
#include "text/xft_library.h"

namespace {

int glyph_width(const XFontStruct* f, unsigned c) {
    if (!glyph_exists(f, c))
        return -1;
    if (!f->per_char)
        return f->min_bounds.width;
    const unsigned row = f->max_char_or_byte2 - f->min_char_or_byte2 + 1;
    return f->per_char[((c >> 8) - f->min_byte1) * row + ((c & 0xFF) - f->min_char_or_byte2)].width;
}

// The full XLFD name the server gives the font, or "".
std::string font_full_name(Display* d, XFontStruct* f) {
    unsigned long atom = 0;
    if (!XGetFontProperty(f, XA_FONT, &atom) || atom == 0)
        return "";
    char* name = XGetAtomName(d, static_cast<Atom>(atom));
    if (!name)
        return "";
    std::string out = name;
    XFree(name);
    return out;
}

// The table of a 16-bit font's glyphs; the font's own metrics can then be freed.
std::unique_ptr<wide_glyphs_table> wide_table(const XFontStruct* f, bool own_font) {
    auto t = std::make_unique<wide_glyphs_table>();
    t->id = f->fid;
    t->own_font = own_font;
    t->default_char = f->default_char;
    t->min_byte1 = f->min_byte1;
    t->max_byte1 = f->max_byte1;
    t->min_byte2 = f->min_char_or_byte2;
    t->max_byte2 = f->max_char_or_byte2;
    if (t->min_byte1 > t->max_byte1 || t->min_byte2 > t->max_byte2)
        return t;
    const unsigned columns = t->max_byte2 - t->min_byte2 + 1;
    t->rows.resize(t->max_byte1 - t->min_byte1 + 1);
    for (unsigned b1 = t->min_byte1; b1 <= t->max_byte1; ++b1) {
        std::vector<std::int16_t> row(columns, wide_glyphs_table::no_glyph);
        bool any = false;
        for (unsigned i = 0; i < columns; ++i) {
            const unsigned c = b1 << 8 | (t->min_byte2 + i);
            if (!glyph_exists(f, c))
                continue;
            row[i] = static_cast<std::int16_t>(glyph_width(f, c));
            any = true;
        }
        if (any)
            t->rows[b1 - t->min_byte1] = std::move(row);
    }
    return t;
}

// The font's ISO 10646 variant, used only when it measures every Latin-1
// character alike and has the same maximum bounds, so that sizes stay those
// of the font the user named.
std::unique_ptr<wide_glyphs_table> load_wide_variant(Display* d, XFontStruct* core) {
    const std::string name = font_full_name(d, core);
    // An XLFD has 14 fields; the last two are the charset registry and encoding.
    std::size_t dash = std::string::npos;
    int dashes = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == '-' && ++dashes == 13)
            dash = i;
    if (dashes != 14 || dash == std::string::npos)
        return nullptr;
    const std::string wide_name = name.substr(0, dash + 1) + "ISO10646-1";
    if (strncase_equal(name.c_str(), wide_name.c_str(), name.size() + 1))
        return wide_table(core, false);
    XFontStruct* wide = XLoadQueryFont(d, wide_name.c_str());
    if (!wide)
        return nullptr;
    bool same = wide->max_bounds.ascent == core->max_bounds.ascent &&
                wide->max_bounds.descent == core->max_bounds.descent &&
                wide->max_bounds.width == core->max_bounds.width;
    for (unsigned c = 0x20; same && c <= 0xFF; ++c)
        same = glyph_width(core, c) == glyph_width(wide, c) || c == 0x7F || (c >= 0x80 && c < 0xA0);
    if (!same) {
        XFreeFont(d, wide);
        return nullptr;
    }
    // The font stays loaded under its id; only Xlib's copy of its metrics goes.
    std::unique_ptr<wide_glyphs_table> table = wide_table(wide, true);
    XFreeFontInfo(nullptr, wide, 1);
    return table;
}

bool generic_family(std::string_view family) {
    static constexpr std::array<const char*, 9> generic = {"monospace", "sans",      "sans-serif",
                                                           "serif",     "system-ui", "cursive",
                                                           "fantasy",   "emoji",     "math"};
    return std::any_of(generic.begin(), generic.end(), [&](const char* g) {
        return family.size() == std::strlen(g) && strncase_equal(family.data(), g, family.size());
    });
}

// Whether fontconfig has a font of the pattern's first family (or the
// pattern names none, or a generic one).
bool family_known(const xft_library& lib, FcPattern* pattern) {
    FcChar8* family = nullptr;
    if (lib.FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch)
        return true;
    if (generic_family(reinterpret_cast<const char*>(family)))
        return true;
    FcPattern* query = lib.FcPatternCreate();
    lib.FcPatternAddString(query, FC_FAMILY, family);
    FcObjectSet* objects = lib.FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = lib.FcFontList(nullptr, query, objects);
    const bool known = found && found->nfont > 0;
    if (found)
        lib.FcFontSetDestroy(found);
    lib.FcObjectSetDestroy(objects);
    lib.FcPatternDestroy(query);
    return known;
}

text_font* open_xft_font(Display* d, int x_screen, const std::string& spec) {
    if (spec.empty())
        return nullptr;
    const xft_library* functions = xft_functions();
    if (!functions)
        return nullptr;
    const xft_library& lib = *functions;
    FcPattern* pattern = lib.FcNameParse(reinterpret_cast<const FcChar8*>(spec.c_str()));
    if (!pattern)
        return nullptr;
    if (!family_known(lib, pattern)) {
        lib.FcPatternDestroy(pattern);
        return nullptr;
    }
    lib.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    lib.XftDefaultSubstitute(d, x_screen, pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = lib.FcFontMatch(nullptr, pattern, &result);
    XftFont* primary = match ? lib.XftFontOpenPattern(d, match) : nullptr;
    if (!primary) {
        if (match)
            lib.FcPatternDestroy(match);
        lib.FcPatternDestroy(pattern);
        return nullptr;
    }
    auto font = std::make_unique<text_font>();
    font->primary = primary;
    font->request = pattern;
    font->fallbacks = lib.FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    font->opened.assign(font->fallbacks ? static_cast<std::size_t>(font->fallbacks->nfont) : 0,
                        nullptr);
    return font.release();
}

text_font* open_core_font(Display* d, const std::string& name) {
    XFontStruct* core = XLoadQueryFont(d, name.c_str());
    if (!core)
        return nullptr;
    auto font = std::make_unique<text_font>();
    font->core = core;
    font->wide = load_wide_variant(d, core);
    return font.release();
}

} // namespace

text_font* open_text_font(Display* d, int x_screen, const std::string& name) {
    if (!d)
        return nullptr;
    constexpr std::string_view xft_prefix = "xft:";
    if (name.compare(0, xft_prefix.size(), xft_prefix) == 0)
        return open_xft_font(d, x_screen, name.substr(xft_prefix.size()));
    if (text_font* core = open_core_font(d, name))
        return core;
    return open_xft_font(d, x_screen, name);
}

void close_text_font(Display* d, text_font* font) {
    if (!font)
        return;
    if (font->wide && font->wide->own_font)
        XUnloadFont(d, font->wide->id);
    if (font->core)
        XFreeFont(d, font->core);
    // Only an Xft font has the rest, and the libraries are open then.
    if (font->primary) {
        const xft_library& lib = *wm.xft;
        for (XftFont* f : font->opened)
            if (f)
                lib.XftFontClose(d, f);
        lib.XftFontClose(d, font->primary);
        if (font->fallbacks)
            lib.FcFontSetDestroy(font->fallbacks);
        if (font->request)
            lib.FcPatternDestroy(font->request);
    }
    delete font;
}

void release_font_library() {
    release_xft_library();
}

int font_ascent() {
    const text_font* f = wm.font;
    if (!f)
        return 0;
    return f->core ? f->core->max_bounds.ascent : f->primary->ascent;
}

int font_descent() {
    const text_font* f = wm.font;
    if (!f)
        return 0;
    return f->core ? f->core->max_bounds.descent : f->primary->descent;
}

int font_max_advance() {
    const text_font* f = wm.font;
    if (!f)
        return 0;
    return f->core ? f->core->max_bounds.width : f->primary->max_advance_width;
}

Font font_core_id() {
    const text_font* f = wm.font;
    if (!f || !f->core)
        return None;
    return f->wide ? f->wide->id : f->core->fid;
}
