// Keys in the program's own terms: the modifier encoding and its translation
// to and from X, reading one key press, grabbing a bound key, naming a key.
#pragma once

#include "core/state.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// The program's modifier encoding: fixed bits, whatever Mod1..Mod5 carry on
// the server.
constexpr unsigned int mod_shift = 1;
constexpr unsigned int mod_control = 2;
constexpr unsigned int mod_meta = 4;
constexpr unsigned int mod_alt = 8;
constexpr unsigned int mod_super = 16;
constexpr unsigned int mod_hyper = 32;

// The X modifier bits that carry Meta, Alt, Super, Hyper, Num Lock and Scroll
// Lock (kept in wm.modifiers).

// The masks for a modifier mapping given as the first keysym of each keycode
// of Mod1..Mod5 (empty slots left out), with the two corrections applied: no
// Meta keys makes Alt the Meta modifier, and bits shared by Meta and Alt stay
// Meta only. Needs no server.
modifier_masks masks_from_modifier_keysyms(const std::vector<KeySym> (&per_modifier)[5]);

// Recomputes wm.modifiers from the server's modifier mapping.
void refresh_modifier_masks();

unsigned int x_to_program_modifiers(unsigned int x_state);
unsigned int program_to_x_modifiers(unsigned int modifiers);

// LockMask with the num-lock and scroll-lock masks.
unsigned int lock_modifier_mask();

// The keycode of a keysym (0 when the keyboard has none), and whether the
// keysym sits on the shifted level only (an exclamation mark on the 1 key).
struct key_code {
    KeyCode code = 0;
    bool needs_shift = false;
};
key_code keycode_for_keysym(KeySym keysym);

// The unshifted and shifted keysyms of a keycode (an empty shifted level reads
// as the unshifted one, as the core protocol has it).
KeySym keycode_keysym(KeyCode code, int index);

// Grabs the key on the window under every combination of Caps Lock, Num Lock
// and Scroll Lock.
void grab_bound_key(KeySym keysym, unsigned int modifiers, Window window);

// The keysym, X modifiers (Shift kept only when it did not already pick the
// keysym) and text of a key press; the locks are ignored when `strip_locks`.
// Returns the number of text characters; `buffer` may be null.
int cook_key_event(XKeyEvent& event, KeySym* keysym, unsigned int* x_modifiers, char* buffer,
                   int size, bool strip_locks);

// True for the keysyms of modifier and lock keys, which never end a key read.
bool is_modifier_keysym(KeySym keysym);

// Waits for the next key press that is not a modifier or lock key. The caller
// holds a keyboard grab on a window of its own. `event_out` (optional) gets
// the press itself.
int wait_for_key(KeySym* keysym, unsigned int* x_modifiers, char* buffer, int size,
                 XKeyEvent* event_out = nullptr);

// Like wait_for_key, for a prompt: the key's text comes as UTF-8, through
// the input context when there is one (which may swallow dead keys and the
// keys of a compose sequence, to give their character with the last key).
int wait_for_text_key(XIC input_context, KeySym* keysym, unsigned int* x_modifiers,
                      std::string& text);

// The text form of a key: "S-", "C-", "M-", "A-", "H-", "s-" in this order,
// then the keysym's name ("NULL" for none). Needs no server.
std::string describe_key(KeySym keysym, unsigned int modifiers);
