// Loading the manager's font, core or Xft, and the metrics of the current one.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/globals.h"
#include "core/state.h"
#include "text/text.h"
#include "text/text_font.h"
#include "text/xft_library.h"

namespace {

// A core font's ranges and glyphs, as Xlib (XFontStruct) or XCB (the
// QueryFont reply) holds them: the same fields under other names.
struct font_metrics {
    unsigned min_byte1 = 0, max_byte1 = 0, min_byte2 = 0, max_byte2 = 0;
    unsigned default_char = 0;
    int max_ascent = 0, max_descent = 0, max_width = 0;
    int min_width = 0;
    // The per-character metrics, row by row, in one of the two forms; none
    // (both null) when every glyph has the minimum bounds.
    const XCharStruct* xlib_glyphs = nullptr;
    const xcb_charinfo_t* xcb_glyphs = nullptr;
};

font_metrics metrics_of(const XFontStruct& f) {
    font_metrics m;
    m.min_byte1 = f.min_byte1;
    m.max_byte1 = f.max_byte1;
    m.min_byte2 = f.min_char_or_byte2;
    m.max_byte2 = f.max_char_or_byte2;
    m.default_char = f.default_char;
    m.max_ascent = f.max_bounds.ascent;
    m.max_descent = f.max_bounds.descent;
    m.max_width = f.max_bounds.width;
    m.min_width = f.min_bounds.width;
    m.xlib_glyphs = f.per_char;
    return m;
}

// The reply's metrics (which point into it), or nothing when its ranges are
// reversed or it holds per-character metrics, but fewer than its ranges need.
std::optional<font_metrics> metrics_of(const xcb_query_font_reply_t& r) {
    font_metrics m;
    m.min_byte1 = r.min_byte1;
    m.max_byte1 = r.max_byte1;
    m.min_byte2 = r.min_char_or_byte2;
    m.max_byte2 = r.max_char_or_byte2;
    m.default_char = r.default_char;
    m.max_ascent = r.max_bounds.ascent;
    m.max_descent = r.max_bounds.descent;
    m.max_width = r.max_bounds.character_width;
    m.min_width = r.min_bounds.character_width;
    if (m.min_byte1 > m.max_byte1 || m.min_byte2 > m.max_byte2)
        return std::nullopt;
    const int count = xcb_query_font_char_infos_length(&r);
    const long needed = static_cast<long>(m.max_byte1 - m.min_byte1 + 1) *
                        static_cast<long>(m.max_byte2 - m.min_byte2 + 1);
    if (count > 0 && count < needed)
        return std::nullopt;
    if (count > 0)
        m.xcb_glyphs = xcb_query_font_char_infos(&r);
    return m;
}

// A glyph the server lists with all its metrics zero does not exist.
int advance_of(int width, int ascent, int descent, int left, int right) {
    if (width == 0 && ascent == 0 && descent == 0 && left == 0 && right == 0)
        return wide_glyphs_table::no_glyph;
    return width;
}

// The advance of code c, or `no_glyph` when the font has no glyph for it
// (as glyph_exists in text/text_font.h decides for an XFontStruct).
int glyph_advance(const font_metrics& m, unsigned c) {
    const unsigned b1 = c >> 8;
    const unsigned b2 = c & 0xFF;
    if (b1 < m.min_byte1 || b1 > m.max_byte1 || b2 < m.min_byte2 || b2 > m.max_byte2)
        return wide_glyphs_table::no_glyph;
    const std::size_t i = (b1 - m.min_byte1) * (m.max_byte2 - m.min_byte2 + 1) + (b2 - m.min_byte2);
    if (const XCharStruct* g = m.xlib_glyphs ? &m.xlib_glyphs[i] : nullptr)
        return advance_of(g->width, g->ascent, g->descent, g->lbearing, g->rbearing);
    if (const xcb_charinfo_t* g = m.xcb_glyphs ? &m.xcb_glyphs[i] : nullptr)
        return advance_of(g->character_width, g->ascent, g->descent, g->left_side_bearing,
                          g->right_side_bearing);
    return m.min_width;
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
std::unique_ptr<wide_glyphs_table> wide_table(const font_metrics& f, Font id, bool own_font) {
    auto t = std::make_unique<wide_glyphs_table>();
    t->id = id;
    t->own_font = own_font;
    t->default_char = f.default_char;
    t->min_byte1 = f.min_byte1;
    t->max_byte1 = f.max_byte1;
    t->min_byte2 = f.min_byte2;
    t->max_byte2 = f.max_byte2;
    if (t->min_byte1 > t->max_byte1 || t->min_byte2 > t->max_byte2)
        return t;
    const unsigned columns = t->max_byte2 - t->min_byte2 + 1;
    t->rows.resize(t->max_byte1 - t->min_byte1 + 1);
    for (unsigned b1 = t->min_byte1; b1 <= t->max_byte1; ++b1) {
        std::vector<std::int16_t> row(columns, wide_glyphs_table::no_glyph);
        bool any = false;
        for (unsigned i = 0; i < columns; ++i) {
            const int advance = glyph_advance(f, b1 << 8 | (t->min_byte2 + i));
            if (advance == wide_glyphs_table::no_glyph)
                continue;
            row[i] = static_cast<std::int16_t>(advance);
            any = true;
        }
        if (any)
            t->rows[b1 - t->min_byte1] = std::move(row);
    }
    return t;
}

// Whether `wide` may stand in for `core`: every Latin-1 character measures
// alike and the maximum bounds are the same, so that sizes stay those of the
// font the user named.
bool same_metrics(const font_metrics& core, const font_metrics& wide) {
    bool same = wide.max_ascent == core.max_ascent && wide.max_descent == core.max_descent &&
                wide.max_width == core.max_width;
    for (unsigned c = 0x20; same && c <= 0xFF; ++c)
        same = glyph_advance(core, c) == glyph_advance(wide, c) || c == 0x7F ||
               (c >= 0x80 && c < 0xA0);
    return same;
}

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};

// The table of the font `name` when it may stand in for `core`, else null.
// Read through XCB on the manager's own connection: the metrics of a 16-bit
// font come as one reply of up to 768 KiB, which XCB reads once into a
// buffer of its own and which is freed as soon as the table is made, where
// Xlib (XLoadQueryFont) would copy it once more into an XFontStruct held
// beside the reply; the table itself is a few kilobytes. The font stays
// loaded under its id when it is used.
std::unique_ptr<wide_glyphs_table> load_wide_font(Display* d, const std::string& name,
                                                  const font_metrics& core) {
    if (name.size() > UINT16_MAX)
        return nullptr;
    xcb_connection_t* c = XGetXCBConnection(d);
    const xcb_font_t id = xcb_generate_id(c);
    // The open is checked and the query's error comes with its reply: a font
    // that does not exist fails both, and neither error reaches the Xlib
    // error handler.
    const xcb_void_cookie_t opened =
        xcb_open_font_checked(c, id, static_cast<std::uint16_t>(name.size()), name.c_str());
    const xcb_query_font_cookie_t query = xcb_query_font(c, id);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_query_font_reply_t, free_deleter> reply(
        xcb_query_font_reply(c, query, &error));
    std::free(error);
    // Known by now, as the open came before the query: no more waiting.
    std::unique_ptr<xcb_generic_error_t, free_deleter> open_error(xcb_request_check(c, opened));
    if (open_error)
        return nullptr;
    std::optional<font_metrics> wide;
    if (reply)
        wide = metrics_of(*reply);
    if (!wide || !same_metrics(core, *wide)) {
        xcb_close_font(c, id);
        return nullptr;
    }
    return wide_table(*wide, id, true);
}

// The font's ISO 10646 variant, used only when same_metrics allows it.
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
    const font_metrics core_metrics = metrics_of(*core);
    if (strncase_equal(name.c_str(), wide_name.c_str(), name.size() + 1))
        return wide_table(core_metrics, core->fid, false);
    return load_wide_font(d, wide_name, core_metrics);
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
