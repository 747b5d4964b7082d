// Keys as a user types them: the prefix key and the key after it, keys of
// top without a prefix, the locks, keyboard remappings, reading and
// describing keys, meta, escape and the help in both its forms.
#include <X11/keysym.h>

#include <cstdio>

#include "harness.h"
#include "keys_helpers.h"

using namespace harness;
using namespace keys;

namespace {

// The bindings of root as `help root` lists them, in their order.
const char* const default_root_help = "C-t other\n"
                                      "t meta\n"
                                      "C-g abort\n"
                                      "0 select 0\n"
                                      "1 select 1\n"
                                      "2 select 2\n"
                                      "3 select 3\n"
                                      "4 select 4\n"
                                      "5 select 5\n"
                                      "6 select 6\n"
                                      "7 select 7\n"
                                      "8 select 8\n"
                                      "9 select 9\n"
                                      "minus select -\n"
                                      "A title\n"
                                      "C-A title\n"
                                      "K kill\n"
                                      "C-K kill\n"
                                      "Return next\n"
                                      "C-Return next\n"
                                      "a time\n"
                                      "C-a time\n"
                                      "b banish\n"
                                      "C-b banish\n"
                                      "c exec xterm\n"
                                      "C-c exec xterm\n"
                                      "colon colon\n"
                                      "exclam exec\n"
                                      "C-exclam colon exec xterm -e \n"
                                      "i info\n"
                                      "C-i info\n"
                                      "k delete\n"
                                      "C-k delete\n"
                                      "l redisplay\n"
                                      "C-l redisplay\n"
                                      "m lastmsg\n"
                                      "C-m lastmsg\n"
                                      "n next\n"
                                      "C-n next\n"
                                      "p prev\n"
                                      "C-p prev\n"
                                      "apostrophe select\n"
                                      "C-apostrophe select\n"
                                      "space next\n"
                                      "C-space next\n"
                                      "v version\n"
                                      "C-v version\n"
                                      "V license\n"
                                      "C-V license\n"
                                      "w windows\n"
                                      "C-w windows\n"
                                      "s split\n"
                                      "C-s split\n"
                                      "S hsplit\n"
                                      "C-S hsplit\n"
                                      "Tab focus\n"
                                      "M-Tab focuslast\n"
                                      "Left focusleft\n"
                                      "Right focusright\n"
                                      "Up focusup\n"
                                      "Down focusdown\n"
                                      "Q only\n"
                                      "R remove\n"
                                      "f fselect\n"
                                      "C-f fselect\n"
                                      "F curframe\n"
                                      "r resize\n"
                                      "C-r resize\n"
                                      "question help root\n"
                                      "C-underscore undo";

std::string replace_line(std::string text, const std::string& from, const std::string& to) {
    std::string padded = "\n" + text + "\n";
    std::size_t at = padded.find("\n" + from + "\n");
    if (at == std::string::npos)
        return "(no line " + from + ")";
    padded.replace(at + 1, from.size(), to);
    return padded.substr(1, padded.size() - 2);
}

} // namespace

// The manager with a probe: keys bound to `newkmap <name>` leave a keymap
// behind that `help <name>` finds.
class keys_test : public x_test {
  protected:
    std::optional<std::string> startup_file() const override {
        return std::string("definekey root n newkmap hit\n"
                           "definekey root F6 newkmap hit\n") +
               extra_startup();
    }
    virtual std::string extra_startup() const { return ""; }

    bool keymap_exists(const std::string& name) {
        auto r = remote("help " + name);
        return r && r->success;
    }
    // Waits until a key made the keymap, then removes it for the next round.
    ::testing::AssertionResult wait_hit(const std::string& name = "hit",
                                        milliseconds timeout = 5s) {
        if (!wait_until(
                dpy(), [&] { return keymap_exists(name); }, timeout))
            return ::testing::AssertionFailure() << "no keymap " << name << " after the keys";
        if (remote("delkmap " + name) != no_text())
            return ::testing::AssertionFailure() << "delkmap " << name << " failed";
        return ::testing::AssertionSuccess();
    }

