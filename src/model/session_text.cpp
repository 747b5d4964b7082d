// The kept session as text: writing the record as lines and reading them back.
//
// One line per thing, its kind first, its fields in a fixed order with their
// names; a name or title, when there is one, ends the line. Layouts are the
// fdump text, on a line of their own after the screen they belong to.
#include "model/session_text.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "core/globals.h"
#include "core/utf8.h"
#include "model/frame.h"

namespace {

// Turns a session_record into lines of text and parses such text back, stopping at the first line
// that does not fit. format_session builds one string with the append helpers; parse_session
// checks the header and version, then gives each line to a line_reader, which takes words off the
// front in the order the writer put them. Names and titles go through escape_session_text and
// unescape_session_text, so a newline in one cannot split its line. Line order carries meaning: a
// layout belongs to the screen or kept line just before it, a window to the latest group.
void append_number(std::string& out, long long value) {
    // The longest long long is 20 characters, sign included. to_chars writes no terminator, so the
    // returned end gives the length.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// " name value" for each field.
void append_field(std::string& out, std::string_view name, long long value) {
    out += ' ';
    out += name;
    out += ' ';
    append_number(out, value);
}

void append_area(std::string& out, std::string_view name, const area& a) {
    out += ' ';
    out += name;
    // named_area reads the four values in this same order, so the two must change together.
    for (int v : {a.x, a.y, a.width, a.height}) {
        out += ' ';
        append_number(out, v);
    }
}

// The name or title that ends a line.
void append_text(std::string& out, std::string_view name, const std::optional<std::string>& text) {
    // No value writes nothing, which the reader takes as none: a window without a title ends after
    // its stamp, one with an empty title ends in " title".
    if (!text)
        return;
    out += ' ';
    out += name;
    // An empty text is the field's name alone, ending the line.
    if (text->empty())
        return;
    out += ' ';
    out += escape_session_text(*text);
}

// A window line but its title, made in one piece: these lines are most of
// a session, which is made again whenever a window maps.
void append_window_fields(std::string& out, const session_window& w) {
    // The fixed words take 38 bytes and the five numbers at most 20 each, 138 together, so put and
    // number can write without checking for room. A new field must be added to that sum.
    char line[160];
    char* p = line;
    auto put = [&p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    auto number = [&p](long long value) { p = std::to_chars(p, p + 20, value).ptr; };
    put("window ");
    number(static_cast<long long>(w.xid));
    put(" number ");
    number(w.number);
    put(" member ");
    number(w.member);
    put(" screen ");
    number(w.screen);
    put(" stamp ");
    number(w.stamp);
    out.append(line, static_cast<std::size_t>(p - line));
}

// " id" for each, a few hundred at a time.
void append_ids(std::string& out, const std::vector<Window>& ids) {
    char chunk[4096];
    char* p = chunk;
    for (Window xid : ids) {
        // One id needs at most 21 bytes, a space and 20 characters, so flushing below 24 keeps the
        // next write inside the chunk.
        if (chunk + sizeof chunk - p < 24) {
            out.append(chunk, static_cast<std::size_t>(p - chunk));
            p = chunk;
        }
        *p++ = ' ';
        p = std::to_chars(p, p + 20, static_cast<long long>(xid)).ptr;
    }
    // Writes what the last flush left over; for an empty list that is nothing.
    out.append(chunk, static_cast<std::size_t>(p - chunk));
}

// The layout goes in unescaped, so it must be a single line: a newline inside it would start a new
// line for the parser.
void append_layout(std::string& out, const std::string& layout) {
    out += "layout ";
    out += layout;
    out += '\n';
}

// Expects v below 16; 11 gives 'b'.
char hex_digit(unsigned v) {
    return static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10));
}

// Takes upper case too, though the writer makes only lower case. The -1 must be tested before the
// value is used in arithmetic.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The result is four characters long whatever the byte, 0x1B becoming \x1b, and
// unescape_session_text relies on that fixed length.
void append_escaped_byte(std::string& out, unsigned char b) {
    out += "\\x";
    out += hex_digit(b >> 4);
    out += hex_digit(b & 0xF);
}

// ---------------------------------------------------------------------------
// Reading

// The words of one line, taken from the front: exactly one space between
// two words, as the writer puts them.
struct line_reader {
    // A view into the text being parsed, which must outlive the reader.
    std::string_view rest;

