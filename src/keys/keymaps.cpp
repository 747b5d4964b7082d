// Keymaps: bindings and their lookups, key descriptions, the defaults, the
// prefix key, the grabs of `top` and the key commands.
#include "keys/keymaps.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "bar/bar.h"
#include "core/globals.h"
#include "core/state.h"
#include "core/xhelpers.h"
#include "keys/keyboard.h"
#include "model/layout.h"
#include "model/window.h"
#include "text/text.h"

// ---------------------------------------------------------------------------
// Keymaps and bindings

keymap* keymap_by_name(const std::string& name) {
    // Names are compared exactly, case included. cmd_newkmap refuses a name already in the list,
    // so the first match is the one meant.
    for (keymap& m : each<keymap>(wm.keymaps))
        if (m.name == name)
            return &m;
    return nullptr;
}

// The new keymap belongs to no list yet: the caller has to link it into wm.keymaps, from where
// free_keymap later unlinks and deletes it. A null name gives null.
keymap* new_keymap(const char* name) {
    if (!name)
        return nullptr;
    keymap* m = new keymap;
    m->name = name;
    m->bindings.reserve(1);
    return m;
}

void free_keymap(keymap* map) {
    if (!map)
        return;
    // Unlinking comes first because the link is part of the object about to be deleted.
    list_unlink(map->link);
    delete map;
}

void free_all_keymaps() {
    for (keymap& m : each<keymap>(wm.keymaps))
        free_keymap(&m);
    list_init(wm.keymaps);
}

// Both keysym and modifiers must match exactly, and of duplicates the first in the vector wins.
// The returned pointer goes into that vector, so adding or removing a binding makes it invalid.
bound_key* find_binding(KeySym keysym, unsigned int modifiers, keymap& map) {
    for (bound_key& b : map.bindings)
        if (b.keysym == keysym && b.modifiers == modifiers)
            return &b;
    return nullptr;
}

bound_key* find_binding_by_command(const std::string& command, keymap& map) {
    for (bound_key& b : map.bindings)
        if (b.command == command)
            return &b;
    return nullptr;
}

// Matches the text as describe_key writes it: "C-M-t" finds a binding that "M-C-t" does not,
// although parse_keydesc accepts both spellings.
const std::string* find_command_by_key_text(const std::string& text, keymap& map) {
    for (bound_key& b : map.bindings)
        if (describe_key(b.keysym, b.modifiers) == text)
            return &b.command;
    return nullptr;
}

// Doesn't look for an existing binding of the same key. A second one would stay hidden behind the
// first in find_binding, so cmd_definekey checks beforehand.
void add_binding(KeySym keysym, unsigned int modifiers, const std::string& command, keymap& map) {
    map.bindings.push_back({keysym, modifiers, command});
}

void replace_binding_command(bound_key& binding, const std::string& command) {
    binding.command = command;
}

// Takes out the first match only and returns false when there is none.
bool remove_binding(KeySym keysym, unsigned int modifiers, keymap& map) {
    auto it = std::find_if(map.bindings.begin(), map.bindings.end(), [&](const bound_key& b) {
        return b.keysym == keysym && b.modifiers == modifiers;
    });
    if (it == map.bindings.end())
        return false;
    map.bindings.erase(it); // the later bindings keep their order
    return true;
}

// The typed text is ignored: the full list of names comes back in list order.
std::vector<std::string> keymap_candidates(const std::string&) {
    std::vector<std::string> names;
    for (keymap& m : each<keymap>(wm.keymaps))
        names.push_back(m.name);
    return names;
}

// ---------------------------------------------------------------------------
// Key descriptions

KeySym keysym_from_text(const char* text) {
    if (!text)
        return 0;
    // Hex is accepted only when digits follow "0x" and run to the end of the text, so "0x41" gives
    // the keysym A. Anything else falls through to the lookup by name.
    if (text[0] == '0' && text[1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[2]))) {
        char* end = nullptr;
        unsigned long v = std::strtoul(text + 2, &end, 16);
        if (*end == '\0')
            return static_cast<KeySym>(v);
    }
    KeySym sym = XStringToKeysym(text);
    // Zero stands for failure throughout, so a text of "0x0" is reported by read_keysym as an
    // unknown key too.
    return sym == NoSymbol ? 0 : sym;
}

