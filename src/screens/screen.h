// Screens: one record per X screen or Xinerama head, with the manager's own windows.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "core/command.h"
#include "core/state.h"

void query_xinerama();
void create_screens(bool only_one, int screen_number);
void release_screen(screen_info& screen);

// Heads that come and go while the manager runs (monitors/ decides which).
// A new record at the end of the list for head number `n` of the default X
// screen, with its windows, in the colours the other heads show.
screen_info& add_screen(int n, const head_info& head);
// Frees the record at `index` with its frames (their numbers go back to the
// pool) and windows; the root keeps its events for the other heads.
void remove_screen(int index);
// The one place a screen's area changes: the record and its help window.
// The frames are the caller's (monitors/ scales them).
void move_screen(screen_info& screen, const area& box);
// Tells `paneward -c` that the manager serves the screen's X screen, through
// this record's key window.
void claim_manager_selection(const screen_info& screen);

// Reading the heads (screens/heads.cpp). RandR: its event base and whether
// it names monitors.
void query_randr();
// The heads of the default X screen now: Xinerama's rectangles, named after
// the RandR monitors, without heads of no size; at least the whole screen.
std::vector<head_info> read_heads();
// The size of X screen `x_screen`'s root window, asked of the server.
area root_area(int x_screen);
// Reads every X screen's root_area into wm.root_areas.
void remember_root_areas();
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
