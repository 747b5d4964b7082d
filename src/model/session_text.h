// The kept session as text: the plain record of what a restart or a crash
// must not lose, written as versioned lines and read back, without a server.
#pragma once

#include <X11/X.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/state.h"

// The first line of every session text; the number is the version.
inline constexpr std::string_view session_header = "paneward session ";
inline constexpr int session_version = 1;
// A text longer than this is refused unread: no session of real windows
// comes near it.
inline constexpr std::size_t most_session_bytes = 4u << 20;

// One screen: which head it was, the frame area its frames tiled (screen
// coordinates), its current frame and its frames as fdump text.
struct session_screen {
    int head = 0;
    int x_screen = 0;
    area box{};
    area frames_area{};
    int current_frame = 0;
    std::string name; // the RandR monitor's name, empty for none
    std::string layout;
    friend bool operator==(const session_screen&, const session_screen&) = default;
};

// The layout kept for a head that went (core/state.h kept_layout).
struct session_kept {
    std::string name;
    area frames_area{};
    std::string layout;
    friend bool operator==(const session_kept&, const session_kept&) = default;
};

// A managed window, listed under its group: its number, member number,
// the screen (head number) it belongs to, its focus stamp and the title the
// user gave it.
struct session_window {
    Window xid = None;
    int number = 0;
    int member = 0;
    int screen = 0;
    int stamp = 0;
    std::optional<std::string> title;
    friend bool operator==(const session_window&, const session_window&) = default;
};

// A group, with its numbered members in member order.
struct session_group {
    int number = 0;
    std::optional<std::string> name;
    std::vector<session_window> members;
    friend bool operator==(const session_group&, const session_group&) = default;
};

struct session_record {
    std::vector<session_screen> screens;
    std::vector<session_kept> kept;
    int current_screen = 0;
    std::vector<session_group> groups; // in the groups' order
    int current_group = 0;
    std::vector<Window> clients; // the managed windows in map order (_NET_CLIENT_LIST)
    Window focus = None;         // the client with the input focus, or None
    friend bool operator==(const session_record&, const session_record&) = default;
};

std::string format_session(const session_record& record);

// The record a text holds, or what is wrong with it ("line 4: ...").
// Layout lines are checked to be layout text; the windows they name are
// looked for only when the layout is installed.
std::variant<session_record, std::string> parse_session(std::string_view text);

// How a name or title is written in a line: backslash, control characters
// and bytes that are no UTF-8 escaped, so that the text stays one line and
// valid UTF-8; and back (none for a broken escape).
std::string escape_session_text(std::string_view text);
std::optional<std::string> unescape_session_text(std::string_view text);
