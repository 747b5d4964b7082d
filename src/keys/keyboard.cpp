// Keys in the program's own terms: modifier masks, translations, grabs, key
// reading and the text form of a key.
#include "keys/keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <iterator>

#include "core/state.h"
#include "core/utf8.h"

// Turns X key presses into keysyms, modifiers and text, and turns bindings into server grabs. The
// state shared by most of the code is wm.modifiers: refresh_modifier_masks reads the server's
// mapping and has masks_from_modifier_keysyms sort it into masks, which translation, grabbing and
// cooking then use. The refresh therefore has to come before them, and again after a remapping, or
// they work with stale bits. wait_for_key and wait_for_text_key both pull presses off the queue
// and run them through cook_key_event, which settles whether Shift still counts.
modifier_masks masks_from_modifier_keysyms(const std::vector<KeySym> (&per_modifier)[5]) {
    modifier_masks m;
    for (int i = 0; i < 5; ++i) {
        // The five modifier bits are adjacent, so index 0 gives Mod1Mask (8) and index 3 gives
        // Mod4Mask (64).
        const unsigned int bit = Mod1Mask << i;
        for (KeySym sym : per_modifier[i]) {
            switch (sym) {
            case XK_Meta_L:
            case XK_Meta_R:
                m.meta |= bit;
                break;
            case XK_Alt_L:
            case XK_Alt_R:
                m.alt |= bit;
                break;
            case XK_Super_L:
            case XK_Super_R:
                m.super |= bit;
                break;
            case XK_Hyper_L:
            case XK_Hyper_R:
                m.hyper |= bit;
                break;
            case XK_Num_Lock:
                m.num_lock |= bit;
                break;
            case XK_Scroll_Lock:
                m.scroll_lock |= bit;
                break;
            default:
                break;
            }
        }
    }
    // A keyboard with Alt keys only: "M-" means Alt.
    if (m.meta == 0) {
        // Alt moves over instead of being copied. With Alt on Mod1 alone, meta becomes 8 and alt
        // 0, so a press then reports mod_meta and not mod_alt.
        m.meta = m.alt;
        m.alt = 0;
    }
    // A modifier carried by both Meta and Alt keys counts as Meta only.
    m.alt &= ~m.meta;
    return m;
}

namespace {

// Asks the server once per connection: the answer is kept in wm together with the display it
// belongs to, and a different display pointer triggers a new query.
bool xkb_available(Display* d) {
    if (wm.xkb_checked_for != d) {
        int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
        wm.xkb_present = XkbQueryExtension(d, &opcode, &event, &error, &major, &minor);
        wm.xkb_checked_for = d;
    }
    return wm.xkb_present;
}

} // namespace

// An index of 0 or less means the unshifted level and any positive index the shifted one. Only the
// first group is read, so a second keyboard layout plays no part.
KeySym keycode_keysym(KeyCode code, int index) {
    Display* d = wm.display;
    if (!d || code == 0)
        return NoSymbol;
    KeySym level0 = NoSymbol;
    KeySym level1 = NoSymbol;
    if (xkb_available(d)) {
        level0 = XkbKeycodeToKeysym(d, code, 0, 0);
        level1 = index > 0 ? XkbKeycodeToKeysym(d, code, 0, 1) : NoSymbol;
    } else {
        int per_code = 0;
        // The core mapping is a list of keysyms for the one keycode asked about. It may have fewer
        // than two entries, hence the checks on per_code, and Xlib's array has to be freed here.
        KeySym* syms = XGetKeyboardMapping(d, code, 1, &per_code);
        if (syms) {
            if (per_code > 0)
                level0 = syms[0];
            if (per_code > 1)
                level1 = syms[1];
            XFree(syms);
        }
    }
    if (index <= 0)
        return level0;
    // cook_key_event relies on this fallback: a key with nothing on its shifted level compares
    // equal on both levels and so keeps its Shift.
    return level1 == NoSymbol ? level0 : level1;
}

// When the mapping can't be read, the lists stay empty and every mask becomes 0; the old masks
// don't survive a failed refresh.
void refresh_modifier_masks() {
    Display* d = wm.display;
    XModifierKeymap* map = XGetModifierMapping(d);
    std::vector<KeySym> per_modifier[5];
    if (map) {
        // The map is one flat array with max_keypermod slots per modifier. With 4 slots each, Mod1
        // starts at slot 12 and Mod5 at slot 28.
        for (int i = 0; i < 5; ++i) {
            // Mod1..Mod5 follow Shift, Lock and Control in the mapping.
            const KeyCode* slots = map->modifiermap + (i + 3) * map->max_keypermod;
            for (int k = 0; k < map->max_keypermod; ++k)
                if (slots[k] != 0)
                    per_modifier[i].push_back(keycode_keysym(slots[k], 0));
        }
        XFreeModifiermap(map);
    }
    wm.modifiers = masks_from_modifier_keysyms(per_modifier);
}