namespace {

// The usual key test: a keysym that no key on the keyboard produces can't be bound. Without a
// display it rejects every key.
bool server_has_key(KeySym keysym) {
    return wm.display && XKeysymToKeycode(wm.display, keysym) != 0;
}

// The keysym of the last piece of a description, or the failure naming it.
std::optional<cmd_result> read_keysym(const char* piece, keycode_test has_key, KeySym& out) {
    KeySym sym = keysym_from_text(piece);
    if (sym == 0 || !has_key(sym))
        return make_result(false, "parse_keydesc: Unknown key '%s'", piece);
    out = sym;
    return std::nullopt;
}

// Case matters: "S" is Shift and "s" is Super. Zero means the piece is no modifier, which
// parse_keydesc reports as an error.
unsigned int modifier_of_letter(const std::string& piece) {
    if (piece == "C")
        return mod_control;
    if (piece == "M")
        return mod_meta;
    if (piece == "A")
        return mod_alt;
    if (piece == "S")
        return mod_shift;
    if (piece == "s")
        return mod_super;
    if (piece == "H")
        return mod_hyper;
    return 0;
}

} // namespace

// No value means success, a value is the failure to show. `key` is written only on success, and a
// null text succeeds without touching it. The key test can be passed in, which lets a description
// be parsed without asking the server.
std::optional<cmd_result> parse_keydesc(const char* text, key_combo& key, keycode_test has_key) {
    if (!text)
        return std::nullopt;
    if (!has_key)
        has_key = server_has_key;
    const std::string desc(text);
    key_combo parsed;
    // Without a hyphen the whole text is the key name. An empty text takes this path as well and
    // fails as an unknown key.
    if (desc.find('-') == std::string::npos) {
        if (auto failure = read_keysym(text, has_key, parsed.sym))
            return failure;
        key = parsed;
        return std::nullopt;
    }
    // The hyphen only separates, so the minus key has to be written by name: "C-minus" parses,
    // "C--" does not.
    if (desc.back() == '-')
        return make_result(false, "parse_keydesc: Can't parse key '%s'", text);

    // Runs of hyphens make one cut; empty pieces do not count.
    std::vector<std::string> pieces;
    // "C-M-t" is cut into C, M and t. "C--t" gives C and t, since the empty piece between the
    // hyphens is skipped.
    std::size_t at = 0;
    while (at < desc.size()) {
        std::size_t hyphen = desc.find('-', at);
        if (hyphen == std::string::npos)
            hyphen = desc.size();
        if (hyphen > at)
            pieces.push_back(desc.substr(at, hyphen - at));
        at = hyphen + 1;
    }
    if (pieces.empty())
        return make_result(false, "parse_keydesc: Can't parse key '%s'", text);
    // Everything but the last piece must be a modifier. For "C-M-t" the state becomes 2 | 4 = 6; a
    // modifier given twice changes nothing.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        unsigned int bit = modifier_of_letter(pieces[i]);
        if (!bit)
            return make_result(false, "parse_keydesc: Unknown modifier '%s'", pieces[i].c_str());
        parsed.state |= bit;
    }
    if (auto failure = read_keysym(pieces.back().c_str(), has_key, parsed.sym))
        return failure;
    key = parsed;
    return std::nullopt;
}

// Follows a chain of links by key text: if a is bound to "link b" and b to "next", the text a
// gives "next". No value means the first key is unbound.
std::optional<std::string> resolve_link(const std::string& text, int depth, keymap& map) {
    const std::string* command = find_command_by_key_text(text, map);
    if (!command)
        return std::nullopt;
    // The depth limit ends a chain that leads back to itself, such as two keys linked to each
    // other.
    if (command->compare(0, 4, "link") == 0 && depth < max_link_depth) {
        // What follows "link" and one more character names the next key.
        const std::string next = command->size() > 5 ? command->substr(5) : std::string();
        if (auto further = resolve_link(next, depth + 1, map))
            return further;
    }
    // Also reached when the next key is unbound or the limit is hit; the result is then the link
    // command itself. It is a copy, so it outlives later changes to the keymap.
    return *command;
}

// ---------------------------------------------------------------------------
// The defaults

