// Keys without a server: modifier masks and translations, key descriptions
// both ways, keymaps and their defaults, links, escape and the help layout.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "keys/keyboard.h"
#include "keys/keymaps.h"
#include "language/interpreter.h"

// Declared here so that tests can call the handlers with ready-made arguments, without a command
// line. They must stay outside the unnamed namespace, where they would declare different functions
// local to this file.
cmd_result cmd_escape(bool, const command_args&);
cmd_result cmd_definekey(bool, const command_args&);
cmd_result cmd_undefinekey(bool, const command_args&);

namespace {

// ---------------------------------------------------------------------------
// Modifier masks

struct mask_case {
    const char* what;
    // Index 0 is Mod1 and index 4 is Mod5.
    std::vector<KeySym> mods[5]; // first keysyms on Mod1..Mod5
    modifier_masks expected;
};

// The values fill the struct by position, so this order has to follow the order of its fields.
modifier_masks masks(unsigned meta, unsigned alt, unsigned super, unsigned hyper, unsigned num,
                     unsigned scroll) {
    return {meta, alt, super, hyper, num, scroll};
}

TEST(modifier_masks, from_the_modifier_mapping) {
    // Alt without any Meta serves as Meta, and the alt mask is then zero. When both exist, Meta
    // wins every modifier they share: with Alt on Mod1 and Mod3 and Meta on Mod3, meta is Mod3 and
    // alt keeps just Mod1.
    const mask_case cases[] = {
        {"Alt only: Alt is Meta",
         {{XK_Alt_L, XK_Alt_R}, {XK_Num_Lock}, {}, {XK_Super_L}, {}},
         masks(Mod1Mask, 0, Mod4Mask, 0, Mod2Mask, 0)},
        {"Meta and Alt on one modifier: Meta only",
         {{XK_Meta_L, XK_Alt_L}, {}, {}, {}, {}},
         masks(Mod1Mask, 0, 0, 0, 0, 0)},
        {"Meta and Alt apart",
         {{XK_Alt_L}, {}, {}, {XK_Meta_L, XK_Meta_R}, {}},
         masks(Mod4Mask, Mod1Mask, 0, 0, 0, 0)},
        {"Alt on two modifiers, Meta on one of them",
         {{XK_Alt_L}, {}, {XK_Alt_R, XK_Meta_R}, {}, {}},
         masks(Mod3Mask, Mod1Mask, 0, 0, 0, 0)},
        {"every kind, Mode_switch ignored",
         {{XK_Meta_L}, {XK_Num_Lock}, {XK_Hyper_R, XK_Mode_switch}, {XK_Super_R}, {XK_Scroll_Lock}},
         masks(Mod1Mask, 0, Mod4Mask, Mod3Mask, Mod2Mask, Mod5Mask)},
        {"nothing", {{}, {}, {}, {}, {}}, masks(0, 0, 0, 0, 0, 0)},
    };
    for (const mask_case& c : cases) {
        SCOPED_TRACE(c.what);
        modifier_masks m = masks_from_modifier_keysyms(c.mods);
        // Compared field by field, so that a failure tells which mask is wrong.
        EXPECT_EQ(m.meta, c.expected.meta);
        EXPECT_EQ(m.alt, c.expected.alt);
        EXPECT_EQ(m.super, c.expected.super);
        EXPECT_EQ(m.hyper, c.expected.hyper);
        EXPECT_EQ(m.num_lock, c.expected.num_lock);
        EXPECT_EQ(m.scroll_lock, c.expected.scroll_lock);
    }
}

class translation : public testing::Test {
  protected:
    void SetUp() override {
        // Every modifier gets a bit of its own and Num Lock sits on Mod2. Two sharing a bit could
        // not be told apart on the way back, and the round trip below would fail.
        wm.modifiers = masks(Mod1Mask, Mod3Mask, Mod4Mask, Mod5Mask, Mod2Mask, 0);
    }
    void TearDown() override { wm.modifiers = {}; }
};

TEST_F(translation, x_state_to_program_drops_locks) {
    // Caps Lock and Num Lock vanish in the translation, so a binding for C-t works whether or not
    // they are on.
    EXPECT_EQ(x_to_program_modifiers(ControlMask | LockMask | Mod2Mask), mod_control);
    EXPECT_EQ(x_to_program_modifiers(ShiftMask | Mod1Mask), mod_shift | mod_meta);
    EXPECT_EQ(x_to_program_modifiers(Mod3Mask | Mod4Mask | Mod5Mask),
              mod_alt | mod_super | mod_hyper);
}

TEST_F(translation, every_program_modifier_set_round_trips) {
    // 64 covers every combination of the six program modifiers, which must therefore occupy the
    // six lowest bits.
    for (unsigned mods = 0; mods < 64; ++mods)
        EXPECT_EQ(x_to_program_modifiers(program_to_x_modifiers(mods)), mods) << mods;
}

TEST(keyboard, modifier_and_lock_keys_never_end_a_key_read) {
    // A key read waits through these, since they are pressed on the way to the real key. Scroll
    // Lock is not among them and counts as an ordinary key, although it has a modifier mask.
    for (KeySym s : {XK_Shift_L, XK_Control_R, XK_Caps_Lock, XK_Shift_Lock, XK_Meta_L, XK_Alt_R,
                     XK_Super_L, XK_Hyper_R, XK_ISO_Lock, XK_ISO_Level3_Shift,
                     XK_ISO_Last_Group_Lock, XK_Mode_switch, XK_Num_Lock})
        EXPECT_TRUE(is_modifier_keysym(s)) << XKeysymToString(s);
    for (KeySym s : {XK_t, XK_Return, XK_Scroll_Lock, XK_Escape, XK_F1, XK_KP_Enter})
        EXPECT_FALSE(is_modifier_keysym(s)) << XKeysymToString(s);
}

// ---------------------------------------------------------------------------
// Key descriptions

TEST(describe_key, prefixes_in_a_fixed_order) {
    // The order of the prefixes is S, C, M, A, H, s, whatever the order in which the flags are
    // combined. Capital S is Shift and small s is Super.
    EXPECT_EQ(describe_key(XK_t, mod_control), "C-t");
    EXPECT_EQ(describe_key(XK_Tab, mod_meta), "M-Tab");
    EXPECT_EQ(describe_key(XK_x, mod_meta | mod_control), "C-M-x");
    EXPECT_EQ(
        describe_key(XK_a, mod_super | mod_hyper | mod_alt | mod_meta | mod_control | mod_shift),
        "S-C-M-A-H-s-a");
    EXPECT_EQ(describe_key(XK_question, 0), "question");
    // A keysym without a name still gives a text, so callers need not deal with a null pointer.
    EXPECT_EQ(describe_key(0x12345678, 0), "NULL");
}

// These two stand in for the question whether the keyboard has a key for a keysym, which would
// otherwise need a server.
bool every_key_exists(KeySym) {
    return true;
}
bool no_return_key(KeySym s) {
    return s != XK_Return;
}

// A null failure marks a row that must parse; in the other rows sym and mods are not looked at.
struct keydesc_case {
    const char* text;
    KeySym sym;          // expected on success
    unsigned int mods;   // expected on success
    const char* failure; // expected message, or null
};

TEST(parse_keydesc, table) {
    // The text is cut at hyphens and the last piece is the key, so the hyphen key itself has to be
    // written as minus. Modifiers may come in any order but are case sensitive, and a keysym may
    // be given in hexadecimal. Modifiers are checked before the key: Q-nosuchkey complains about
    // Q.
    const keydesc_case cases[] = {
        {"C-t", XK_t, mod_control, nullptr},
        {"C-M-x", XK_x, mod_control | mod_meta, nullptr},
        {"M-C-x", XK_x, mod_control | mod_meta, nullptr},
        {"0xff0d", XK_Return, 0, nullptr},
        {"C-0x74", XK_t, mod_control, nullptr},
        {"minus", XK_minus, 0, nullptr},
        {"S-s-H-A-Tab", XK_Tab, mod_shift | mod_super | mod_hyper | mod_alt, nullptr},
        {"C--x", XK_x, mod_control, nullptr}, // a run of hyphens is one cut
        {"-x", XK_x, 0, nullptr},
        {"-", 0, 0, "parse_keydesc: Can't parse key '-'"},
        {"C-", 0, 0, "parse_keydesc: Can't parse key 'C-'"},
        {"Q-x", 0, 0, "parse_keydesc: Unknown modifier 'Q'"},
        {"c-x", 0, 0, "parse_keydesc: Unknown modifier 'c'"},
        {"Q-nosuchkey", 0, 0, "parse_keydesc: Unknown modifier 'Q'"},
        {"C-nosuchkey", 0, 0, "parse_keydesc: Unknown key 'nosuchkey'"},
        {"nosuchkey", 0, 0, "parse_keydesc: Unknown key 'nosuchkey'"},
        {"0xzz", 0, 0, "parse_keydesc: Unknown key '0xzz'"},
        {"", 0, 0, "parse_keydesc: Unknown key ''"},
    };
    for (const keydesc_case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with values that no row expects. A failure must leave the keysym as it is, and a
        // success must replace the modifiers instead of adding to them.
        key_combo key{XK_F12, 99};
        auto failure = parse_keydesc(c.text, key, every_key_exists);
        if (c.failure) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_FALSE(failure->success);
            EXPECT_EQ(failure->text.value_or(""), c.failure);
            EXPECT_EQ(key.sym, static_cast<KeySym>(XK_F12)) << "a failure leaves the key alone";
        } else {
            ASSERT_FALSE(failure.has_value()) << failure->text.value_or("");
            EXPECT_EQ(key.sym, c.sym);
            EXPECT_EQ(key.state, c.mods);
        }
    }
}

