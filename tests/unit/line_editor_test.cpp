// The line editor without a server: edits, kill and yank, completion cycling,
// the input window's geometry, the prompt argument, and shell quoting.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "keys/keyboard.h"
#include "language/interpreter.h"
#include "prompt/input.h"
#include "prompt/shell_completion.h"

namespace {

// The editor's selection, kept here instead of on a server.
std::optional<std::string> held_selection;
// Copies exactly n bytes, so the killed text needs no terminator and a zero byte inside it would
// be kept.
void store_held(const char* chars, std::size_t n) {
    held_selection = std::string(chars, n);
}
// Empty until something is stored. The case "yank with no selection flashes" relies on that:
// control y then reports "nothing" and leaves the line alone.
std::optional<std::string> fetch_held() {
    return held_selection;
}
// The order matters: the storing function first, the fetching one second. Lines are given its
// address, so it lives at namespace scope and outlasts them.
const selection_access test_selection = {store_held, fetch_held};

// One key: a keysym, modifiers in the program's encoding, the key's text.
struct key {
    // Comes first, so that {XK_Left} alone makes a key with no modifiers and no text.
    KeySym sym;
    unsigned int mods = 0;
    std::string text = "";
};

// The cast through unsigned char keeps a byte above 127 from being sign-extended: where char is
// signed, '\xe9' would otherwise turn into a huge keysym instead of 0xe9.
key typed(char c) {
    return {static_cast<KeySym>(static_cast<unsigned char>(c)), 0, std::string(1, c)};
}

// Makes one key per byte, so it suits ASCII. A character of several UTF-8 bytes has to be written
// as a single key with its whole text, as the case with 0x10065e5 does.
std::vector<key> typing(const std::string& s) {
    std::vector<key> keys;
    for (char c : s)
        keys.push_back(typed(c));
    return keys;
}

constexpr unsigned C = mod_control;
constexpr unsigned M = mod_meta;

// The value of the result is the index here, so the names must stay in the order in which
// edit_result declares its values. A new value needs its name at the same position, or the cases
// compare against the wrong word.
const char* name_of(edit_result r) {
    static const char* names[] = {"inserted", "deleted", "moved",  "completed",
                                  "aborted",  "done",    "nothing"};
    return names[static_cast<int>(r)];
}

// One row of the table: a starting line, the keys pressed on it and the state they must leave. The
// row's description also becomes the test's name.
struct edit_case {
    const char* what;
    std::string initial;
    std::vector<key> keys;
    std::string text;                     // after the keys
    std::size_t cursor;                   // after the keys
    // Results of earlier keys are dropped. A row that has to check an intermediate result needs a
    // shorter key list of its own.
    const char* last;                     // result of the last key
    // Left empty, it asserts that nothing was stored at all, which differs from storing an empty
    // string.
    std::optional<std::string> selection; // what was killed, if anything
};

class line_editor : public testing::TestWithParam<edit_case> {
  protected:
    void SetUp() override {
        // The held text is a global and outlives a test. Without this, a word killed in one case
        // would still be there for the yank that expects none, and for the rows that expect no
        // selection.
        held_selection.reset();
        reset_state();
    }
};

TEST_P(line_editor, keys_edit_the_line) {
    const edit_case& c = GetParam();
    // The cursor starts behind the initial text, which is why many rows begin with Home or Left.
    prompt_line line = make_prompt_line("> ", c.initial, no_candidates, &test_selection);
    edit_result last = edit_result::nothing;
    for (const key& k : c.keys)
        last = edit_line(line, k.sym, k.mods, k.text);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.cursor, c.cursor);
    // Compared by name so that a failure prints a word such as "moved" instead of a bare number.
    // STREQ is needed because both sides are C strings, and plain equality would compare pointers.
    EXPECT_STREQ(name_of(last), c.last);
    EXPECT_EQ(held_selection, c.selection);
}

const key Left{XK_Left}, Right{XK_Right}, Home{XK_Home}, End{XK_End}, BackSpace{XK_BackSpace},
    Delete{XK_Delete};