    // Changes the keyboard mapping and waits until the manager has caught up.
    // The first XTest key after a change makes the server copy the new
    // mapping to its XTest keyboard and announce the whole keyboard once more;
    // that announcement is let pass (the manager then grabs its keys again)
    // before a test types keys that matter.
    ::testing::AssertionResult remap(std::initializer_list<const char*> expressions) {
        if (auto done = xmodmap(server().name(), expressions); !done)
            return done;
        tap(dpy(), XK_Shift_L);
        return wm().responsive();
    }

    std::unique_ptr<test_window> focused_client(const char* name = "client") {
        window_options o;
        o.name = name;
        o.event_mask |= KeyPressMask;
        auto w = std::make_unique<test_window>(dpy(), o);
        w->map();
        EXPECT_TRUE(wait_viewable(dpy(), w->id()));
        EXPECT_TRUE(wait_focused(dpy(), w->id()));
        return w;
    }

    // The manager's bar: a viewable root child that is wider than the key
    // window and smaller than the screen.
    std::vector<Window> bars() {
        const int sw = DisplayWidth(dpy(), DefaultScreen(dpy()));
        return viewable_children(dpy(), [&](Window w, const XWindowAttributes& a) {
            return !is_client(w) && a.width > 1 && a.width < sw;
        });
    }
    // The help window: viewable and covering the screen.
    std::vector<Window> help_windows() {
        const int sw = DisplayWidth(dpy(), DefaultScreen(dpy()));
        const int sh = DisplayHeight(dpy(), DefaultScreen(dpy()));
        return viewable_children(dpy(), [&](Window w, const XWindowAttributes& a) {
            return !is_client(w) && a.width == sw && a.height == sh;
        });
    }
    bool is_client(Window w) {
        for (Window c : clients_)
            if (c == w)
                return true;
        return false;
    }
    std::vector<Window> clients_;
};

// The bindings of root once the probes are bound.
const std::string probed_root_help =
    replace_line(default_root_help, "n next", "n newkmap hit") + "\nF6 newkmap hit";

// Control-t then n, with no client window focused (the key window reads it).
TEST_F(keys_test, prefix_then_key_with_no_window_focused) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(prefix_then(dpy(), XK_n));
        ASSERT_TRUE(wait_hit()) << "round " << round;
    }
    ASSERT_TRUE(prefix_then(dpy(), XK_n, {XK_Control_L}));
    EXPECT_EQ(remote("help hit"), fail("unknown keymap 'hit'")) << "C-n is not n";
}

// Control-t then n from a real xterm, then Control-t w shows the window list.
TEST_F(keys_test, prefix_then_key_from_a_focused_xterm) {
    spawn_options term_options;
    term_options.argv = {"xterm", "-display", server().name(), "-name", "keyterm"};
    process xterm(term_options);
    Window term = None;
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            auto wins = viewable_children(dpy(), [&](Window w, const XWindowAttributes&) {
                XClassHint hint{};
                bool match = false;
                if (XGetClassHint(dpy(), w, &hint)) {
                    match = hint.res_name && std::string(hint.res_name) == "keyterm";
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
                return match;
            });
            term = wins.empty() ? None : wins.front();
            return term != None;
        },
        10s))
        << "xterm did not show up";
    clients_.push_back(term);
    ASSERT_TRUE(wait_focused(dpy(), term));

    ASSERT_TRUE(prefix_then(dpy(), XK_n));
    EXPECT_TRUE(wait_hit());
    EXPECT_TRUE(wait_focused(dpy(), term)) << "the focus returns to the xterm";

    ASSERT_TRUE(bars().empty());
    ASSERT_TRUE(prefix_then(dpy(), XK_w));
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return !bars().empty(); }, 5s))
        << "Control-t w shows the window list";
    xterm.stop();
}