TEST(parse_keydesc, a_keysym_without_a_key_is_unknown) {
    key_combo key;
    // Return is a valid keysym name, but the predicate says that no key produces it. The message
    // is the same as for an unknown name and leaves out the modifiers.
    auto failure = parse_keydesc("C-Return", key, no_return_key);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text.value_or(""), "parse_keydesc: Unknown key 'Return'");
    EXPECT_FALSE(parse_keydesc("C-t", key, no_return_key).has_value());
}

// A null text counts as success, so the caller keeps whatever key it had put there.
TEST(parse_keydesc, no_text_leaves_the_key) {
    key_combo key{XK_a, mod_meta};
    EXPECT_FALSE(parse_keydesc(nullptr, key, every_key_exists).has_value());
    EXPECT_EQ(key.sym, static_cast<KeySym>(XK_a));
    EXPECT_EQ(key.state, mod_meta);
}

// describe_key and parse_keydesc must be inverses for the default table, so that a key shown in
// the help can be typed back in a command.
TEST(parse_keydesc, the_text_form_of_every_default_key_reads_back) {
    for (const default_binding* d = default_bindings_begin(); d != default_bindings_end(); ++d) {
        const std::string text = describe_key(d->keysym, d->modifiers);
        key_combo key;
        ASSERT_FALSE(parse_keydesc(text.c_str(), key, every_key_exists).has_value()) << text;
        EXPECT_EQ(key.sym, d->keysym) << text;
        EXPECT_EQ(key.state, d->modifiers) << text;
    }
}