    std::string_view word() {
        const std::size_t end = rest.find(' ');
        const std::string_view w = rest.substr(0, end);
        // The last word needs its own case: npos + 1 wraps to 0, and the same word would come back
        // forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return w;
    }
    bool done() const { return rest.empty(); }
    // The word is used up even when it does not match, so a caller cannot try another name
    // afterwards; it has to give up the line.
    bool expect(std::string_view name) { return !done() && word() == name; }

    // A decimal number in [low, high], no sign unless negative numbers may come.
    std::optional<long long> number(long long low, long long high) {
        if (done())
            return std::nullopt;
        const std::string_view w = word();
        // The sign is refused here because "-0" would pass the range check below. An empty word,
        // left by two spaces in a row, must be caught before w[0] is read.
        if (w.empty() || (w[0] == '-' && low >= 0) || w[0] == '+')
            return std::nullopt;
        long long value = 0;
        const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
        // Comparing end with the end of the word refuses trailing characters, as in "12x"; a
        // number too big for long long comes back as an error.
        if (error != std::errc() || end != w.data() + w.size() || value < low || value > high)
            return std::nullopt;
        return value;
    }
    // The upper bound makes the narrowing to int lossless. On failure out keeps its old value.
    bool count(int& out) {
        auto v = number(0, INT_MAX);
        if (v)
            out = static_cast<int>(*v);
        return v.has_value();
    }
    bool named_count(std::string_view name, int& out) { return expect(name) && count(out); }
    // X ids are 32 bits in the protocol even where Window is a wider type, so anything larger is
    // refused. Zero passes, as focus needs it for None.
    bool xid(Window& out) {
        auto v = number(0, 0xFFFFFFFFLL);
        if (v)
            out = static_cast<Window>(*v);
        return v.has_value();
    }
    bool named_area(std::string_view name, area& out) {
        if (!expect(name))
            return false;
        // Fields are stored as they are read, so a failure can leave out half filled;
        // parse_session then drops the whole record. The low bound lets in negative positions such
        // as -1920.
        for (int* field : {&out.x, &out.y, &out.width, &out.height}) {
            auto v = number(INT_MIN, INT_MAX);
            if (!v)
                return false;
            *field = static_cast<int>(*v);
        }
        return true;
    }
    // The name or title that may end the line: nothing left is none, the
    // field's name at the very end an empty text.
    bool text(std::string_view name, std::optional<std::string>& out) {
        if (done())
            return true;
        if (rest == name) {
            out = std::string();
            rest = {};
            return true;
        }
        // The length test comes first so that rest[name.size()] is in range. The space test
        // refuses a longer word that merely begins with the name, such as "titles x".
        if (rest.size() <= name.size() || rest.substr(0, name.size()) != name ||
            rest[name.size()] != ' ')
            return false;
        // Everything after the one space is the text, further spaces included. A broken escape
        // gives none, which makes the line fail.
        out = unescape_session_text(rest.substr(name.size() + 1));
        rest = {};
        return out.has_value();
    }
};

std::string at_line(std::size_t line, const char* what) {
    return format_alloc("line %zu: %s", line, what);
}

// Parses the layout into a throwaway frame list only to learn whether it can be read; a result
// that tests true counts as failure.
bool is_layout_text(std::string_view text) {
    list_link frames;
    list_init(frames);
    if (layout_from_text(std::string(text), frames))
        return false;
    free_frame_list(frames);
    return true;
}

} // namespace

