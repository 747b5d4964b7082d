// Screens: one record per X screen or Xinerama head, with the manager's own windows.
#pragma once

#include "language/interpreter.h"

#include "core/state.h"

#include <X11/Xlib.h>

#include <string>

#include "core/list.h"

struct frame;
struct number_pool;
struct cmd_result;

void query_xinerama();
void create_screens(bool only_one, int screen_number);
void release_screen(screen_info& screen);
// (Re)creates the screen's text GC from its colours and the current font.
void remake_text_gc(screen_info& screen);

screen_info& current_screen();
screen_info* screen_of_root(Window root);
bool is_root_window(Window window);
bool is_manager_window(Window window, const screen_info& screen);
frame* screen_frame_by_number(screen_info& screen, int number);
// The screen an event on `root` belongs to: the current one under Xinerama.
screen_info* screen_of_event_root(Window root);

// "DISPLAY=..." for programs started on X screen `x_screen`.
std::string display_env_for(const char* display_name, int x_screen);

// The text "n x y w h current" of one screen.
std::string screen_dump(const screen_info& screen);

// Frame sets, used when a layout change must be undone as a whole.
list_link* copy_frame_set(screen_info& screen);
void restore_frame_set(screen_info& screen, list_link* set);
void release_frame_numbers(screen_info& screen);
void free_frame_set(list_link* set);

// Command handlers.
cmd_result cmd_nextscreen(bool interactive, const command_args& args);
cmd_result cmd_prevscreen(bool interactive, const command_args& args);
cmd_result cmd_sselect(bool interactive, const command_args& args);
cmd_result cmd_sdump(bool interactive, const command_args& args);
