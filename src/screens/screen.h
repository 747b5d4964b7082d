// Screens: one record per X screen or Xinerama head, with the manager's own windows.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "core/command.h"
#include "core/state.h"

void query_xinerama();
void create_screens(bool only_one, int screen_number);
void release_screen(screen_info& screen);
// (Re)creates the screen's text GC from its colours and the current font.
void remake_text_gc(screen_info& screen);

// "DISPLAY=..." for programs started on X screen `x_screen`.
std::string display_env_for(const char* display_name, int x_screen);

// The text "n x y w h current" of one screen.
std::string screen_dump(const screen_info& screen);


// Command handlers.
cmd_result cmd_nextscreen(bool interactive, const command_args& args);
cmd_result cmd_prevscreen(bool interactive, const command_args& args);
cmd_result cmd_sselect(bool interactive, const command_args& args);
cmd_result cmd_sdump(bool interactive, const command_args& args);
