// The event stream's line format: escaping, building and splitting lines, and JSON.
#include "stream/format.h"

#include <charconv>
#include <cstdio>

// Builds the stream's tab-separated lines, takes them apart again and turns them into JSON. On the
// writing side `event_line` passes text through `escape_field`, so a raw tab inside a line can
// only be a separator. On the reading side `split_line` cuts at those tabs before it unescapes,
// and `line_to_json` labels the resulting fields from a constant table of formats, the only data
// the functions share.
std::string escape_field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Scans left to right and consumes an escape as a pair. Backslash, backslash, n therefore becomes
// a backslash and an n, not a backslash and a newline.
std::string unescape_field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The length test keeps `text[i + 1]` inside the view when the text ends in a backslash.
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 't' || next == 'n' || next == '\\') {
                out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Needs no escaping, as a decimal number holds only digits and perhaps a minus sign.
event_line& event_line::number(long long value) {
    text_ += '\t';
    text_ += std::to_string(value);
    return *this;
}

event_line& event_line::text(std::string_view value) {
    text_ += '\t';
    text_ += escape_field(value);
    return *this;
}

// Moves the text out, so this must be the last call on the builder.
std::string event_line::take() {
    text_ += '\n';
    return std::move(text_);
}

// The result holds at least one element: an empty line gives one empty field, and a tab at the end
// gives an empty last field. `line_to_json` relies on this when it reads `fields[0]`.
std::vector<std::string> split_line(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        std::size_t tab = line.find('\t');
        // Without a tab left, `tab` is npos and `substr` takes the whole rest.
        fields.push_back(unescape_field(line.substr(0, tab)));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

namespace {

// Snapshot lines first, then the events, then the stream's own lines.
const std::vector<event_format> formats = {
    {"version", "#version"},
    {"screen", "#screen #x #y #width #height #current"},
    {"frame", "#screen #frame #x #y #width #height #window #current"},
    {"group", "#group name #current"},
    {"window", "#id #number #group #focused title"},
    {"ready", ""},
    {"window_managed", "#id #number #group title"},
    {"window_withdrawn", "#id"},
    {"window_destroyed", "#id"},
    {"window_focused", "#id"},
    {"window_title", "#id title"},
    {"window_group", "#id #group"},
    {"window_urgent", "#id #urgent"},
    {"window_fullscreen", "#id #fullscreen"},
    {"frame_current", "#screen #frame #window"},
    {"layout", "#screen layout"},
    {"group_created", "#group name"},
    {"group_deleted", "#group"},
    {"group_merged", "#group #into"},
    {"group_selected", "#group name"},
    {"screen_current", "#screen"},
    {"heads", "#count"},
    {"message", "text"},
    {"quit", ""},
    {"restart", ""},
    {"overflow", ""},
};

// The views point into `text`, which must outlive them. Empty text gives no words, so `ready`
// expects no fields. Names must be separated by single spaces: a doubled one would yield an empty
// word, on which `line_to_json` may not call `front()`.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        out.push_back(text.substr(0, space));
        if (space == std::string_view::npos)
            break;
        text.remove_prefix(space + 1);
    }
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass the control character
    // test below.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                out += code;
            } else {
                // Titles are UTF-8 as clients wrote them; JSON takes them as they are.
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

bool is_integer(std::string_view text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number that fits a `long long`: "12a", "+5" and an empty text
    // fail.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

const std::vector<event_format>& event_formats() {
    return formats;
}

std::optional<event_format> find_event_format(std::string_view name) {
    for (const event_format& f : formats)
        if (f.name == name)
            return f;
    return std::nullopt;
}

// For example, `group_merged` with the fields 3 and 1 becomes
// {"event":"group_merged","group":3,"into":1}.
std::string line_to_json(std::string_view line) {
    std::vector<std::string> fields = split_line(line);
    std::string out = "{\"event\":";
    append_json_string(out, fields[0]);
    std::optional<event_format> format = find_event_format(fields[0]);
    std::vector<std::string_view> names;
    if (format)
        names = words(format->fields);
    // `fields` also counts the event name, hence the minus one. `window_focused` with two values
    // has one name for them and takes this path; an unknown name without values gives just the
    // "event" member.
    if (!format || names.size() != fields.size() - 1) {
        if (fields.size() > 1) {
            out += ",\"fields\":[";
            for (std::size_t i = 1; i < fields.size(); ++i) {
                if (i > 1)
                    out += ',';
                append_json_string(out, fields[i]);
            }
            out += ']';
        }
        out += '}';
        return out;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view name = names[i];
        const bool numeric = name.front() == '#';
        if (numeric)
            name.remove_prefix(1);
        out += ',';
        append_json_string(out, name);
        out += ':';
        const std::string& value = fields[i + 1];
        // A value marked as a number that does not parse as one is quoted, so stray text cannot
        // break the JSON syntax.
        if (numeric && is_integer(value))
            out += value;
        else
            append_json_string(out, value);
    }
    out += '}';
    return out;
}
