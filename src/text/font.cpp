// Loading the manager's font, core or Xft, and the metrics of the current one.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cerrno>
#include <csignal>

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

// Whether `wide` may stand in for `core`: every Latin-1 character measures
// alike and the maximum bounds are the same, so that sizes stay those of the
// font the user named.
bool same_metrics(const XFontStruct* core, const XFontStruct* wide) {
    bool same = wide->max_bounds.ascent == core->max_bounds.ascent &&
                wide->max_bounds.descent == core->max_bounds.descent &&
                wide->max_bounds.width == core->max_bounds.width;
    for (unsigned c = 0x20; same && c <= 0xFF; ++c)
        same = glyph_width(core, c) == glyph_width(wide, c) || c == 0x7F || (c >= 0x80 && c < 0xA0);
    return same;
}

// The table as bytes through a pipe, between two copies of this program.
struct table_header {
    unsigned default_char, min_byte1, max_byte1, min_byte2, max_byte2;
};

bool write_all(int fd, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_table(int fd, const wide_glyphs_table& t) {
    const table_header h{t.default_char, t.min_byte1, t.max_byte1, t.min_byte2, t.max_byte2};
    if (!write_all(fd, &h, sizeof h))
        return false;
    for (const std::vector<std::int16_t>& row : t.rows) {
        const unsigned char present = row.empty() ? 0 : 1;
        if (!write_all(fd, &present, 1) ||
            (present && !write_all(fd, row.data(), row.size() * sizeof row[0])))
            return false;
    }
    return true;
}

// Reads what write_table wrote; null for anything else (no table, or cut short).
std::unique_ptr<wide_glyphs_table> read_table(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    table_header h{};
    if (bytes.size() < sizeof h)
        return nullptr;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.min_byte1 > h.max_byte1 || h.max_byte1 > 0xFF || h.min_byte2 > h.max_byte2 ||
        h.max_byte2 > 0xFF)
        return nullptr;
    auto t = std::make_unique<wide_glyphs_table>();
    t->own_font = true;
    t->default_char = h.default_char;
    t->min_byte1 = h.min_byte1;
    t->max_byte1 = h.max_byte1;
    t->min_byte2 = h.min_byte2;
    t->max_byte2 = h.max_byte2;
    const std::size_t columns = h.max_byte2 - h.min_byte2 + 1;
    t->rows.resize(h.max_byte1 - h.min_byte1 + 1);
    std::size_t at = sizeof h;
    for (std::vector<std::int16_t>& row : t->rows) {
        if (at >= bytes.size())
            return nullptr;
        if (!bytes[at++])
            continue;
        if (bytes.size() - at < columns * sizeof(std::int16_t))
            return nullptr;
        row.resize(columns);
        std::memcpy(row.data(), bytes.data() + at, columns * sizeof(std::int16_t));
        at += columns * sizeof(std::int16_t);
    }
    return at == bytes.size() ? std::move(t) : nullptr;
}

// In a child process, on a connection of its own: asks the server for the
// metrics of the font `name`, and writes to `fd` the table of its glyphs
// when they may stand in for `core`, nothing when they may not or the font
// does not exist.
[[noreturn]] void measure_in_child(const char* display_name, const std::string& name,
                                   const XFontStruct* core, int fd) {
    xcb_connection_t* c = xcb_connect(display_name, nullptr);
    if (xcb_connection_has_error(c))
        _exit(1);
    const xcb_font_t id = xcb_generate_id(c);
    xcb_open_font(c, id, static_cast<std::uint16_t>(name.size()), name.c_str());
    xcb_query_font_reply_t* reply = xcb_query_font_reply(c, xcb_query_font(c, id), nullptr);
    if (!reply)
        _exit(0); // no such font
    // The reply as Xlib gives it: no per-character metrics when the server
    // sends none (every glyph has the minimum bounds).
    auto bounds = [](const xcb_charinfo_t& i) {
        return XCharStruct{i.left_side_bearing, i.right_side_bearing, i.character_width, i.ascent,
                           i.descent,           i.attributes};
    };
    std::vector<XCharStruct> glyphs;
    const xcb_charinfo_t* infos = xcb_query_font_char_infos(reply);
    const int count = xcb_query_font_char_infos_length(reply);
    glyphs.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        glyphs.push_back(bounds(infos[i]));
    XFontStruct wide{};
    wide.fid = id;
    wide.min_bounds = bounds(reply->min_bounds);
    wide.max_bounds = bounds(reply->max_bounds);
    wide.min_char_or_byte2 = reply->min_char_or_byte2;
    wide.max_char_or_byte2 = reply->max_char_or_byte2;
    wide.min_byte1 = reply->min_byte1;
    wide.max_byte1 = reply->max_byte1;
    wide.default_char = reply->default_char;
    wide.per_char = glyphs.empty() ? nullptr : glyphs.data();
    if (same_metrics(core, &wide) && !write_table(fd, *wide_table(&wide, true)))
        _exit(1);
    _exit(0);
}

// The table of the font `name` for `core`, measured in a child process: the
// metrics of a 16-bit font come as one reply of up to 768 KiB, twice over
// while Xlib copies it, which would stand as the manager's peak memory for
// the rest of its life; the table itself is a few kilobytes. The font is then
// loaded on the manager's own connection. Null in `table` when the font does
// not exist or may not stand in; false when no child could measure it.
bool measure_elsewhere(Display* d, const std::string& name, const XFontStruct* core,
                       std::unique_ptr<wide_glyphs_table>& table) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The child is reaped here, not by the handler that reaps the programs
    // the manager starts.
    sigset_t chld, saved;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &saved);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        measure_in_child(DisplayString(d), name, core, fds[1]);
    }
    close(fds[1]);
    bool measured = false;
    if (pid > 0) {
        table = read_table(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        measured = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(fds[0]);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (!measured) {
        table.reset();
        return false;
    }
    if (table)
        table->id = XLoadFont(d, name.c_str());
    return true;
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
    if (strncase_equal(name.c_str(), wide_name.c_str(), name.size() + 1))
        return wide_table(core, false);
    std::unique_ptr<wide_glyphs_table> table;
    if (measure_elsewhere(d, wide_name, core, table))
        return table;
    // No child process or connection to spare: Xlib's copy, here.
    XFontStruct* wide = XLoadQueryFont(d, wide_name.c_str());
    if (!wide)
        return nullptr;
    if (!same_metrics(core, wide)) {
        XFreeFont(d, wide);
        return nullptr;
    }
    // The font stays loaded under its id; only Xlib's copy of its metrics goes.
    table = wide_table(wide, true);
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