// ---------------------------------------------------------------------------
// keymaps

class keymaps : public testing::Test {
  protected:
    void SetUp() override {
        free_all_keymaps();
        reset_state();
        bind_default_keys();
        define_default_aliases();
    }
    void TearDown() override {
        free_all_keymaps();
        reset_state();
    }
    static keymap& top() { return *keymap_by_name("top"); }
    static keymap& root() { return *keymap_by_name("root"); }
    static std::string command_of(const char* key_text, keymap& map) {
        const std::string* c = find_command_by_key_text(key_text, map);
        return c ? *c : "(unbound)";
    }
    static command_arg key_arg(const char* text) {
        command_arg a;
        a.kind = arg_kind::key_desc;
        a.text = text;
        EXPECT_FALSE(parse_keydesc(text, a.key, every_key_exists).has_value()) << text;
        return a;
    }
    static command_arg keymap_arg(keymap& map) {
        command_arg a;
        a.kind = arg_kind::keymap_ref;
        a.text = map.name;
        a.keymap_value = &map;
        return a;
    }
    static command_arg text_arg(const char* text) {
        command_arg a;
        a.kind = arg_kind::rest_of_line;
        a.text = text;
        return a;
    }
};

TEST_F(keymaps, defaults_in_their_order) {
    std::vector<std::string> names = keymap_candidates("");
    EXPECT_EQ(names, (std::vector<std::string>{"top", "root"}));
    EXPECT_EQ(help_text(top()), "C-t readkey root");

    const std::string help = help_text(root());
    EXPECT_EQ(help.substr(0, help.find("\n0 ")), "C-t other\nt meta\nC-g abort");
    EXPECT_NE(help.find("\nexclam exec\nC-exclam colon exec xterm -e \ni info\n"),
              std::string::npos);
    EXPECT_EQ(help.substr(help.rfind("\nquestion")), "\nquestion help root\nC-underscore undo");
    EXPECT_EQ(command_of("M-Tab", root()), "focuslast");
    EXPECT_EQ(command_of("C-V", root()), "license");
    EXPECT_EQ(command_of("7", root()), "select 7");

    ASSERT_GE(wm.aliases.size(), 3u);
    EXPECT_EQ(wm.aliases.front().name, "unbind");
    EXPECT_EQ(wm.aliases.front().command, "undefinekey root");
    EXPECT_EQ(wm.aliases[2].name, "split");
    EXPECT_EQ(wm.aliases[2].command, "vsplit");
    EXPECT_EQ(wm.aliases.back().name, "defmaxundos");
    EXPECT_EQ(wm.aliases.back().command, "set maxundos");

    EXPECT_EQ(wm.prefix_keysym, static_cast<KeySym>(XK_t));
    EXPECT_EQ(wm.prefix_modifiers, mod_control);
    const bound_key* help_key = find_binding_by_command("help root", root());
    ASSERT_NE(help_key, nullptr);
    EXPECT_EQ(describe_key(help_key->keysym, help_key->modifiers), "question");
}