std::string escape_session_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // utf8_decode moves i past what it read, which is why the loop has no step of its own and
        // bytes is exactly the piece consumed.
        const char32_t c = utf8_decode(text, i);
        const std::string_view bytes = text.substr(start, i - start);
        // Doubling the backslash lets a title that really contains \x41 come back as typed rather
        // than as A. A replacement character is escaped only when it stands for undecodable bytes,
        // so a lone FF becomes \xff, while a genuine EF BF BD is copied as it is.
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F)
            append_escaped_byte(out, static_cast<unsigned char>(c));
        else if (c == replacement_character && bytes != "\xEF\xBF\xBD")
            for (char b : bytes)
                append_escaped_byte(out, static_cast<unsigned char>(b));
        else
            out += bytes;
    }
    return out;
}

std::optional<std::string> unescape_session_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The writer escapes these, so a raw one means the text did not come from it.
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // The escape needs three more characters after the backslash, so the last index read is i
        // + 3.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return std::nullopt;
        const int high = hex_value(text[i + 2]);
        const int low = hex_value(text[i + 3]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For \x1b this is 1 * 16 + 11 = 27. Any byte can result, NUL and invalid UTF-8 included.
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this passes all four characters of the escape.
        i += 3;
    }
    return out;
}

std::string format_session(const session_record& r) {
    std::string out;
    // Only an estimate to save reallocations: ten clients and one screen reserve 128 + 800 + 256 =
    // 1184 bytes, and longer texts still grow as needed.
    out.reserve(128 + 80 * r.clients.size() + 256 * (r.screens.size() + r.kept.size()));
    out += session_header;
    append_number(out, session_version);
    out += '\n';
    for (const session_screen& s : r.screens) {
        out += "screen ";
        append_number(out, s.head);
        append_field(out, "x-screen", s.x_screen);
        append_area(out, "area", s.box);
        append_area(out, "frames", s.frames_area);
        append_field(out, "current-frame", s.current_frame);
        // An empty screen name is left out and read back as empty.
        if (!s.name.empty())
            append_text(out, "name", s.name);
        out += '\n';
        append_layout(out, s.layout);
    }
    for (const session_kept& k : r.kept) {
        out += "kept";
        append_area(out, "frames", k.frames_area);
        // Written even when the name is empty, because the parser refuses a kept line without this
        // field.
        append_text(out, "name", k.name);
        out += '\n';
        append_layout(out, k.layout);
    }
    out += "current-screen ";
    append_number(out, r.current_screen);
    out += '\n';
    for (const session_group& g : r.groups) {
        out += "group ";
        append_number(out, g.number);
        append_text(out, "name", g.name);
        out += '\n';
        for (const session_window& w : g.members) {
            append_window_fields(out, w);
            append_text(out, "title", w.title);
            out += '\n';
        }
    }
    out += "current-group ";
    append_number(out, r.current_group);
    // append_ids puts a space before each id, so none follows the word here; with no clients the
    // word stands alone.
    out += "\nclients";
    append_ids(out, r.clients);
    out += '\n';
    out += "focus ";
    append_number(out, static_cast<long long>(r.focus));
    // The parser demands this closing line, so a text cut off before it is not taken for a
    // complete session.
    out += "\nend\n";
    return out;
}

