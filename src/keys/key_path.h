// The key path: a key press that reaches the manager becomes a command.
#pragma once

#include <X11/Xlib.h>

struct screen_info;

// A KeyPress from a grab of a `top` key or on a key window.
void key_press(XKeyEvent& event);
// Looks the key up in `top` and runs its command interactively.
void handle_key(KeySym keysym, unsigned int x_modifiers, screen_info& screen);