// Lock and button bits have no counterpart in the program's encoding and drop out. A modifier the
// keyboard lacks has mask 0, so its test can't succeed.
unsigned int x_to_program_modifiers(unsigned int x_state) {
    const modifier_masks& m = wm.modifiers;
    unsigned int mods = 0;
    if (x_state & ShiftMask)
        mods |= mod_shift;
    if (x_state & ControlMask)
        mods |= mod_control;
    if (x_state & m.meta)
        mods |= mod_meta;
    if (x_state & m.alt)
        mods |= mod_alt;
    if (x_state & m.hyper)
        mods |= mod_hyper;
    if (x_state & m.super)
        mods |= mod_super;
    return mods;
}

// A modifier with no X bit on this keyboard adds nothing to the result, and one carried by several
// ModN bits sets them all.
unsigned int program_to_x_modifiers(unsigned int modifiers) {
    const modifier_masks& m = wm.modifiers;
    unsigned int x = 0;
    if (modifiers & mod_shift)
        x |= ShiftMask;
    if (modifiers & mod_control)
        x |= ControlMask;
    if (modifiers & mod_meta)
        x |= m.meta;
    if (modifiers & mod_alt)
        x |= m.alt;
    if (modifiers & mod_hyper)
        x |= m.hyper;
    if (modifiers & mod_super)
        x |= m.super;
    return x;
}

unsigned int lock_modifier_mask() {
    return LockMask | wm.modifiers.num_lock | wm.modifiers.scroll_lock;
}

key_code keycode_for_keysym(KeySym keysym) {
    key_code k;
    if (!wm.display)
        return k;
    k.code = XKeysymToKeycode(wm.display, keysym);
    // On a US layout exclam is level 1 of the 1 key and level 0 is the digit, so needs_shift is
    // true. Return matches on level 0 and needs no Shift.
    if (k.code != 0)
        k.needs_shift = keycode_keysym(k.code, 1) == keysym && keycode_keysym(k.code, 0) != keysym;
    return k;
}

void grab_bound_key(KeySym keysym, unsigned int modifiers, Window window) {
    const key_code k = keycode_for_keysym(keysym);
    // Keycode 0 is AnyKey to the server: a keysym the keyboard lost (after a
    // remapping) must not grab the whole keyboard.
    if (k.code == 0)
        return;
    unsigned int x = program_to_x_modifiers(modifiers);
    if (k.needs_shift)
        x |= ShiftMask;
    const unsigned int num = wm.modifiers.num_lock;
    const unsigned int scroll = wm.modifiers.scroll_lock;
    const unsigned int locks[] = {
        0,      LockMask,          num,          num | LockMask,
        scroll, scroll | LockMask, scroll | num, num | LockMask | scroll,
    };
    // Without a Num Lock or Scroll Lock modifier half the list repeats the
    // other half; a grab repeated is a request for nothing.
    for (std::size_t i = 0; i < std::size(locks); ++i) {
        // With Num Lock on Mod2 (16) and no Scroll Lock modifier, the list reads 0, 2, 16, 18 and
        // then the same four again, so four grabs go out instead of eight.
        const unsigned int lock = locks[i];
        if (std::find(locks, locks + i, lock) != locks + i)
            continue;
        // The server matches modifiers exactly, so each lock state needs a grab of its own.
        // Asynchronous modes keep further input flowing while the grab is active.
        XGrabKey(wm.display, k.code, x | lock, window, True, GrabModeAsync, GrabModeAsync);
    }
}

int cook_key_event(XKeyEvent& event, KeySym* keysym, unsigned int* x_modifiers, char* buffer,
                   int size, bool strip_locks) {
    // Work on a copy: the caller's event (sent on by `meta`) stays as it came.
    XKeyEvent ev = event;
    if (strip_locks)
        ev.state &= ~lock_modifier_mask();

    // XLookupString needs somewhere to write even when the caller wants no text; the scratch byte
    // serves with a room of 0. For a real buffer one byte is held back for the terminator.
    char scratch[1];
    char* text = buffer && size > 0 ? buffer : scratch;
    const int room = buffer && size > 0 ? size - 1 : 0;
    KeySym sym = NoSymbol;
    int n = XLookupString(&ev, text, room, &sym, nullptr);
    if (n < 0)
        n = 0;
    if (n > room)
        n = room;
    if (buffer && size > 0)
        buffer[n] = '\0';

    // Shift is redundant once it has picked the keysym: Shift with 1 gives exclam and loses its
    // Shift, which is how bindings name that key. Return is the same on both levels, so there
    // Shift is the only difference and stays.
    const KeyCode code = static_cast<KeyCode>(ev.keycode);
    const bool keep_shift =
        (ev.state & ShiftMask) && keycode_keysym(code, 0) == keycode_keysym(code, 1);
    const modifier_masks& m = wm.modifiers;
    const unsigned int kept =
        m.alt | m.meta | m.hyper | m.super | ControlMask | (keep_shift ? ShiftMask : 0u);
    if (keysym)
        *keysym = sym;
    // Lock bits drop out here even without strip_locks, unless they share a bit with a kept
    // modifier. strip_locks decides whether the locks may influence the keysym and text.
    if (x_modifiers)
        *x_modifiers = ev.state & kept;
    return n;
}