// A message is hidden by the prefix key at once, before the next key is read.
TEST_F(keys_test, prefix_hides_the_message) {
    ASSERT_EQ(remote("echo hello"), no_text());
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return !bars().empty(); }, 5s));
    tap(dpy(), XK_t, {XK_Control_L});
    ASSERT_TRUE(wait_keyboard_grab(dpy()));
    // msgwait is 5 seconds: a bar gone this soon went with the key.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return bars().empty(); }, 2s));
    tap(dpy(), XK_F9);
    // The unbound key's failure is the next message.
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return !bars().empty(); }, 5s));
    EXPECT_TRUE(wait_keyboard_grab(dpy(), false));
}

class keys_in_top : public keys_test {
    std::string extra_startup() const override { return "definekey top F5 newkmap topkey\n"; }
};

// A key of top acts without the prefix on every managed window, and with no
// window focused.
TEST_F(keys_in_top, work_without_the_prefix_everywhere) {
    auto first = focused_client("first");
    clients_.push_back(first->id());
    tap(dpy(), XK_F5);
    ASSERT_TRUE(wait_hit("topkey"));

    auto second = focused_client("second");
    clients_.push_back(second->id());
    tap(dpy(), XK_F5);
    ASSERT_TRUE(wait_hit("topkey"));

    // The second goes; the first is shown and focused again.
    second->unmap();
    ASSERT_TRUE(wait_focused(dpy(), first->id()));
    tap(dpy(), XK_F5);
    ASSERT_TRUE(wait_hit("topkey"));

    first->unmap();
    ASSERT_TRUE(wait_focused(dpy(), key_window(dpy())));
    tap(dpy(), XK_F5);
    ASSERT_TRUE(wait_hit("topkey"));
    // The prefix still works beside it.
    ASSERT_TRUE(prefix_then(dpy(), XK_n));
    EXPECT_TRUE(wait_hit());
}

// Many windows, many keys in top, and a key of top bound again and again
// (a hook may do that on every group switch): the key acts with its new
// command, and binding it again costs nothing like all the grabs again.
class many_keys_in_top : public keys_test {
    std::string extra_startup() const override {
        std::string lines = "definekey top F5 newkmap topkey\n";
        for (const char* mods : {"C-M-", "C-s-", "M-s-"})
            for (char c = 'a'; c <= 'z'; ++c)
                lines += std::string("definekey top ") + mods + c + " echo\n";
        return lines;
    }
};

TEST_F(many_keys_in_top, binding_a_key_of_top_again_keeps_its_grabs) {
    display_ptr own = server().open();
    for (int i = 0; i < 150; ++i) {
        Window w =
            XCreateSimpleWindow(own.get(), DefaultRootWindow(own.get()), 0, 0, 50, 50, 0, 0, 0);
        XMapWindow(own.get(), w);
    }
    XSync(own.get(), False);
    ASSERT_TRUE(wm().responsive(30s));
    auto client = focused_client("client");
    clients_.push_back(client->id());

    // Through one connection, each waiting for its answer: the liveness
    // bound is many times what the commands take when they send nothing.
    const auto start = steady::now();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(remote("definekey top F5 newkmap again" + std::to_string(i % 2), false, 10s),
                  no_text());
    EXPECT_LT(steady::now() - start, 8s) << "each binding took up all the grabs again";
    tap(dpy(), XK_F5);
    EXPECT_TRUE(wait_hit("again1"));
}

// A key that top does not bind, typed at the key window, is reported.
TEST_F(keys_test, unbound_key_at_the_key_window_is_reported) {
    tap(dpy(), XK_F9);
    EXPECT_TRUE(wait_until(
        dpy(),
        [&] {
            return wm().stdout_text().find("error: Impossible: No matching key\n") !=
                   std::string::npos;
        },
        5s))
        << wm().stdout_text();
    EXPECT_TRUE(wm().responsive());
}