TEST_F(keymaps, definekey_of_a_bound_key_replaces_it_in_place) {
    const std::string before = help_text(root());
    auto r = cmd_definekey(false, {keymap_arg(root()), key_arg("n"), text_arg("echo hi")});
    EXPECT_TRUE(r.success);
    EXPECT_EQ(root().bindings.size(), 70u);
    std::string expected = before;
    // 8 is the length of the replaced piece with both its newlines. Comparing the entire text
    // shows that the new command took the old place and that nothing else moved.
    expected.replace(expected.find("\nn next\n"), 8, "\nn echo hi\n");
    EXPECT_EQ(help_text(root()), expected);

    // A key that was not bound yet goes to the end.
    cmd_definekey(false, {keymap_arg(root()), key_arg("C-M-z"), text_arg("abort")});
    EXPECT_EQ(root().bindings.size(), 71u);
    EXPECT_EQ(help_text(root()), expected + "\nC-M-z abort");
}

TEST_F(keymaps, undefinekey_removes_the_first_of_two_identical_bindings) {
    // add_binding does not look for an existing binding, so n is now bound twice and the earlier
    // one hides this one.
    add_binding(XK_n, 0, "second", root());
    auto r = cmd_undefinekey(false, {keymap_arg(root()), key_arg("n")});
    EXPECT_TRUE(r.success);
    EXPECT_EQ(command_of("n", root()), "second");
    const std::string help = help_text(root());
    EXPECT_EQ(help.find("\nn next"), std::string::npos);
    // The survivor is still the last line, where it was added, and has not moved into the freed
    // place.
    EXPECT_EQ(help.substr(help.rfind('\n') + 1), "n second");

    // Removes the second binding, so the next call finds none and fails.
    cmd_undefinekey(false, {keymap_arg(root()), key_arg("n")});
    auto again = cmd_undefinekey(false, {keymap_arg(root()), key_arg("n")});
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.text.value_or(""), "undefinekey: key 'n' is not bound");
}