// The first range runs from Shift through Caps Lock, Control, Meta, Alt and Super to Hyper; the
// ISO range adds the level and group shifts.
bool is_modifier_keysym(KeySym keysym) {
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) ||
           (keysym >= XK_ISO_Lock && keysym <= XK_ISO_Last_Group_Lock) ||
           keysym == XK_Mode_switch || keysym == XK_Num_Lock;
}

int wait_for_key(KeySym* keysym, unsigned int* x_modifiers, char* buffer, int size,
                 XKeyEvent* event_out) {
    for (;;) {
        XEvent ev;
        // Takes KeyPress events only; others stay queued for the main loop.
        XMaskEvent(wm.display, KeyPressMask, &ev);
        wm.event_time = ev.xkey.time;
        KeySym sym = NoSymbol;
        unsigned int mods = ev.xkey.state;
        // The locks stay in effect for the lookup, so with Caps Lock on the t key reads as T.
        int n = cook_key_event(ev.xkey, &sym, &mods, buffer, size, false);
        if (is_modifier_keysym(sym))
            continue;
        if (keysym)
            *keysym = sym;
        if (x_modifiers)
            *x_modifiers = mods;
        if (event_out)
            *event_out = ev.xkey;
        return n;
    }
}

namespace {

// The UTF-8 text of a key without an input method: XLookupString gives
// Latin-1; a keysym that stands for a Unicode character gives that one.
std::string text_without_input_method(KeySym keysym, const char* latin1, int n) {
    std::string text;
    // Such keysyms are the code point plus 0x01000000: 0x010020AC becomes U+20AC, the euro sign.
    if (n == 0 && keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        utf8_append(text, static_cast<char32_t>(keysym - 0x01000000));
        return text;
    }
    // Latin-1 bytes equal their code points, so byte 0xE9 goes in as U+00E9 and takes two bytes in
    // UTF-8. The cast keeps bytes above 0x7F from turning negative.
    for (int i = 0; i < n; ++i)
        utf8_append(text, static_cast<unsigned char>(latin1[i]));
    return text;
}

} // namespace

int wait_for_text_key(XIC ic, KeySym* keysym, unsigned int* x_modifiers, std::string& text) {
    for (;;) {
        XEvent ev;
        XMaskEvent(wm.display, KeyPressMask, &ev);
        // The input method sees the press before anything else. One it swallows, such as a dead
        // key, must not end the read.
        if (ic && XFilterEvent(&ev, None))
            continue;
        KeySym sym = NoSymbol;
        unsigned int mods = ev.xkey.state;
        char latin1[64];
        const int n = cook_key_event(ev.xkey, &sym, &mods, latin1, sizeof latin1, false);
        if (is_modifier_keysym(sym))
            continue;
        if (ic) {
            char buffer[256];
            KeySym ignored = NoSymbol;
            Status status = 0;
            int length =
                Xutf8LookupString(ic, &ev.xkey, buffer, sizeof buffer - 1, &ignored, &status);
            // On overflow the returned length is the size that would have been needed, so using it
            // would read past the buffer.
            if (status == XBufferOverflow || length < 0)
                length = 0;
            text.assign(buffer, static_cast<std::size_t>(length));
            // Only these two statuses mean that characters were delivered; a key that gives just a
            // keysym returns with empty text.
            if (status != XLookupChars && status != XLookupBoth)
                text.clear();
        } else {
            text = text_without_input_method(sym, latin1, n);
        }
        if (keysym)
            *keysym = sym;
        if (x_modifiers)
            *x_modifiers = mods;
        // The count is in UTF-8 bytes, not characters.
        return static_cast<int>(text.size());
    }
}

// Control and Meta with t give "C-M-t". Key lookups by text compare against this exact form, so
// changing the order or the prefixes breaks them.
std::string describe_key(KeySym keysym, unsigned int modifiers) {
    struct prefix {
        unsigned int bit;
        const char* text;
    };
    // A fixed order, whatever order a key description used.
    static constexpr prefix prefixes[] = {
        {mod_shift, "S-"}, {mod_control, "C-"}, {mod_meta, "M-"},
        {mod_alt, "A-"},   {mod_hyper, "H-"},   {mod_super, "s-"},
    };
    std::string text;
    for (const prefix& p : prefixes)
        if (modifiers & p.bit)
            text += p.text;
    const char* name = XKeysymToString(keysym);
    text += name ? name : "NULL";
    return text;
}