// Similar keys differ at the edges, and the rows pin this down. With nothing to remove, control d,
// delete, backspace and control u report "nothing", while control k, meta d and meta backspace
// report "deleted", yet leave the selection untouched. Word kills take the separators they cross:
// in "exec xterm -e", Home and meta f put the cursor at 4, then meta d removes bytes 4 to 9, "
// xterm", and leaves "exec -e" with the cursor still at 4.
INSTANTIATE_TEST_SUITE_P(
    cases, line_editor,
    testing::Values(
        edit_case{
            "return keeps the initial text", "Name: x", {{XK_Return}}, "Name: x", 7, "done", {}},
        edit_case{"keypad enter submits", "", {{XK_KP_Enter}}, "", 0, "done", {}},
        edit_case{"escape aborts", "abc", {{XK_Escape}}, "abc", 3, "aborted", {}},
        edit_case{"control g aborts", "abc", {{XK_g, C}}, "abc", 3, "aborted", {}},
        edit_case{"up has no history", "abc", {{XK_Up}}, "abc", 3, "nothing", {}},
        edit_case{"down has no history", "abc", {{XK_Down}}, "abc", 3, "nothing", {}},
        edit_case{"control p and n have none either",
                  "abc",
                  {{XK_p, C}, {XK_n, C}},
                  "abc",
                  3,
                  "nothing",
                  {}},
        edit_case{
            "typing inserts at the cursor", "ac", {Left, typed('b')}, "abc", 2, "inserted", {}},
        edit_case{
            "a key without text inserts nothing", "ab", {{XK_F5, 0, ""}}, "ab", 2, "inserted", {}},
        edit_case{"a modified key outside the table does nothing",
                  "ab",
                  {{XK_x, C, "\x18"}},
                  "ab",
                  2,
                  "nothing",
                  {}},
        edit_case{"right at the end does nothing", "ab", {Right}, "ab", 2, "nothing", {}},
        edit_case{"left at the start does nothing", "ab", {Home, Left}, "ab", 0, "nothing", {}},
        edit_case{"control b and f move",
                  "abc",
                  {{XK_b, C}, {XK_b, C}, {XK_f, C}},
                  "abc",
                  2,
                  "moved",
                  {}},
        edit_case{"control a and e", "abc", {{XK_a, C}}, "abc", 0, "moved", {}},
        edit_case{"end from the start", "abc", {Home, End}, "abc", 3, "moved", {}},
        edit_case{"meta b goes to the start of the word",
                  "exec  xterm",
                  {{XK_b, M}},
                  "exec  xterm",
                  6,
                  "moved",
                  {}},
        edit_case{"meta b twice skips the separators",
                  "exec  xterm",
                  {{XK_b, M}, {XK_b, M}},
                  "exec  xterm",
                  0,
                  "moved",
                  {}},
        edit_case{"meta b at the start still moves", "ab", {Home, {XK_b, M}}, "ab", 0, "moved", {}},
        edit_case{"meta f ends after the next word",
                  "ab -- cd",
                  {Home, {XK_f, M}, {XK_f, M}},
                  "ab -- cd",
                  8,
                  "moved",
                  {}},
        edit_case{"meta f at the end still moves", "ab", {{XK_f, M}}, "ab", 2, "moved", {}},
        edit_case{
            "control d deletes under the cursor", "abc", {Home, {XK_d, C}}, "bc", 0, "deleted", {}},
        edit_case{"control d at the end flashes", "abc", {{XK_d, C}}, "abc", 3, "nothing", {}},
        edit_case{"delete at the end flashes", "abc", {Delete}, "abc", 3, "nothing", {}},
        edit_case{"backspace deletes before the cursor",
                  "abc",
                  {Left, BackSpace},
                  "ac",
                  1,
                  "deleted",
                  {}},
        edit_case{
            "backspace at the start flashes", "abc", {Home, BackSpace}, "abc", 0, "nothing", {}},
        edit_case{"meta d at the end reports deleted", "abc", {{XK_d, M}}, "abc", 3, "deleted", {}},
        edit_case{"meta d kills to the end of the next word",
                  "exec xterm -e",
                  {Home, {XK_f, M}, {XK_d, M}},
                  "exec -e",
                  4,
                  "deleted",
                  std::string(" xterm")},
        edit_case{"meta backspace kills the previous word",
                  "exec xterm",
                  {{XK_BackSpace, M}},
                  "exec ",
                  5,
                  "deleted",
                  std::string("xterm")},
        edit_case{"meta backspace at the start reports deleted",
                  "ab",
                  {Home, {XK_BackSpace, M}},
                  "ab",
                  0,
                  "deleted",
                  {}},
        edit_case{"a killed word comes back with control y",
                  "exec xterm",
                  {{XK_BackSpace, M}, {XK_y, C}},
                  "exec xterm",
                  10,
                  "inserted",
                  std::string("xterm")},
        edit_case{"control k cuts at the cursor",
                  "abcdef",
                  {Left, Left, {XK_k, C}},
                  "abcd",
                  4,
                  "deleted",
                  std::string("ef")},
        edit_case{
            "control k at the end reports deleted", "ab", {{XK_k, C}}, "ab", 2, "deleted", {}},
        edit_case{"control u kills before the cursor",
                  "abcdef",
                  {Left, {XK_u, C}},
                  "f",
                  0,
                  "deleted",
                  std::string("abcde")},
        edit_case{
            "control u at the start flashes", "ab", {Home, {XK_u, C}}, "ab", 0, "nothing", {}},
        edit_case{"yank with no selection flashes", "ab", {{XK_y, C}}, "ab", 2, "nothing", {}},
        edit_case{"bytes above 127 separate words",
                  "a\xe9\xe9z",
                  {{XK_b, M}},
                  "a\xe9\xe9z",
                  3,
                  "moved",
                  {}},
        // UTF-8: "ü" is two bytes, "日" and "—" three.
        edit_case{"left steps over a whole character",
                  "a\u00fc\u65e5",
                  {Left},
                  "a\u00fc\u65e5",
                  3,
                  "moved",
                  {}},
        edit_case{"right steps over a whole character",
                  "a\u00fc\u65e5",
                  {Home, Right, Right},
                  "a\u00fc\u65e5",
                  3,
                  "moved",
                  {}},
        edit_case{"backspace deletes a whole character",
                  "a\u00fc\u65e5",
                  {BackSpace},
                  "a\u00fc",
                  3,
                  "deleted",
                  {}},
        edit_case{"delete deletes a whole character",
                  "a\u00fc\u65e5",
                  {Home, Right, {XK_Delete}},
                  "a\u65e5",
                  1,
                  "deleted",
                  {}},
        edit_case{"a key's UTF-8 text is inserted whole",
                  "ab",
                  {Left, {0x10065e5, 0, "\u65e5"}},
                  "a\u65e5b",
                  4,
                  "inserted",
                  {}},
        edit_case{"letters beyond ASCII are word characters",
                  "x Gr\u00fc\u00dfe",
                  {{XK_b, M}},
                  "x Gr\u00fc\u00dfe",
                  2,
                  "moved",
                  {}},
        edit_case{"punctuation beyond ASCII separates words",
                  "Gr\u00fc\u00dfe\u2014\u65e5\u672c",
                  {{XK_b, M}, {XK_d, M}},
                  "Gr\u00fc\u00dfe\u2014",
                  10,
                  "deleted",
                  {"\u65e5\u672c"}}),
    [](const testing::TestParamInfo<edit_case>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name and wants
        // each name once. Two descriptions that differ just in punctuation would therefore
        // collide.
        std::string name;
        // isalnum is undefined for negative values other than EOF, hence the cast.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Ignores the prefix and offers all three names, so picking the matching ones is left to the
// editor.
std::vector<std::string> utf8_names(const std::string&) {
    return {"Gr\u00f6\u00dfe", "Gr\u00fc\u00dfe", "\u65e5\u672c"};
}

TEST(line_editor_completion, completes_over_utf8_names) {
    prompt_line line = make_prompt_line(":", "gR\u00fc", utf8_names, &test_selection);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::completed);
    EXPECT_EQ(line.text, "Gr\u00fc\u00dfe");
    // A fresh line also drops the completion cycle of the first one.
    line = make_prompt_line(":", "\u65e5", utf8_names, &test_selection);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::completed);
    EXPECT_EQ(line.text, "\u65e5\u672c");
    // Six bytes for two characters: the cursor has to land behind the last byte, not at the
    // character count.
    EXPECT_EQ(line.cursor, line.text.size());
}

