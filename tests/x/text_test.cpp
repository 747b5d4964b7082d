// Text beyond ASCII: titles from every source and type, runtime changes,
// _NET_WM_VISIBLE_NAME, drawing with core and Xft fonts, and typing at a
// prompt.
#include "input_helpers.h"
#include "windows_helpers.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using namespace harness;
using bar_helpers::bar_font;
using bar_helpers::placed_window;
using bar_helpers::wait_for_window_at;
using bar_helpers::window_image;
using windows_helpers::set_raw_property;

const std::string fffd = "\xef\xbf\xbd";
// "日本" in COMPOUND_TEXT: JIS X 0208 designated to the right half, then its
// two characters with the high bits set; Latin-1 before it is the default.
const std::string compound_text = "Gr\xfc\xdf \x1b$)B\xc6\xfc\xcb\xdc";

using property_setter = std::function<void(Display*, Window)>;

void set_text(Display* d, Window w, const char* property, const char* type,
              const std::string& bytes) {
    set_raw_property(d, w, intern(d, property), intern(d, type), 8, {}, bytes);
}

class text_test : public x_test {
  protected:
    // "%t" of every window, one a line, as `windows` prints it.
    std::string titles() {
        std::optional<remote_reply> r = remote("windows %t");
        return r ? r->text : "(no answer)";
    }

    ::testing::AssertionResult lists(const std::string& want) {
        std::string seen;
        if (wait_until(
                dpy(),
                [&] {
                    seen = titles();
                    return seen == want;
                },
                5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "windows lists '" << seen << "', not '" << want << "'";
    }

    // A client with these properties set before it maps, shown by the manager.
    std::unique_ptr<test_window> client(const property_setter& properties) {
        auto w = std::make_unique<test_window>(dpy());
        properties(dpy(), w->id());
        w->map();
        EXPECT_TRUE(wait_viewable(dpy(), w->id()));
        return w;
    }

    // `paneward -i -c <command>`, left running while the test types.
    std::unique_ptr<running_program> start(const std::string& command) {
        return std::make_unique<running_program>(std::vector<std::string>{
            paneward_binary(), "-d", server().name(), "-i", "-c", command});
    }

    // The manager's bar: the viewable top-level window with a border that
    // is narrower than the screen (clients fill it, the key window is 1x1
    // without a border).
    std::optional<placed_window> bar() {
        for (const placed_window& w : bar_helpers::viewable_top_windows(dpy(), root()))
            if (w.border > 0 && w.width + 2 * w.border < DisplayWidth(dpy(), DefaultScreen(dpy())))
                return w;
        return std::nullopt;
    }

    // Shows the text in the bar and gives the bar once it took a new size.
    std::optional<placed_window> echo(const std::string& text) {
        const std::optional<placed_window> before = bar();
        EXPECT_EQ(remote("echo " + text, true), no_text());
        std::optional<placed_window> now;
        wait_until(
            dpy(),
            [&] {
                now = bar();
                return now &&
                       (!before || now->width != before->width || now->height != before->height);
            },
            5s);
        return now;
    }

    // Keysyms remapped onto spare keycodes type their characters; the editor
    // steps over and deletes them whole; a dead key composes with the next key.
    void type_and_delete_beyond_ascii() {
        int low = 0, high = 0;
        XDisplayKeycodes(dpy(), &low, &high);
        int per = 0;
        KeySym* map = XGetKeyboardMapping(dpy(), static_cast<KeyCode>(low), high - low + 1, &per);
        ASSERT_TRUE(map);
        std::vector<KeyCode> spare;
        for (int code = low; code <= high && spare.size() < 3; ++code) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(code - low) * per + i] == NoSymbol;
            if (empty)
                spare.push_back(static_cast<KeyCode>(code));
        }
        XFree(map);
        ASSERT_EQ(spare.size(), 3u) << "no spare keycodes";
        KeySym nichi = 0x10065e5; // U+65E5
        KeySym u_umlaut = XK_udiaeresis;
        KeySym dead_macron = XK_dead_macron;
        XChangeKeyboardMapping(dpy(), spare[0], 1, &nichi, 1);
        XChangeKeyboardMapping(dpy(), spare[1], 1, &u_umlaut, 1);
        XChangeKeyboardMapping(dpy(), spare[2], 1, &dead_macron, 1);
        XSync(dpy(), False);
        ASSERT_TRUE(wm().responsive()); // it has seen the new mapping

        bar_font font(dpy());
        ASSERT_TRUE(font.loaded());
        auto shows = [&](const std::string& same_width) {
            return wait_for_window_at(
                dpy(), root(), input_helpers::input_window(dpy(), font, "T:", same_width, 200));
        };
        auto prompt = start("prompt T:");
        ASSERT_NE(shows(""), None);
        ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
        ASSERT_TRUE(input_helpers::type_text(dpy(), "a"));
        keys::tap_code(dpy(), spare[0]);
        keys::tap_code(dpy(), spare[1]);
        // Three characters wide, whatever their bytes.
        EXPECT_NE(shows("abc"), None);
        keys::tap(dpy(), XK_Left);
        keys::tap(dpy(), XK_BackSpace);
        EXPECT_NE(shows("ab"), None);
        // A dead key and a letter: the input method composes one character,
        // also one beyond Latin-1.
        keys::tap(dpy(), XK_End);
        keys::tap_code(dpy(), spare[2]);
        ASSERT_TRUE(input_helpers::type_text(dpy(), "a"));
        EXPECT_NE(shows("abc"), None);
        keys::tap(dpy(), XK_Return);
        program_result r = prompt->finish(10s);
        EXPECT_EQ(r.out, "a\u00fc\u0101\n");
    }
};

