// The event stream's line format: fields, escaping, and the JSON form.
//
// Needs nothing but the standard library: the manager writes lines with it
// and the `--events` client reads them with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first line every subscriber receives.
inline constexpr std::string_view stream_version_line = "version\t1";

// The properties of the stream: the queue on a root where clients register
// their windows, the manager's list of subscribers on that root, and the
// property on each subscriber's window that the manager appends lines to.
inline constexpr const char* stream_request_atom_name = "PW_EVENTS_REQUEST";
inline constexpr const char* stream_subscribers_atom_name = "PW_EVENTS_SUBSCRIBERS";
inline constexpr const char* stream_events_atom_name = "PW_EVENTS";

// Unread text beyond which a subscriber is dropped with a last `overflow` line.
inline constexpr std::size_t stream_unread_limit = 1024 * 1024;

// Tab, newline and backslash as \t, \n and \\; every other byte as it is.
std::string escape_field(std::string_view text);
// The reverse; an unknown or trailing escape is kept as it stands.
std::string unescape_field(std::string_view text);

// Builds one line: its name, then tab-separated fields, then a newline.
class event_line {
  public:
    explicit event_line(std::string_view name) : text_(name) {}
    event_line& number(long long value);
    // A text field, escaped.
    event_line& text(std::string_view value);
    // The finished line, with its newline.
    std::string take();

  private:
    std::string text_;
};

// The fields of a line without its newline, unescaped where they hold text
// (every field is split at tabs; escapes never contain one).
std::vector<std::string> split_line(std::string_view line);

// The line as one JSON object: {"event":"<name>", <field>: <value>, ...},
// numbers as numbers and text as strings. A line whose name is not known, or
// whose fields do not match, keeps its fields in "fields" as strings.
std::string line_to_json(std::string_view line);

// How many fields follow the name of a known event, and their names
// (`#` before a name marks a number); nullopt for an unknown name.
struct event_format {
    std::string_view name;
    std::string_view fields; // space-separated
};
std::optional<event_format> find_event_format(std::string_view name);
// Every event format, in the order the manual lists them.
const std::vector<event_format>& event_formats();