// The capacity counts a terminating byte. It starts at 3 + 100 = 103, enough for 102 characters.
// The 103rd needs 104 bytes, so the buffer grows by the one inserted byte plus 100, to 204.
TEST(line_editor_buffer, grows_by_the_inserted_length_plus100) {
    prompt_line line = make_prompt_line(":", "abc", no_candidates, &test_selection);
    EXPECT_EQ(line.capacity, 103u);
    insert_text(line, std::string(99, 'x')); // 102 characters fit in 103 bytes
    EXPECT_EQ(line.capacity, 103u);
    insert_text(line, "y");
    EXPECT_EQ(line.capacity, 204u);
    EXPECT_EQ(line.text.size(), 103u);
    EXPECT_EQ(line.cursor, 103u);
}

TEST(line_editor_buffer, yank_stops_at_a_zero_byte) {
    // The explicit length is what gets the zero byte into the string; built from the literal
    // alone, it would end at "ab" and the test would show nothing.
    held_selection = std::string("ab\0cd", 5);
    prompt_line line = make_prompt_line(":", "", no_candidates, &test_selection);
    EXPECT_EQ(yank(line), edit_result::inserted);
    EXPECT_EQ(line.text, "ab");
}

// ---------------------------------------------------------------------------
// completion

class completion : public testing::Test {
  protected:
    // Clears aliases left by earlier tests, which would come first in the cycles expected here.
    void SetUp() override { reset_state(); }
    // Cleans up again so that an alias defined in one of these tests does not reach tests outside
    // this fixture.
    void TearDown() override { reset_state(); }