namespace {

constexpr unsigned int ctl = mod_control;

// Order matters here: help lists bindings in this order, and when cmd_escape moves a key onto one
// already bound, the earlier row wins. Shifted characters are given by their own keysym without
// mod_shift, as cook_key_event delivers them.
constexpr default_binding default_binding_table[] = {
    {"top", XK_t, ctl, "readkey root"},
    {"root", XK_t, ctl, "other"},
    {"root", XK_t, 0, "meta"},
    {"root", XK_g, ctl, "abort"},
    {"root", XK_0, 0, "select 0"},
    {"root", XK_1, 0, "select 1"},
    {"root", XK_2, 0, "select 2"},
    {"root", XK_3, 0, "select 3"},
    {"root", XK_4, 0, "select 4"},
    {"root", XK_5, 0, "select 5"},
    {"root", XK_6, 0, "select 6"},
    {"root", XK_7, 0, "select 7"},
    {"root", XK_8, 0, "select 8"},
    {"root", XK_9, 0, "select 9"},
    {"root", XK_minus, 0, "select -"},
    {"root", XK_A, 0, "title"},
    {"root", XK_A, ctl, "title"},
    {"root", XK_K, 0, "kill"},
    {"root", XK_K, ctl, "kill"},
    {"root", XK_Return, 0, "next"},
    {"root", XK_Return, ctl, "next"},
    {"root", XK_a, 0, "time"},
    {"root", XK_a, ctl, "time"},
    {"root", XK_b, 0, "banish"},
    {"root", XK_b, ctl, "banish"},
    {"root", XK_c, 0, "exec xterm"},
    {"root", XK_c, ctl, "exec xterm"},
    {"root", XK_colon, 0, "colon"},
    {"root", XK_exclam, 0, "exec"},
    {"root", XK_exclam, ctl, "colon exec xterm -e "},
    {"root", XK_i, 0, "info"},
    {"root", XK_i, ctl, "info"},
    {"root", XK_k, 0, "delete"},
    {"root", XK_k, ctl, "delete"},
    {"root", XK_l, 0, "redisplay"},
    {"root", XK_l, ctl, "redisplay"},
    {"root", XK_m, 0, "lastmsg"},
    {"root", XK_m, ctl, "lastmsg"},
    {"root", XK_n, 0, "next"},
    {"root", XK_n, ctl, "next"},
    {"root", XK_p, 0, "prev"},
    {"root", XK_p, ctl, "prev"},
    {"root", XK_apostrophe, 0, "select"},
    {"root", XK_apostrophe, ctl, "select"},
    {"root", XK_space, 0, "next"},
    {"root", XK_space, ctl, "next"},
    {"root", XK_v, 0, "version"},
    {"root", XK_v, ctl, "version"},
    {"root", XK_V, 0, "license"},
    {"root", XK_V, ctl, "license"},
    {"root", XK_w, 0, "windows"},
    {"root", XK_w, ctl, "windows"},
    {"root", XK_s, 0, "split"},
    {"root", XK_s, ctl, "split"},
    {"root", XK_S, 0, "hsplit"},
    {"root", XK_S, ctl, "hsplit"},
    {"root", XK_Tab, 0, "focus"},
    {"root", XK_Tab, mod_meta, "focuslast"},
    {"root", XK_Left, 0, "focusleft"},
    {"root", XK_Right, 0, "focusright"},
    {"root", XK_Up, 0, "focusup"},
    {"root", XK_Down, 0, "focusdown"},
    {"root", XK_Q, 0, "only"},
    {"root", XK_R, 0, "remove"},
    {"root", XK_f, 0, "fselect"},
    {"root", XK_f, ctl, "fselect"},
    {"root", XK_F, 0, "curframe"},
    {"root", XK_r, 0, "resize"},
    {"root", XK_r, ctl, "resize"},
    {"root", XK_question, 0, "help root"},
    {"root", XK_underscore, ctl, "undo"},
};
// Stops the build when a row is added or dropped without this count being updated.
static_assert(std::size(default_binding_table) == 71, "one binding in top, 70 in root");

} // namespace

const default_binding* default_bindings_begin() {
    return std::begin(default_binding_table);
}
const default_binding* default_bindings_end() {
    return std::end(default_binding_table);
}