// The prefix works with Caps Lock, Num Lock and Scroll Lock on, in every
// combination, on a client window and at the key window.
TEST_F(keys_test, prefix_with_every_lock_combination) {
    // Scroll Lock is no modifier on the default keyboard: make it one.
    ASSERT_TRUE(remap({"add mod3 = Scroll_Lock"}));
    struct lock {
        KeySym key;
        unsigned int bit;
    };
    const lock locks[] = {
        {XK_Caps_Lock, LockMask}, {XK_Num_Lock, Mod2Mask}, {XK_Scroll_Lock, Mod3Mask}};

    auto run_combinations = [&](const char* where) {
        for (unsigned combo = 0; combo < 8; ++combo) {
            SCOPED_TRACE(std::string(where) + ", locks " + std::to_string(combo));
            unsigned int want = 0;
            for (int i = 0; i < 3; ++i)
                if (combo & (1u << i)) {
                    tap(dpy(), locks[i].key);
                    want |= locks[i].bit;
                }
            ASSERT_EQ(modifier_state(dpy()) & (LockMask | Mod2Mask | Mod3Mask), want);
            // The key after the prefix is read as typed (Caps Lock makes n
            // an N), so it is one that no lock changes.
            ASSERT_TRUE(prefix_then(dpy(), XK_F6));
            ASSERT_TRUE(wait_hit());
            for (int i = 0; i < 3; ++i)
                if (combo & (1u << i))
                    tap(dpy(), locks[i].key);
            ASSERT_EQ(modifier_state(dpy()) & (LockMask | Mod2Mask | Mod3Mask), 0u);
        }
    };
    run_combinations("key window");
    auto client = focused_client();
    clients_.push_back(client->id());
    run_combinations("client window");
}

// After a remapping the prefix sits on its new key on every managed window,
// and the key it left is the client's again.
TEST_F(keys_test, prefix_after_a_keyboard_remapping) {
    auto client = focused_client();
    clients_.push_back(client->id());
    const KeyCode old_t = code_of(dpy(), XK_t);
    const KeyCode old_y = code_of(dpy(), XK_y);
    const std::string swap_t = "keycode " + std::to_string(old_t) + " = y Y";
    const std::string swap_y = "keycode " + std::to_string(old_y) + " = t T";
    ASSERT_TRUE(remap({swap_t.c_str(), swap_y.c_str()}));

    // Control with the key that carried t before reaches the client now.
    XSelectInput(dpy(), client->id(), KeyPressMask);
    tap_code(dpy(), old_t, {XK_Control_L});
    XEvent ev{};
    EXPECT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& e) {
            return e.type == KeyPress && e.xkey.window == client->id() && e.xkey.keycode == old_t;
        },
        &ev, 5s))
        << "the old prefix key stayed grabbed";
    EXPECT_TRUE(ev.xkey.state & ControlMask);

    // The new key of t, with Control, is the prefix.
    tap_code(dpy(), old_y, {XK_Control_L});
    ASSERT_TRUE(wait_keyboard_grab(dpy()));
    tap(dpy(), XK_n);
    EXPECT_TRUE(wait_hit());
}

// With Alt keys only (no Meta key on any modifier) Alt reads as Meta.
TEST_F(keys_test, alt_only_keyboard_reads_alt_as_meta) {
    ASSERT_TRUE(remap({"remove mod1 = Meta_L"}));
    remote_request request(dpy(), root(), "describekey root", true);
    ASSERT_TRUE(wait_keyboard_grab(dpy()));
    tap(dpy(), XK_x, {XK_Alt_L});
    EXPECT_EQ(request.wait_reply(), ok("describekey: unbound key 'M-x'"));
}