std::variant<session_record, std::string> parse_session(std::string_view text) {
    if (text.empty())
        return std::string("the text is empty");
    // The header first, so that a text of something else altogether is
    // named for what it is rather than by its first odd line.
    const std::size_t first_end = text.find('\n');
    const std::string_view first = text.substr(0, first_end);
    if (first.substr(0, session_header.size()) != session_header)
        return std::string("not a session text");
    {
        line_reader version{first.substr(session_header.size())};
        auto v = version.number(0, INT_MAX);
        // Nothing may follow the number on the header line.
        if (!v || !version.done())
            return std::string("not a session text");
        if (*v != session_version)
            return format_alloc("version %lld is not known", *v);
    }

    session_record r;
    // The record a layout line completes: the screen or kept layout just read.
    std::string* layout_owner = nullptr;
    bool ended = false;
    std::size_t n = 1; // the header's line
    // A header with nothing after it starts at the end of the text, so the loop is skipped and the
    // missing end line is reported.
    for (std::size_t at = first_end == std::string_view::npos ? text.size() : first_end + 1;
         at < text.size();) {
        ++n;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        line_reader line{text.substr(at, end - at)};
        // This may land past the end of the text, which the loop condition allows for. The newline
        // that closes the last line therefore makes no extra empty line.
        at = end + 1;
        if (ended)
            return at_line(n, "text after the end line");
        const std::string_view kind = line.word();
        // This also keeps layout_owner valid: it points into an element of a vector, and no line
        // that could grow that vector gets through before the layout line clears the pointer.
        if (layout_owner && kind != "layout")
            return at_line(n, "a layout line must follow");
        bool good = true;
        if (kind == "screen") {
            session_screen& s = r.screens.emplace_back();
            std::optional<std::string> name;
            good = line.count(s.head) && line.named_count("x-screen", s.x_screen) &&
                   line.named_area("area", s.box) && line.named_area("frames", s.frames_area) &&
                   line.named_count("current-frame", s.current_frame) && line.text("name", name);
            s.name = name.value_or("");
            layout_owner = &s.layout;
        } else if (kind == "kept") {
            session_kept& k = r.kept.emplace_back();
            std::optional<std::string> name;
            // The name is required here, unlike on a screen line, so none is an error while an
            // empty name is accepted.
            good = line.named_area("frames", k.frames_area) && line.text("name", name) &&
                   name.has_value();
            k.name = name.value_or("");
            layout_owner = &k.layout;
        } else if (kind == "layout") {
            if (!layout_owner)
                return at_line(n, "a layout line without its screen");
            // The rest of the line is taken whole, spaces included, and is never unescaped,
            // matching append_layout.
            if (!is_layout_text(line.rest))
                return at_line(n, "not layout text");
            *layout_owner = std::string(line.rest);
            layout_owner = nullptr;
            // Marks the line as fully read for the check after the branches.
            line.rest = {};
        } else if (kind == "current-screen") {
            // Without this line the default 0 stays, and a second one overwrites the first.
            good = line.count(r.current_screen);
        } else if (kind == "group") {
            session_group& g = r.groups.emplace_back();
            good = line.count(g.number) && line.text("name", g.name);
        } else if (kind == "current-group") {
            good = line.count(r.current_group);
        } else if (kind == "window") {
            // back() on an empty vector would be undefined, so this has to come before it.
            if (r.groups.empty())
                return at_line(n, "a window line before any group");
            session_window& w = r.groups.back().members.emplace_back();
            good = line.xid(w.xid) && line.named_count("number", w.number) &&
                   line.named_count("member", w.member) && line.named_count("screen", w.screen) &&
                   line.named_count("stamp", w.stamp) && line.text("title", w.title);
        } else if (kind == "clients") {
            // The element is added before its id is read; a bad id leaves a stray entry, but the
            // record is then discarded.
            while (good && !line.done())
                good = line.xid(r.clients.emplace_back());
        } else if (kind == "focus") {
            good = line.xid(r.focus);
        } else if (kind == "end") {
            ended = true;
        } else {
            return at_line(n, "not a line of a session");
        }
        // Words left over after the last expected field make the line fail just as a bad field
        // does.
        if (!good || !line.done())
            return format_alloc("line %zu: a %.*s line that cannot be read", n,
                                static_cast<int>(kind.size()), kind.data());
    }
    if (layout_owner || !ended)
        return std::string("the text is cut short (no end line)");
    return r;
}