void bind_default_keys() {
    // Both go to the front, which leaves top first and root second.
    list_insert_front(new_keymap("root")->link, wm.keymaps);
    list_insert_front(new_keymap("top")->link, wm.keymaps);

    // The prefix has to agree with the table rows for t in top and root, since cmd_escape finds
    // the bindings to move by looking up this key.
    wm.prefix_keysym = XK_t;
    wm.prefix_modifiers = mod_control;

    // The lookup can be dereferenced because both keymaps named in the table were linked just
    // above.
    for (const default_binding& d : default_binding_table)
        add_binding(d.keysym, d.modifiers, d.command, *keymap_by_name(d.keymap_name));
}

// ---------------------------------------------------------------------------
// The grabs of `top`

void grab_top_keymap_keys(Window xid) {
    keymap* top = keymap_by_name("top");
    if (!top) {
        report_error("Unable to find top keymap\n");
        return;
    }
    // grab_bound_key skips a keysym the keyboard lacks, so such a binding stays in the keymap
    // without a grab.
    for (const bound_key& b : top->bindings)
        grab_bound_key(b.keysym, b.modifiers, xid);
}

void release_top_keymap_keys(Window xid) {
    if (!keymap_by_name("top")) {
        report_error("Unable to find top keymap\n");
        return;
    }
    // Every key grab the manager holds on a client is a key of top. Releasing
    // them all, rather than the keycodes the bindings have now, also frees a
    // key whose keysym a remapping moved away: its old keycode would
    // otherwise stay grabbed and never reach the client again.
    XUngrabKey(wm.display, AnyKey, AnyModifier, xid);
}

// Covers the windows in wm.mapped_windows only; a window outside that list needs its own call to
// grab_top_keymap_keys.
void grab_top_keymap_keys_everywhere() {
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        grab_top_keymap_keys(w.xid);
}

void release_top_keymap_keys_everywhere() {
    for (managed_window& w : each<managed_window>(wm.mapped_windows))
        release_top_keymap_keys(w.xid);
}