// readkey fails on an unbound key; describekey reports the same as success.
TEST_F(keys_test, readkey_and_describekey) {
    struct reading {
        const char* command;
        KeySym key;
        std::initializer_list<KeySym> modifiers;
        remote_reply reply;
    };
    const reading readings[] = {
        {"readkey root", XK_z, {XK_Control_L}, fail("readkey: unbound key 'C-z'")},
        {"describekey root", XK_z, {XK_Control_L}, ok("describekey: unbound key 'C-z'")},
        {"describekey root", XK_t, {XK_Control_L}, ok("other")},
        {"describekey root", XK_question, {XK_Shift_L}, ok("help root")},
        {"describekey root", XK_Tab, {XK_Alt_L}, ok("focuslast")},
        {"describekey top", XK_t, {XK_Control_L}, ok("readkey root")},
        // Shift that picked the keysym is not kept; Shift on a key whose two
        // levels agree (or whose second level is empty) is.
        {"describekey root",
         XK_n,
         {XK_Shift_L, XK_Control_L},
         ok("describekey: unbound key 'C-N'")},
        {"describekey root", XK_F9, {XK_Shift_L}, ok("describekey: unbound key 'S-F9'")},
        {"describekey root", XK_Return, {XK_Shift_L}, ok("describekey: unbound key 'S-Return'")},
        {"readkey root", XK_n, {}, no_text()},
    };
    for (const reading& r : readings) {
        SCOPED_TRACE(r.command);
        remote_request request(dpy(), root(), r.command, true);
        ASSERT_TRUE(wait_keyboard_grab(dpy()));
        // Modifier and lock keys pressed and released alone do not end the
        // read; the key after them does.
        for (KeySym alone : {XK_Shift_L, XK_Control_L, XK_Num_Lock, XK_Num_Lock, XK_Alt_L})
            tap(dpy(), alone);
        tap(dpy(), r.key, r.modifiers);
        EXPECT_EQ(request.wait_reply(), r.reply);
    }
    EXPECT_TRUE(wait_hit()) << "readkey ran the command bound to n";
    EXPECT_FALSE(keyboard_grabbed_elsewhere(dpy()));
}

// meta sends a key press to the current window.
TEST_F(keys_test, meta_delivers_a_key_press) {
    auto client = focused_client();
    clients_.push_back(client->id());
    // The next press of the key on the client (the modifier keys typed
    // around it reach the client as they are).
    auto next_press = [&](XEvent& ev, KeySym sym) {
        return wait_for_event(
            dpy(),
            [&](const XEvent& e) {
                return e.type == KeyPress && e.xkey.window == client->id() &&
                       e.xkey.keycode == code_of(dpy(), sym);
            },
            &ev, 5s);
    };

    EXPECT_EQ(remote("meta C-M-x"), no_text());
    XEvent ev{};
    ASSERT_TRUE(next_press(ev, XK_x));
    EXPECT_TRUE(ev.xkey.send_event);
    EXPECT_EQ(ev.xkey.state, static_cast<unsigned>(ControlMask | Mod1Mask));

    // Control-t t sends the prefix key itself on.
    ASSERT_TRUE(prefix_then(dpy(), XK_t));
    ASSERT_TRUE(next_press(ev, XK_t));
    EXPECT_TRUE(ev.xkey.send_event) << "the real presses went to the manager";
    EXPECT_EQ(ev.xkey.state, static_cast<unsigned>(ControlMask));

    EXPECT_EQ(remote("meta C-nosuchkey"), fail("parse_keydesc: Unknown key 'nosuchkey'"));
    client->unmap();
    ASSERT_TRUE(wait_focused(dpy(), key_window(dpy())));
    // No current window: a failure without text, which travels as the empty reply.
    EXPECT_EQ(remote("meta"), no_text());
    EXPECT_TRUE(wm().responsive());
}

// help from a command file (or any non-interactive line) is text.
TEST_F(keys_test, help_as_text) {
    EXPECT_EQ(remote("help root"), ok(probed_root_help));
    EXPECT_EQ(remote("help"), ok(probed_root_help));
    EXPECT_EQ(remote("help top"), ok("C-t readkey root"));
    EXPECT_EQ(remote("help nosuch"), fail("unknown keymap 'nosuch'"));

    // `source` runs its lines the way the start-up file does.
    const auto file = wm().scratch() / "help.rc";
    write_file(file, "help root\n");
    EXPECT_EQ(remote("source " + file.string()), no_text());

    // definekey of a bound key replaces it in place.
    EXPECT_EQ(remote("definekey root n version"), no_text());
    EXPECT_EQ(remote("help root"),
              ok(replace_line(probed_root_help, "n newkmap hit", "n version")));
    EXPECT_EQ(remote("bind n newkmap hit"), no_text());
    EXPECT_EQ(remote("help root"), ok(probed_root_help));

    EXPECT_EQ(remote("definekey root Q-x abort"), fail("parse_keydesc: Unknown modifier 'Q'"));
    EXPECT_EQ(remote("definekey root C- abort"), fail("parse_keydesc: Can't parse key 'C-'"));
    EXPECT_EQ(remote("definekey root - abort"), fail("parse_keydesc: Can't parse key '-'"));
    EXPECT_EQ(remote("definekey root C-nosuchkey abort"),
              fail("parse_keydesc: Unknown key 'nosuchkey'"));
    EXPECT_EQ(remote("undefinekey root C-M-F9"), fail("undefinekey: key 'C-M-F9' is not bound"));
}