    // Presses the keys and gives the text after each.
    static std::vector<std::string> texts(prompt_line& line, const std::vector<key>& keys) {
        std::vector<std::string> seen;
        for (const key& k : keys) {
            // The line is changed in place, so a later call goes on with the same completion
            // cycle. The result of the key is dropped; tests that need it call edit_line
            // themselves.
            edit_line(line, k.sym, k.mods, k.text);
            seen.push_back(line.text);
        }
        return seen;
    }
};

// XK_ISO_Left_Tab is the keysym X commonly delivers for shift and Tab, so going backward needs no
// modifier here.
const key Tab{XK_Tab}, BackTab{XK_ISO_Left_Tab};

// The expected order is that of the command list, not the alphabet: "gnewbg" stands before "gnew".
// The fourth Tab wraps round to the first match.
TEST_F(completion, tab_cycles_through_the_commands_in_list_order) {
    prompt_line line = make_prompt_line(":", "", command_candidates, &test_selection);
    texts(line, typing("gn"));
    EXPECT_EQ(texts(line, {Tab, Tab, Tab, Tab}),
              (std::vector<std::string>{"gnext ", "gnewbg ", "gnew ", "gnext "}));
    // Six bytes of "gnext ", so the cursor stands behind the space and an argument can be typed at
    // once.
    EXPECT_EQ(line.cursor, 6u);
}

// Backward from the typed text wraps to the last match, "gnew ". The second step goes to "gnewbg
// ", and a forward Tab returns to "gnew ", so both directions share one position in the cycle.
TEST_F(completion, backward_tab_starts_from_the_last) {
    prompt_line line = make_prompt_line(":", "", command_candidates, &test_selection);
    texts(line, typing("gn"));
    EXPECT_EQ(texts(line, {BackTab, BackTab, Tab}),
              (std::vector<std::string>{"gnew ", "gnewbg ", "gnew "}));
}

TEST_F(completion, aliases_come_first) {
    // The alias has to exist before the first Tab, since that is when the candidates are fetched.
    define_alias("gnome", "echo hi");
    prompt_line line = make_prompt_line(":", "gn", command_candidates, &test_selection);
    EXPECT_EQ(texts(line, {Tab, Tab}), (std::vector<std::string>{"gnome ", "gnext "}));
}

// The typed letters are replaced, not extended: "GNE" becomes "gnext " and not "GNExt ".
TEST_F(completion, matches_without_case_and_inserts_the_candidate_as_it_is) {
    prompt_line line = make_prompt_line(":", "GNE", command_candidates, &test_selection);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::completed);
    EXPECT_EQ(line.text, "gnext ");
}

TEST_F(completion, text_after_the_cursor_stays_behind_the_candidate) {
    prompt_line line = make_prompt_line(":", "echo hello", command_candidates, &test_selection);
    // Splits the line into the prefix "ec" and the rest "ho hello". The prefix becomes "echo ",
    // the rest follows unchanged, and the cursor stops between them at 5.
    line.cursor = 2;
    edit_line(line, XK_Tab, 0, "");
    EXPECT_EQ(line.text, "echo ho hello");
    EXPECT_EQ(line.cursor, 5u);
}

// With one match the second Tab would put the same text back, so it reports "nothing" and the line
// keeps its single trailing space.
TEST_F(completion, a_single_match_only_flashes_the_second_time) {
    prompt_line line = make_prompt_line(":", "unali", command_candidates, &test_selection);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::completed);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::nothing);
    EXPECT_EQ(line.text, "unalias ");
}