namespace {

// Runs `change` on the bindings with the grabs of `top` out of the way when
// `map` is top.
template <typename F> auto change_keymap(keymap& map, F change) {
    const bool is_top = &map == keymap_by_name("top");
    if (is_top)
        release_top_keymap_keys_everywhere();
    auto result = change();
    if (is_top) {
        grab_top_keymap_keys_everywhere();
        // Waits until the server has handled the new grabs, so they are in force when the command
        // returns.
        if (wm.display)
            XSync(wm.display, False);
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// The commands

cmd_result cmd_definekey(bool, const command_args& args) {
    keymap& map = *args[0].keymap_value;
    const key_combo key = args[1].key;
    const std::string& command = *args[2].text;
    // A key bound already keeps its grabs; only its command changes. Taking
    // every grab of top off every window and putting them back costs the
    // server a request for each key, lock combination and window.
    if (bound_key* b = find_binding(key.sym, key.state, map)) {
        replace_binding_command(*b, command);
        return make_result(true);
    }
    // The 0 only satisfies change_keymap, which needs a result to hand back.
    change_keymap(map, [&] {
        add_binding(key.sym, key.state, command, map);
        return 0;
    });
    return make_result(true);
}

cmd_result cmd_undefinekey(bool, const command_args& args) {
    keymap& map = *args[0].keymap_value;
    const key_combo key = args[1].key;
    // The grabs of top are released and put back even when the key turns out to be unbound.
    bool removed = change_keymap(map, [&] { return remove_binding(key.sym, key.state, map); });
    if (!removed)
        return make_result(false, "undefinekey: key '%s' is not bound", args[1].text->c_str());
    return make_result(true);
}

cmd_result cmd_newkmap(bool, const command_args& args) {
    const std::string& name = *args[0].text;
    if (keymap_by_name(name))
        return make_result(false, "newkmap: keymap '%s' already exists", name.c_str());
    // New keymaps go to the back, which leaves top and root at the front of the list and of the
    // completion candidates.
    list_insert_back(new_keymap(name.c_str())->link, wm.keymaps);
    return make_result(true);
}

cmd_result cmd_delkmap(bool, const command_args& args) {
    keymap* map = args[0].keymap_value;
    // Other code looks up top and root by name and depends on finding them: the grabs come from
    // top, and link and help fall back to root.
    if (map->name == "top" || map->name == "root")
        return make_result(false, "delkmap: cannot delete keymap '%s'", args[0].text->c_str());
    free_keymap(map);
    return make_result(true);
}

// Moves the prefix key by rewriting the bindings that carry it: the one in top that reads a key
// from root, and "other" and "meta" in root. A binding the user has given another command is left
// alone.
cmd_result cmd_escape(bool, const command_args& args) {
    const key_combo key = args[0].key;
    const KeySym old_sym = wm.prefix_keysym;
    const unsigned int old_mods = wm.prefix_modifiers;

    if (keymap* root = keymap_by_name("root")) {
        // The binding keeps its place in the vector. After a change of prefix to C-b, the default
        // "banish" on C-b is still there, but "other" comes earlier and is found first.
        if (bound_key* b = find_binding(old_sym, old_mods, *root); b && b->command == "other") {
            b->keysym = key.sym;
            b->modifiers = key.state;
        }
        if (bound_key* b = find_binding(old_sym, 0, *root); b && b->command == "meta") {
            b->keysym = key.sym;
            // "meta" sits on the prefix keysym without modifiers, so C-b puts it on plain b. A
            // bare prefix such as F12 already uses the plain key for "other", so "meta" goes to
            // C-F12.
            b->modifiers = key.state == 0 ? mod_control : 0;
        }
    }
    if (keymap* top = keymap_by_name("top")) {
        // Only the change in top needs change_keymap: the old prefix key must be given back to the
        // clients and the new one grabbed.
        change_keymap(*top, [&] {
            if (bound_key* b = find_binding(old_sym, old_mods, *top);
                b && b->command == "readkey root") {
                b->keysym = key.sym;
                b->modifiers = key.state;
            }
            return 0;
        });
    }
    // Set last, and whether or not bindings were moved. cmd_meta sends this key by default and the
    // help screen shows it.
    wm.prefix_keysym = key.sym;
    wm.prefix_modifiers = key.state;
    return make_result(true);
}

// Keeps a copy of the press for cmd_meta, which uses its time, root and coordinates as the base of
// the event it sends.
void note_current_key_event(const XKeyEvent& event) {
    wm.current_key_event = event;
}

cmd_result cmd_meta(bool, const command_args& args) {
    managed_window* win = focused_window();
    if (!win)
        return make_result(false);
    // Without an argument the prefix key itself is sent, which is how a client can receive a key
    // the manager has grabbed.
    KeySym sym = wm.prefix_keysym;
    unsigned int mods = wm.prefix_modifiers;
    if (!args.empty()) {
        sym = args[0].key.sym;
        mods = args[0].key.state;
    }
    const KeyCode code = XKeysymToKeycode(wm.display, sym);
    if (!args.empty() && code == 0)
        return make_result(false, "meta: Couldn't convert keysym to keycode");

    XEvent ev{};
    // Starting from the real press keeps its timestamp and pointer position; what concerns the
    // target window and the key is overwritten below.
    ev.xkey = wm.current_key_event;
    if (ev.xkey.root == None) {
        // No key press came before (a remote `meta`): a plausible one.
        ev.xkey.root = win->screen ? win->screen->root_window : DefaultRootWindow(wm.display);
        ev.xkey.time = CurrentTime;
        ev.xkey.same_screen = True;
    }
    ev.xkey.type = KeyPress;
    ev.xkey.display = wm.display;
    ev.xkey.window = win->xid;
    // The modifiers are in the program's encoding and have to be turned into the X bits of the
    // current mapping before a client sees them.
    ev.xkey.state = program_to_x_modifiers(mods);
    ev.xkey.keycode = code;
    // The event goes straight to the window and does not propagate to its ancestors.
    XSendEvent(wm.display, win->xid, False, KeyPressMask, &ev);
    XSync(wm.display, False);
    return make_result(true);
}

// Runs the command bound to another key, in root unless a keymap is given. An unbound key counts
// as success and does nothing.
cmd_result cmd_link(bool interactive, const command_args& args) {
    keymap* map = args.size() > 1 ? args[1].keymap_value : keymap_by_name("root");
    if (!map)
        return make_result(false, "unknown keymap '%s'", "root");
    std::optional<std::string> command = resolve_link(*args[0].text, 0, *map);
    if (!command)
        return make_result(true);
    // resolve_link limits one chain of texts, while this counter limits links run from within
    // links, for instance when the resolved command is itself a link. Without it such a command
    // would recurse until the stack ran out.
    if (wm.link_depth >= max_link_depth)
        return make_result(false, "link: links nested too deep at '%s'", args[0].text->c_str());
    ++wm.link_depth;
    std::optional<cmd_result> result = run_command_line(interactive, command->c_str());
    // Has to balance the increment on each path, or later links would be refused for nesting that
    // has ended.
    --wm.link_depth;
    // A command line that yields no result counts as success.
    return result ? std::move(*result) : make_result(true);
}

namespace {

// Grabs the keyboard (and with `waitcursor` the pointer) on the current
// screen and reads one key, in the program's encoding; nothing when another
// client holds the keyboard.
std::optional<key_combo> read_one_key() {
    screen_info& s = current_screen();
    input_grab keyboard = input_grab::keyboard(s.key_win);
    if (!keyboard.held())
        return std::nullopt;
    // The pointer grab is only for the cursor that shows a key is awaited, so its outcome isn't
    // checked; the read needs just the keyboard.
    std::optional<input_grab> pointer;
    if (wm.set.waitcursor)
        pointer.emplace(input_grab::pointer(s.root_window, s.pointer_cursor));
    KeySym sym = NoSymbol;
    unsigned int x_mods = 0;
    XKeyEvent event{};
    wait_for_key(&sym, &x_mods, nullptr, 0, &event);
    // Both grabs end before the key is acted on, so the command that follows can take the keyboard
    // itself, as a nested readkey does.
    keyboard.release();
    pointer.reset();
    // A `meta` bound in the keymap sends on the key that was read.
    note_current_key_event(event);
    // wait_for_key reports X bits while bindings store the program's bits; without this
    // translation find_binding would compare two different encodings.
    return key_combo{sym, x_to_program_modifiers(x_mods)};
}

} // namespace

// This is what the prefix key runs: C-t in top is bound to "readkey root", so the next press is
// looked up in root, and t there runs "meta".
cmd_result cmd_readkey(bool, const command_args& args) {
    keymap& map = *args[0].keymap_value;
    const std::optional<key_combo> key = read_one_key();
    if (!key)
        return make_result(false, "readkey: cannot grab the keyboard");
    bound_key* b = find_binding(key->sym, key->state, map);
    if (!b)
        return make_result(false, "readkey: unbound key '%s'",
                           describe_key(key->sym, key->state).c_str());
    // A copy: the command may change this very keymap.
    const std::string command = b->command;
    // Run as interactive whatever the caller was, because a user has just pressed a key.
    std::optional<cmd_result> result = run_command_line(true, command.c_str());
    return result ? std::move(*result) : make_result(true);
}

// Reads a key as cmd_readkey does but reports the command instead of running it. An unbound key is
// a valid answer here, so it is returned as success.
cmd_result cmd_describekey(bool, const command_args& args) {
    keymap& map = *args[0].keymap_value;
    const std::optional<key_combo> key = read_one_key();
    if (!key)
        return make_result(false, "describekey: cannot grab the keyboard");
    bound_key* b = find_binding(key->sym, key->state, map);
    if (!b)
        return make_result(true, "describekey: unbound key '%s'",
                           describe_key(key->sym, key->state).c_str());
    return make_result(true, "%s", b->command.c_str());
}

std::string help_text(keymap& map) {
    std::string text;
    for (const bound_key& b : map.bindings) {
        // The newline goes before each line but the first, so the text has no trailing newline and
        // an empty keymap gives an empty text.
        if (!text.empty())
            text += '\n';
        text += describe_key(b.keysym, b.modifiers);
        text += ' ';
        text += b.command;
    }
    return text;
}

// Splits the bindings into pairs of columns, keys on the left and commands on the right, each pair
// as tall as the screen allows. Both width lists need one entry per binding in the same order. It
// only does arithmetic, so it works without a display.
std::vector<help_column_pair> help_layout(const std::vector<int>& key_widths,
                                          const std::vector<int>& command_widths, int row_height,
                                          int top, int screen_bottom) {
    std::vector<help_column_pair> pairs;
    const std::size_t n = key_widths.size();
    // A row height of 0 would never bring y nearer the bottom, and the row count would run on to
    // the last binding whatever the screen height.
    if (row_height <= 0)
        return pairs;
    int x = 10;
    std::size_t first = 0;
    while (first < n) {
        help_column_pair p;
        p.x = x;
        p.first = first;
        // Rows as long as the next line still ends strictly above the bottom.
        std::size_t count = 0;
        // With rows of 10, top at 40 and bottom at 100, rows start at 40, 50, 60, 70 and 80. One
        // at 90 would end exactly on 100 and is left out, so 7 bindings split into 5 and 2.
        for (int y = top; first + count < n && y + row_height < screen_bottom; y += row_height)
            ++count;
        // A screen too short for any row still takes one, so drawing ends.
        if (count == 0)
            count = 1;
        p.count = count;
        int key_width = 0, command_width = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            key_width = std::max(key_width, key_widths[i]);
            command_width = std::max(command_width, command_widths[i]);
        }
        // The widest key sets where the commands start, and the widest command where the next pair
        // starts. From x = 10, widths of 30 and 60 put the commands at 50 and the next pair at
        // 130.
        p.command_x = x + key_width + 10;
        x = p.command_x + command_width + 20;
        pairs.push_back(p);
        first += count;
    }
    return pairs;
}

namespace {

// Text is drawn from its baseline, so the ascent is added to turn the top of a row into the y that
// draw_text gets.
void draw_row_text(screen_info& s, int x, int row_top, const std::string& text) {
    draw_text(s, s.help_win, x, row_top + font_ascent(), text);
}

void draw_help_screen(screen_info& s, keymap& map) {
    Display* d = wm.display;
    Window w = s.help_win;
    const int h = font_ascent() + font_descent();
    XClearWindow(d, w);
    // The title takes row 0 and the prefix key row 2, which leaves a blank row after each before
    // the bindings start at row 4.
    draw_row_text(s, 10, 0, "paneward key bindings");
    const std::string label = "Command key: ";
    draw_row_text(s, 10, 2 * h, label);
    draw_row_text(s, 10 + measure_text(label), 2 * h,
                  describe_key(wm.prefix_keysym, wm.prefix_modifiers));

    // Everything is measured before anything is placed, since a column's position depends on the
    // widest entry of the columns to its left. The four lists share one index, the binding's place
    // in the keymap.
    std::vector<std::string> keys, commands;
    std::vector<int> key_widths, command_widths;
    for (const bound_key& b : map.bindings) {
        keys.push_back(describe_key(b.keysym, b.modifiers));
        commands.push_back(b.command);
        key_widths.push_back(measure_text(keys.back()));
        command_widths.push_back(measure_text(commands.back()));
    }
    const int top = 4 * h;
    // The bottom edge of the screen area, in the help window's own
    // coordinates (the window covers the area), so that a head placed below
    // another keeps its rows on the window.
    for (const help_column_pair& p : help_layout(key_widths, command_widths, h, top, s.height)) {
        // The pair says which bindings it holds: entry i of the column is binding first + i, while
        // its row is counted from the top of the column.
        for (std::size_t i = 0; i < p.count; ++i) {
            const int row = top + static_cast<int>(i) * h;
            draw_row_text(s, p.x, row, keys[p.first + i]);
            draw_row_text(s, p.command_x, row, commands[p.first + i]);
        }
    }
}

} // namespace

cmd_result cmd_help(bool interactive, const command_args& args) {
    keymap* map = !args.empty() ? args[0].keymap_value : keymap_by_name("root");
    if (!map)
        return make_result(false, "unknown keymap '%s'", "root");
    // Without a user at the screen the bindings are returned as text, and no window is opened or
    // key waited for.
    if (!interactive)
        return make_result(true, "%s", help_text(*map).c_str());

    std::optional<help_page> page = open_help_page();
    if (!page)
        return make_result(false, "help: cannot grab the keyboard");
    draw_help_screen(page->screen, *map);
    // The page stays up until a key is pressed, so this command returns only after the user has
    // dismissed it.
    close_help_page_on_key(*page);
    return make_result(true);
}