// Control-t ? shows the help screen until a key is pressed.
TEST_F(keys_test, help_screen_until_a_key) {
    ASSERT_TRUE(help_windows().empty());
    ASSERT_TRUE(prefix_then(dpy(), XK_question, {XK_Shift_L}));
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return !help_windows().empty(); }, 5s));
    ASSERT_TRUE(wait_keyboard_grab(dpy()));
    tap(dpy(), XK_space);
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return help_windows().empty(); }, 5s));
    EXPECT_TRUE(wait_keyboard_grab(dpy(), false));
    // The space was the help's: it ran nothing.
    ASSERT_TRUE(prefix_then(dpy(), XK_n));
    EXPECT_TRUE(wait_hit());
}

// escape C-z moves the prefix and exactly the bindings that serve it.
TEST_F(keys_test, escape_moves_the_prefix) {
    EXPECT_EQ(remote("escape C-z"), no_text());
    EXPECT_EQ(remote("help top"), ok("C-z readkey root"));
    EXPECT_EQ(remote("help root"),
              ok(replace_line(replace_line(probed_root_help, "C-t other", "C-z other"), "t meta",
                              "z meta")));

    // The new prefix is grabbed on a client; the old one is not any more.
    auto client = focused_client();
    clients_.push_back(client->id());
    tap(dpy(), XK_z, {XK_Control_L});
    ASSERT_TRUE(wait_keyboard_grab(dpy()));
    tap(dpy(), XK_n);
    EXPECT_TRUE(wait_hit());

    XSelectInput(dpy(), client->id(), KeyPressMask);
    tap(dpy(), XK_t, {XK_Control_L});
    XEvent ev{};
    EXPECT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& e) {
            return e.type == KeyPress && e.xkey.window == client->id() &&
                   e.xkey.keycode == code_of(dpy(), XK_t);
        },
        &ev, 5s))
        << "Control-t reaches the client after escape";
    EXPECT_FALSE(ev.xkey.send_event);
}

// A manager of the second of two screens only, with the pointer left on the
// first: a key press then reports the first screen's root.
class keys_on_the_second_screen : public keys_test {
  protected:
    server_options server_setup() const override {
        server_options o;
        o.screens = {screen_size{640, 480, 24}, screen_size{640, 480, 24}};
        return o;
    }
    void adjust_manager(manager_options& o) const override { o.screen = 1; }
};

TEST_F(keys_on_the_second_screen, the_prefix_works_whichever_screen_holds_the_pointer) {
    window_options o;
    o.name = "client";
    o.parent = RootWindow(dpy(), 1);
    test_window client(dpy(), o);
    client.map();
    ASSERT_TRUE(wait_viewable(dpy(), client.id()));
    ASSERT_TRUE(wait_focused(dpy(), client.id()));
    XWarpPointer(dpy(), None, RootWindow(dpy(), 0), 0, 0, 0, 0, 10, 10);
    XSync(dpy(), False);

    ASSERT_TRUE(prefix_then(dpy(), XK_n));
    EXPECT_TRUE(wait_hit());
}

// The default keymaps of a manager whose start-up file binds nothing.
class default_keys : public x_test {};

TEST_F(default_keys, help_lists_the_default_bindings_in_order) {
    EXPECT_EQ(remote("help root"), ok(default_root_help));
    EXPECT_EQ(remote("help top"), ok("C-t readkey root"));
}