TEST_F(keymaps, escape_moves_exactly_the_prefix_bindings) {
    // A user binding of the old prefix in root stays where it is.
    replace_binding_command(*find_binding(XK_t, mod_control, root()), "echo mine");
    const std::string root_before = help_text(root());
    auto r = cmd_escape(false, {key_arg("C-z")});
    EXPECT_TRUE(r.success);
    EXPECT_EQ(help_text(top()), "C-z readkey root");
    std::string expected = root_before;
    // Of root, only the line for t changes: it held meta, which belongs on the new prefix key
    // without its modifiers.
    expected.replace(expected.find("\nt meta\n"), 8, "\nz meta\n");
    EXPECT_EQ(help_text(root()), expected);
    EXPECT_EQ(wm.prefix_keysym, static_cast<KeySym>(XK_z));
    EXPECT_EQ(wm.prefix_modifiers, mod_control);
}

TEST_F(keymaps, escape_to_a_key_without_modifiers) {
    // Normally other sits on the prefix and meta on the same key without modifiers. For a bare z
    // both would fall on z, so other takes z and meta goes to C-z.
    cmd_escape(false, {key_arg("z")});
    EXPECT_EQ(help_text(top()), "z readkey root");
    EXPECT_EQ(command_of("z", root()), "other");
    EXPECT_EQ(command_of("C-z", root()), "meta");
    EXPECT_EQ(command_of("C-t", root()), "(unbound)");
    EXPECT_EQ(command_of("t", root()), "(unbound)");
}

// Key i of a chain: H-a .. H-z, then H-A .. H-Z.
KeySym chain_key(int i) {
    // Relies on the keysyms of the letters being consecutive. There are 52 keys, so i may go up to
    // 51 and a chain may have at most 51 links.
    return i < 26 ? XK_a + i : XK_A + (i - 26);
}
std::string chain_text(int i) {
    // Links are found by comparing texts, so the text is taken from describe_key and not put
    // together by hand.
    return describe_key(chain_key(i), mod_hyper);
}

// A chain H-a -> H-b -> ... of `length` links in the keymap, ending in `end`.
void make_chain(keymap& map, int length, const std::string& end = "abort") {
    // Keys 0 to length-1 each link to the next, and key number length holds the end, so length+1
    // bindings are added.
    for (int i = 0; i < length; ++i)
        add_binding(chain_key(i), mod_hyper, "link " + chain_text(i + 1), map);
    add_binding(chain_key(length), mod_hyper, end, map);
}

TEST_F(keymaps, resolve_link) {
    EXPECT_EQ(resolve_link("C-t", 0, root()).value_or("none"), "other");
    // An unbound key gives no command at all, while a link that leads nowhere, as H-w below, gives
    // back the link itself.
    EXPECT_EQ(resolve_link("C-q", 0, root()).value_or("none"), "none");
    add_binding(XK_q, mod_hyper, "link C-t", root());
    add_binding(XK_w, mod_hyper, "link nosuchkey", root());
    EXPECT_EQ(resolve_link("H-q", 0, root()).value_or("none"), "other");
    EXPECT_EQ(resolve_link("H-w", 0, root()).value_or("none"), "link nosuchkey");
    // The text form must match exactly, prefixes in their fixed order.
    EXPECT_EQ(resolve_link("C-S-a", 0, root()).value_or("none"), "none");
}

TEST_F(keymaps, resolve_link_stops_at_the_depth_limit) {
    // Seventeen links are followed, so key 17 is reached. It holds abort here; with eighteen links
    // it holds the link to key 18, which is returned unresolved.
    make_chain(root(), 17);
    EXPECT_EQ(resolve_link("H-a", 0, root()).value_or("none"), "abort");
    // The keymaps are rebuilt because the second chain would only be appended: the first binding
    // of a key wins, and key 17 would still give abort.
    free_all_keymaps();
    bind_default_keys();
    make_chain(root(), 18);
    EXPECT_EQ(resolve_link("H-a", 0, root()).value_or("none"), "link " + chain_text(18));
}

TEST_F(keymaps, a_link_back_to_itself_ends) {
    add_binding(XK_x, mod_hyper, "link H-x", root());
    EXPECT_EQ(resolve_link("H-x", 0, root()).value_or("none"), "link H-x");
    // resolve_link returns a link, running it resolves again, and without a bound on the nesting
    // this would recurse for ever. The error names the link at which it stopped.
    auto r = run_command_line(false, "link H-x");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->text.value_or(""), "link: links nested too deep at 'H-x'");
    // and afterwards links work as before
    auto ok = run_command_line(false, "link C-g");
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->success);
}