// The window's _NET_WM_VISIBLE_NAME as UTF8_STRING, or none.
std::optional<std::string> visible_name(Display* d, Window w) {
    return read_property(d, w, intern(d, "_NET_WM_VISIBLE_NAME"), intern(d, "UTF8_STRING"));
}

struct title_case {
    const char* what;
    property_setter properties;
    std::string title;
    // Shown from WM_NAME: pagers that read UTF-8 names only find it as the
    // visible name. A title from _NET_WM_NAME needs none.
    bool visible = false;
};

class client_titles : public text_test, public ::testing::WithParamInterface<title_case> {};

TEST_P(client_titles, come_out_as_clean_utf8) {
    auto w = client(GetParam().properties);
    EXPECT_TRUE(lists(GetParam().title));
    EXPECT_EQ(visible_name(dpy(), w->id()),
              GetParam().visible ? std::optional<std::string>(GetParam().title) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    sources, client_titles,
    ::testing::Values(
        title_case{"string_is_latin1",
                   [](Display* d, Window w) { set_text(d, w, "WM_NAME", "STRING", "Gr\xfc\xdf"); },
                   "Gr\u00fc\u00df", true},
        title_case{
            "utf8_string_wm_name",
            [](Display* d, Window w) { set_text(d, w, "WM_NAME", "UTF8_STRING", "\u65e5\u672c"); },
            "\u65e5\u672c", true},
        title_case{
            "compound_text_wm_name",
            [](Display* d, Window w) { set_text(d, w, "WM_NAME", "COMPOUND_TEXT", compound_text); },
            "Gr\u00fc\u00df \u65e5\u672c", true},
        title_case{"net_wm_name_comes_first",
                   [](Display* d, Window w) {
                       set_text(d, w, "WM_NAME", "STRING", "plain");
                       set_text(d, w, "_NET_WM_NAME", "UTF8_STRING",
                                "\u03a9\u03bc\u03ad\u03b3\u03b1");
                   },
                   "\u03a9\u03bc\u03ad\u03b3\u03b1"},
        title_case{"net_wm_name_of_another_type_is_ignored",
                   [](Display* d, Window w) {
                       set_text(d, w, "WM_NAME", "STRING", "plain");
                       set_text(d, w, "_NET_WM_NAME", "STRING", "not this");
                   },
                   "plain", true},
        title_case{"invalid_utf8_is_replaced",
                   [](Display* d, Window w) {
                       set_text(d, w, "_NET_WM_NAME", "UTF8_STRING", "a\xff(\xe6\x97)\xc0\xaf");
                   },
                   "a" + fffd + "(" + fffd + ")" + fffd + fffd},
        title_case{"controls_are_replaced",
                   [](Display* d, Window w) {
                       set_text(d, w, "_NET_WM_NAME", "UTF8_STRING", "tab\there\x1b[m\x7f");
                   },
                   "tab" + fffd + "here" + fffd + "[m" + fffd},
        title_case{"latin1_controls_are_replaced",
                   [](Display* d, Window w) { set_text(d, w, "WM_NAME", "STRING", "a\tb"); },
                   "a" + fffd + "b", true},
        // 150 three-byte characters: the first 400 bytes are read, and the
        // character cut at byte 400 is left out, not shown broken.
        title_case{"a_long_title_is_cut_between_characters",
                   [](Display* d, Window w) {
                       std::string t;
                       for (int i = 0; i < 150; ++i)
                           t += "\u65e5";
                       set_text(d, w, "_NET_WM_NAME", "UTF8_STRING", t);
                   },
                   [] {
                       std::string t;
                       for (int i = 0; i < 133; ++i)
                           t += "\u65e5";
                       return t;
                   }()},
        // In COMPOUND_TEXT the third character straddles byte 400: the
        // property is converted whole and its UTF-8 cut at 400 bytes.
        title_case{"a_long_compound_text_is_converted_whole_and_cut",
                   [](Display* d, Window w) {
                       std::string t(391, 'x');
                       t += "\x1b$)B\xc6\xfc\xcb\xdc";
                       for (int i = 0; i < 5; ++i)
                           t += "\xc6\xfc";
                       set_text(d, w, "WM_NAME", "COMPOUND_TEXT", t);
                   },
                   std::string(391, 'x') + "\u65e5\u672c\u65e5", true}),
    [](const ::testing::TestParamInfo<title_case>& info) { return info.param.what; });

TEST_F(text_test, titles_follow_both_properties_at_run_time) {
    auto w = client([](Display* d, Window w) { set_text(d, w, "WM_NAME", "STRING", "first"); });
    ASSERT_TRUE(lists("first"));
    set_text(dpy(), w->id(), "_NET_WM_NAME", "UTF8_STRING", "zweite \u00fc");
    EXPECT_TRUE(lists("zweite \u00fc"));
    set_text(dpy(), w->id(), "_NET_WM_NAME", "UTF8_STRING", "\u65e5\u672c");
    EXPECT_TRUE(lists("\u65e5\u672c"));
    // Without _NET_WM_NAME, WM_NAME counts again, whatever its type.
    XDeleteProperty(dpy(), w->id(), intern(dpy(), "_NET_WM_NAME"));
    XFlush(dpy());
    EXPECT_TRUE(lists("first"));
    set_text(dpy(), w->id(), "WM_NAME", "COMPOUND_TEXT", compound_text);
    EXPECT_TRUE(lists("Gr\u00fc\u00df \u65e5\u672c"));
}

TEST_F(text_test, a_real_xterm_title_in_compound_text_is_read) {
    spawn_options o;
    o.argv = {"xterm", "-T", "Gr\u00fc\u00dfe \u2014 \u65e5\u672c"};
    o.env = {{"DISPLAY", server().name()}, {"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}};
    process xterm(o);
    EXPECT_TRUE(lists("Gr\u00fc\u00dfe \u2014 \u65e5\u672c"));
}

TEST_F(text_test, the_visible_name_is_the_users_title_else_a_title_from_wm_name) {
    // A name left by an earlier run of a manager does not hold: the title
    // from WM_NAME takes its place.
    auto w = client([](Display* d, Window w) {
        set_text(d, w, "WM_NAME", "STRING", "own");
        set_text(d, w, "_NET_WM_VISIBLE_NAME", "UTF8_STRING", "stale");
    });
    ASSERT_TRUE(lists("own"));
    EXPECT_EQ(visible_name(dpy(), w->id()), "own");
    ASSERT_EQ(remote("title Gr\u00fc\u00dfe \u65e5\u672c"), no_text());
    EXPECT_TRUE(lists("Gr\u00fc\u00dfe \u65e5\u672c"));
    EXPECT_EQ(visible_name(dpy(), w->id()), "Gr\u00fc\u00dfe \u65e5\u672c");
    // `select` and `info` speak the same UTF-8.
    EXPECT_EQ(remote("select Gr\u00fc\u00df"), no_text());
    std::optional<remote_reply> info = remote("info");
    ASSERT_TRUE(info);
    EXPECT_NE(info->text.find("Gr\u00fc\u00dfe \u65e5\u672c"), std::string::npos) << info->text;
    // A new WM_NAME does not beat the user's title.
    set_text(dpy(), w->id(), "WM_NAME", "STRING",
             "Gr\xfc\xdf"
             "er");
    ASSERT_TRUE(remote("sdump")); // a barrier: the change was read before it
    EXPECT_EQ(visible_name(dpy(), w->id()), "Gr\u00fc\u00dfe \u65e5\u672c");

    // The prompt answered with an empty line: the client's own title again.
    auto prompt = start("title");
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    keys::tap(dpy(), XK_Return);
    EXPECT_FALSE(prompt->finish(10s).timed_out());
    EXPECT_TRUE(lists("Gr\u00fc\u00dfer"));
    EXPECT_EQ(visible_name(dpy(), w->id()), "Gr\u00fc\u00dfer");

    // Once the client names itself in UTF-8, pagers read that.
    set_text(dpy(), w->id(), "_NET_WM_NAME", "UTF8_STRING", "\u03a9");
    EXPECT_TRUE(lists("\u03a9"));
    EXPECT_EQ(visible_name(dpy(), w->id()), std::nullopt);
    // And a WM_NAME of its own then changes nothing.
    set_text(dpy(), w->id(), "WM_NAME", "STRING", "other");
    ASSERT_TRUE(remote("sdump"));
    EXPECT_EQ(visible_name(dpy(), w->id()), std::nullopt);
}

// A user whose locale is not UTF-8: a client's WM_NAME in the locale's own
// encoding (here KOI8-R) is shown, and published, in UTF-8.
class koi8_locale_text_test : public text_test {
  protected:
    void SetUp() override {
        locales_ = std::filesystem::temp_directory_path() /
                   ("paneward-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(locales_);
        const std::string made = (locales_ / "ru_RU.KOI8-R").string();
        if (run_program({"localedef", "-i", "ru_RU", "-f", "KOI8-R", made}).exit_code() != 0 ||
            !std::filesystem::exists(made))
            GTEST_SKIP() << "localedef cannot make ru_RU.KOI8-R (the locales package is missing)";
        text_test::SetUp();
    }
    void TearDown() override {
        text_test::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(locales_, ignored);
    }
    void adjust_manager(manager_options& o) const override {
        o.env.push_back({"LOCPATH", locales_.string()});
        o.env.push_back({"LC_ALL", std::nullopt});
        o.env.push_back({"LANG", "ru_RU.KOI8-R"});
    }

  private:
    std::filesystem::path locales_;
};

TEST_F(koi8_locale_text_test, a_title_in_the_locales_encoding_is_published_in_utf8) {
    // "Привет" in KOI8-R.
    auto w = client([](Display* d, Window w) {
        set_text(d, w, "WM_NAME", "KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4");
    });
    EXPECT_TRUE(lists("\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(visible_name(dpy(), w->id()), "\u041f\u0440\u0438\u0432\u0435\u0442");
}

// The default core font: Cyrillic from its ISO 10646 variant, one 9-pixel
// cell per character (not per byte), each cell with its own glyph.
TEST_F(text_test, a_non_latin_title_is_drawn_one_glyph_per_character) {
    bar_font font(dpy());
    ASSERT_TRUE(font.loaded());
    const std::string title = "\u041f\u0440\u0438\u0432\u0435\u0442"; // 6 characters, 12 bytes
    auto w =
        client([&](Display* d, Window w) { set_text(d, w, "_NET_WM_NAME", "UTF8_STRING", title); });
    ASSERT_TRUE(lists(title));
    ASSERT_EQ(remote("windows", true), no_text());
    // "0*" and the title, 9 pixels a character, padding 4 each side.
    placed_window expected = font.bar_for({"0*123456"});
    expected = bar_helpers::northeast(expected, 0, DisplayWidth(dpy(), DefaultScreen(dpy())));
    const Window bar = wait_for_window_at(dpy(), root(), expected);
    ASSERT_NE(bar, None);
    window_image image(dpy(), bar, expected.width, expected.height);
    ASSERT_TRUE(image.valid());
    // The list is highlighted: the current window's entry is drawn inverted,
    // so ink is the pixel that differs from the cell's corner.
    std::set<std::string> glyphs;
    for (int k = 0; k < 6; ++k) {
        const int left = 4 + (2 + k) * 9;
        std::string cell;
        int ink = 0;
        const unsigned long paper = image.pixel(left, 0);
        for (int y = 0; y < expected.height; ++y)
            for (int x = left; x < left + 9; ++x) {
                const bool on = image.pixel(x, y) != paper;
                ink += on;
                cell += on ? '#' : '.';
            }
        EXPECT_GT(ink, 5) << "character " << k << " is blank";
        glyphs.insert(cell);
    }
    EXPECT_EQ(glyphs.size(), 6u) << "some characters were drawn with the same glyph";
}

struct font_case {
    std::string name;
    bool loads;
};

TEST_F(text_test, fonts_by_pattern_load_and_unknown_ones_keep_the_old_font) {
    const font_case cases[] = {
        {"\"DejaVu Sans Mono-12\"", true},
        {"monospace:size=12", true},
        {"\"xft:DejaVu Sans\"", true},
        {"\"No Such Family-12\"", false},
        {"xft:9x15bold", false},
        {"xft:", false},
        {"no-such-core-font-anywhere", false},
        // A core font with no ISO 10646 variant: it is drawn alone.
        {"12x24", true},
        {"fixed", true},
    };
    std::string current = "9x15bold";
    for (const font_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<remote_reply> r = remote("set font " + c.name);
        if (c.loads) {
            EXPECT_EQ(r, no_text());
            current = c.name.front() == '"' ? c.name.substr(1, c.name.size() - 2) : c.name;
        } else {
            EXPECT_EQ(r, fail("deffont: unknown font"));
        }
        EXPECT_EQ(remote("set font"), ok(current));
    }
    // "fixed" stayed a core font: 6 pixels a character, 13 a line.
    std::optional<placed_window> b = echo("hello");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 5 * 6 + 8);
    EXPECT_EQ(b->height, 13);
}

TEST_F(text_test, a_font_of_absurd_size_is_refused_before_anything_is_drawn_with_it) {
    // Each glyph would be rendered at that size, for minutes, on every text.
    for (const std::string name :
         {"\"DejaVu Sans Mono:pixelsize=32767\"", "xft:monospace:pixelsize=5000"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(remote("set font " + name), fail("deffont: font too large"));
        EXPECT_EQ(remote("set font"), ok("9x15bold"));
        EXPECT_EQ(remote("echo still drawn at once"), no_text());
    }
    EXPECT_EQ(remote("set font \"DejaVu Sans Mono:pixelsize=200\""), no_text());
}

// Xft with fontconfig's fallback: a larger, anti-aliased bar sized by the
// font's own metrics, and CJK drawn from another font, a glyph a character.
TEST_F(text_test, an_xft_font_sizes_the_bar_and_draws_cjk_by_fallback) {
    const program_result cjk = run_program({"fc-list", ":lang=ja", "family"}, 10s);
    if (cjk.exit_code() != 0 || cjk.out.empty())
        GTEST_SKIP() << "no font for Japanese installed (scripts/deps.sh installs one)";
    ASSERT_EQ(remote("set font \"DejaVu Sans Mono:pixelsize=24\""), no_text());
    std::optional<placed_window> latin = echo("hello");
    ASSERT_TRUE(latin);
    EXPECT_GE(latin->height, 24);
    EXPECT_LE(latin->height, 36);
    EXPECT_GT(latin->width, 5 * 12 + 8);

    // The same bytes read as Latin-1 are six characters; as UTF-8 two.
    std::optional<placed_window> bytes = echo("\u00e6\u2014\u00a5\u00e6\u0153\u00ac");
    std::optional<placed_window> cjk_bar = echo("\u65e5\u672c");
    ASSERT_TRUE(bytes && cjk_bar);
    EXPECT_LT(cjk_bar->width, bytes->width);

    window_image image(dpy(), cjk_bar->id, cjk_bar->width, cjk_bar->height);
    ASSERT_TRUE(image.valid());
    const unsigned long paper = image.pixel(0, 0);
    const unsigned long pen = BlackPixel(dpy(), DefaultScreen(dpy()));
    const int middle = cjk_bar->width / 2;
    int ink_left = 0, ink_right = 0, grey = 0;
    for (int y = 0; y < cjk_bar->height; ++y)
        for (int x = 0; x < cjk_bar->width; ++x) {
            const unsigned long p = image.pixel(x, y);
            if (p == paper)
                continue;
            (x < middle ? ink_left : ink_right) += 1;
            grey += p != pen;
        }
    EXPECT_GT(ink_left, 20) << "the first character is blank";
    EXPECT_GT(ink_right, 20) << "the second character is blank";
    EXPECT_GT(grey, 0) << "no anti-aliased pixels";
}

TEST_F(text_test, the_prompt_types_and_deletes_characters_beyond_ascii) {
    type_and_delete_beyond_ascii();
}

// In the C locale the manager still reads and types UTF-8.
class c_locale_text_test : public text_test {
  protected:
    void adjust_manager(manager_options& o) const override {
        o.env.push_back({"LC_ALL", "C"});
        o.env.push_back({"LANG", "C"});
    }
};

TEST_F(c_locale_text_test, titles_and_typing_are_utf8_all_the_same) {
    auto w = client(
        [](Display* d, Window w) { set_text(d, w, "WM_NAME", "COMPOUND_TEXT", compound_text); });
    EXPECT_TRUE(lists("Gr\u00fc\u00df \u65e5\u672c"));
    type_and_delete_beyond_ascii();
}

} // namespace