// Without a match the typed text must survive. The second line checks an empty prefix with
// no_candidates, which must not count as a completion either.
TEST_F(completion, no_match_flashes) {
    prompt_line line = make_prompt_line(":", "zzz", command_candidates, &test_selection);
    EXPECT_EQ(edit_line(line, XK_Tab, 0, ""), edit_result::nothing);
    EXPECT_EQ(line.text, "zzz");
    prompt_line empty = make_prompt_line(":", "", no_candidates, &test_selection);
    EXPECT_EQ(edit_line(empty, XK_Tab, 0, ""), edit_result::nothing);
}

// A source that remembers what it was asked.
std::vector<std::string> asked;
// Returns the same four names for any prefix, "beta" included, which shows that the editor filters
// them itself. They have no trailing space, and none is added on insertion.
std::vector<std::string> recording_source(const std::string& prefix) {
    asked.push_back(prefix);
    return {"alpha", "Alps", "beta", "alto"};
}

TEST_F(completion, an_edit_starts_a_new_cycle_from_the_text_before_the_cursor) {
    // The record is a global, so it must be emptied before the calls are counted.
    asked.clear();
    prompt_line line = make_prompt_line(">", "al", recording_source, &test_selection);
    EXPECT_EQ(texts(line, {Tab, Tab, Tab, Tab}),
              (std::vector<std::string>{"alpha", "Alps", "alto", "alpha"}));
    // Only the first Tab asked the source.
    EXPECT_EQ(asked, std::vector<std::string>{"al"});
    // Moving the cursor is an edit: the next Tab completes "alp" anew.
    texts(line, {Left, Left});
    // After four Tabs the line is "alpha". Two steps left put the cursor at 3, so the prefix is
    // "alp" and "ha" stays behind it. "alpha" gives "alphaha" and "Alps" gives "Alpsha"; "alto" no
    // longer matches.
    EXPECT_EQ(texts(line, {Tab, Tab}), (std::vector<std::string>{"alphaha", "Alpsha"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"al", "alp"}));
}

// ---------------------------------------------------------------------------
// The input window's geometry, with a fixed-width font of 9 pixels

bar_metrics fixed_metrics() {
    bar_metrics m;
    // Looks at the count alone, so widths can be worked out by hand: "Name: " has six bytes and
    // measures 54.
    m.measure = [](const char*, int count) { return 9 * count; };
    m.line_height = 15;
    m.pad_x = 4;
    m.pad_y = 2;
    return m;
}

// The one-character text is far narrower than the 200 pixels of room, so the minimum decides: 54
// for the prompt plus 200. The text starts after the left padding and the prompt, at 58.
TEST(input_window, a_narrow_text_gets_the_prompt_width_plus_inputwidth) {
    prompt_line line = make_prompt_line("Name: ", "x", no_candidates, &test_selection);
    input_layout l = layout_input_window(line, fixed_metrics(), 9, 12, 3, 200);
    EXPECT_EQ(l.width, 54 + 200);
    EXPECT_EQ(l.height, 2 * 2 + 15);
    EXPECT_EQ(l.prompt_x, 4);
    EXPECT_EQ(l.text_x, 4 + 54);
    EXPECT_EQ(l.baseline, 12 + 2);
    // At the end the cursor is a space wide.
    EXPECT_EQ(l.cursor, (bar_box{4 + 54 + 9, 2, 9, 15}));
}

// The text needs 360 pixels, more than the 200 given, so the width is the sum of its parts: prompt
// 9, padding on both sides 8, room for a cursor behind the text 9, and the text 360, 386 in all.
TEST(input_window, a_wide_text_grows_the_window) {
    prompt_line line = make_prompt_line(":", std::string(40, 'a'), no_candidates, &test_selection);
    // Moves the cursor into the text: it must stand three characters in, at 4 + 9 + 27 = 40, while
    // the width still follows the whole text.
    line.cursor = 3;
    input_layout l = layout_input_window(line, fixed_metrics(), 9, 12, 3, 200);
    EXPECT_EQ(l.width, 9 + 2 * 4 + 9 + 40 * 9);
    EXPECT_EQ(l.cursor, (bar_box{4 + 9 + 27, 2, 9, 15}));
}