TEST_F(keymaps, link_runs_the_command_and_passes_its_result) {
    // Linking to an unbound key does nothing and succeeds without text.
    auto none = run_command_line(false, "link C-q");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->success);
    EXPECT_FALSE(none->text.has_value());
    // A chain longer than the limit goes on: the link found there runs and
    // resolves again.
    make_chain(root(), 40, "unalias nosuch");
    auto r = run_command_line(false, "link H-a");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->success);
    // The text of unalias comes through all the nested runs unchanged.
    EXPECT_EQ(r->text.value_or(""), "unalias: alias not found");
}

TEST_F(keymaps, newkmap_and_delkmap) {
    EXPECT_TRUE(run_command_line(false, "newkmap extra")->success);
    auto dup = run_command_line(false, "newkmap extra");
    EXPECT_EQ(dup->text.value_or(""), "newkmap: keymap 'extra' already exists");
    EXPECT_EQ(keymap_candidates(""), (std::vector<std::string>{"top", "root", "extra"}));
    auto help = run_command_line(false, "help extra");
    EXPECT_TRUE(help->success);
    EXPECT_EQ(help->text, std::optional<std::string>(""));
    // The two default keymaps are protected; a keymap made by newkmap can be deleted.
    for (const char* name : {"top", "root"}) {
        auto r = run_command_line(false, (std::string("delkmap ") + name).c_str());
        EXPECT_FALSE(r->success);
        EXPECT_EQ(r->text.value_or(""),
                  std::string("delkmap: cannot delete keymap '") + name + "'");
    }
    EXPECT_TRUE(run_command_line(false, "delkmap extra")->success);
    auto gone = run_command_line(false, "help extra");
    EXPECT_FALSE(gone->success);
    // Comes from looking up the argument, before help itself runs, hence no command name in front.
    EXPECT_EQ(gone->text.value_or(""), "unknown keymap 'extra'");
}

// ---------------------------------------------------------------------------
// The drawn help

TEST(help_layout, columns_fill_down_then_right) {
    // Rows of 10 from y 40; a row fits while it ends strictly above 100:
    // rows at 40, 50, 60, 70, 80 (ends 90) - five per column.
    const std::vector<int> keys{30, 50, 20, 10, 10, 40, 15};
    const std::vector<int> commands{100, 80, 60, 60, 60, 70, 90};
    auto pairs = help_layout(keys, commands, 10, 40, 100);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].x, 10);
    EXPECT_EQ(pairs[0].first, 0u);
    EXPECT_EQ(pairs[0].count, 5u);
    // The commands start after the widest key of their own column and a gap of 10. The widest key
    // among the first five is 50, which gives 70.
    EXPECT_EQ(pairs[0].command_x, 10 + 50 + 10);
    // The next pair begins after the widest command of the first, 100, and a gap of 20, at 190.
    // Its widest key is 40, not the 50 of the first column, so widths are taken per column.
    EXPECT_EQ(pairs[1].x, 70 + 100 + 20);
    EXPECT_EQ(pairs[1].first, 5u);
    EXPECT_EQ(pairs[1].count, 2u);
    EXPECT_EQ(pairs[1].command_x, 190 + 40 + 10);
}

TEST(help_layout, edge_cases) {
    const std::vector<int> five(5, 10);
    // The fifth row ends at 90 and a sixth would end at 100, which is not above the limit, so six
    // bindings need a second pair.
    EXPECT_EQ(help_layout(five, five, 10, 40, 100).size(), 1u) << "exactly one full column";
    const std::vector<int> six(6, 10);
    EXPECT_EQ(help_layout(six, six, 10, 40, 100).size(), 2u);
    EXPECT_TRUE(help_layout({}, {}, 10, 40, 100).empty()) << "no bindings, no columns";
    // A screen too short for any row still ends, one binding a pair.
    EXPECT_EQ(help_layout(six, six, 10, 40, 45).size(), 6u);
}

} // namespace
