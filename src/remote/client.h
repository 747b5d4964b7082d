// The client's end of the remote command channel, on XCB: no Xlib, no
// keyboard extension, no locale and no C++ runtime library, so that
// `paneward -c` costs little more than starting a process.
#pragma once

#include <xcb/xcb.h>

#include <optional>

// A client's connection and the screen it speaks to.
struct client_display {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int screen_number = 0;
    const char* name = ""; // as given, or $DISPLAY: the name the messages print
};

// Connects to `display_name` (or $DISPLAY) and picks `screen_number` (or the
// display's default screen). Prints "Can't open display" or "<n> is an
// invalid screen for the display" and returns nothing when that fails. The
// caller closes the connection (xcb_disconnect) when done; the server then
// frees all that was ours.
std::optional<client_display> open_client_display(const char* display_name,
                                                  std::optional<int> screen_number);

// Sends each command line in turn to the manager of the screen and prints
// each reply, a success's text on standard output and a failure's on
// standard error. Stops at the first command that no manager answers: none
// runs on that screen, or it went away before answering. The exit status.
int run_remote_commands(client_display& display, bool interactive, const char* const* commands,
                        int command_count);