// The text alone would measure 900000 pixels. X11 sends window sizes and coordinates in 16 bits,
// signed for coordinates, so both the width and the cursor at the far end must be held to 32767.
TEST(input_window, a_huge_text_stays_within_the_protocols_sizes) {
    prompt_line line =
        make_prompt_line(":", std::string(100000, 'a'), no_candidates, &test_selection);
    input_layout l = layout_input_window(line, fixed_metrics(), 9, 12, 3, 200);
    EXPECT_LE(l.width, 32767);
    EXPECT_LE(l.cursor.x, 32767);
}

// ---------------------------------------------------------------------------
// The prompt command's argument

struct prompt_case {
    // Empty means that no argument was given, which yields the prompt ":".
    std::optional<std::string> argument;
    std::string prompt;
    std::string initial;
};

// The colon stays with the prompt, and what follows is kept as it is, so "Name: x" leaves " x"
// with its space. Later colons belong to the initial text, and without a colon the whole argument
// is the prompt.
TEST(prompt_argument, splits_after_the_first_colon) {
    const prompt_case cases[] = {
        {std::nullopt, ":", ""}, {"Name: x", "Name:", " x"},
        {"Name", "Name", ""},    {"a:b:c", "a:", "b:c"},
        {":", ":", ""},
    };
    for (const prompt_case& c : cases) {
        prompt_parts p = split_prompt_argument(c.argument);
        EXPECT_EQ(p.prompt, c.prompt) << c.argument.value_or("(none)");
        EXPECT_EQ(p.initial, c.initial) << c.argument.value_or("(none)");
    }
}

// ---------------------------------------------------------------------------
// Shell completion

TEST(shell_completion, quotes_the_prefix_as_one_literal_word) {
    // Inside single quotes the shell takes every character literally except the quote itself. That
    // one is written by closing the word, adding an escaped quote and opening it again, so "it's"
    // becomes 'it'\''s'. An empty prefix still gives '' so that it remains a word, and text from a
    // zero byte on is dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"xte", "'xte'"},
        {"it's", "'it'\\''s'"},
        {"$(id)`id`;|&\\\"\n", "'$(id)`id`;|&\\\"\n'"},
        {std::string("ab\0; rm x", 9), "'ab'"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(shell_quote(text), quoted);
}

// Hostile prefixes reach the listing as text: nothing they spell is run.
TEST(shell_completion, a_prefix_never_changes_the_command) {
    // A writable array, because mkdtemp replaces the six X characters in place. The directory is
    // new, so the marker file cannot exist beforehand.
    char dir_template[] = "/tmp/pw-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    // Must follow mkdtemp, which fills in the final directory name.
    const std::string marker = std::string(dir_template) + "/ran";
    // Each entry uses a different piece of shell syntax, such as a closing quote, a substitution
    // or a newline, and would create the marker if the shell acted on it.
    const std::string hostile[] = {
        "'; touch " + marker + "; '",   "$(touch " + marker + ")", "`touch " + marker + "`",
        "\"; touch " + marker + "; \"", "x\ntouch " + marker,      "-x; touch " + marker,
        "\\'; touch " + marker + " #",
    };
    for (const std::string& prefix : hostile) {
        EXPECT_TRUE(shell_candidates(prefix).empty()) << prefix;
        struct stat st;
        // A failing stat is the wanted outcome: it means the marker was not created.
        EXPECT_NE(stat(marker.c_str(), &st), 0) << "ran something for: " << prefix;
        // Removes a marker that did appear, so that the following prefixes are judged on their own
        // and the directory is empty for rmdir, which refuses any other.
        unlink(marker.c_str());
    }
    rmdir(dir_template);
}

TEST(shell_completion, lists_matching_commands_sorted_with_a_space) {
    // The listing needs bash, so without it at either of the usual paths the test is skipped
    // instead of failing.
    if (access("/bin/bash", X_OK) != 0 && access("/usr/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    std::vector<std::string> names = shell_candidates("ech");
    ASSERT_FALSE(names.empty());
    // echo is a bash builtin, so the name can be expected whatever programs are installed.
    EXPECT_NE(std::find(names.begin(), names.end(), "echo "), names.end());
    for (const std::string& n : names) {
        // Other commands starting with "ech" may exist on the machine, so the test checks what
        // holds for each name and not the exact list.
        EXPECT_EQ(n.compare(0, 3, "ech"), 0) << n;
        EXPECT_EQ(n.back(), ' ') << n;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
