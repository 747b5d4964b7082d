// The interpreter: splitting and quoting, argument counts, aliases, hooks and command files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/xhelpers.h"
#include "language/hooks.h"
#include "language/interpreter.h"
#include "remote/server.h"
#include "screens/screen.h"

namespace {

// free_text_index is the index of the word that takes the rest of the line verbatim, quotes and
// blanks included; -1 means that no word does.
struct split_case {
    const char* text;
    int free_text_index;
    std::vector<std::string> words;
};

class interpreter_offline : public testing::Test {
  protected:
    // Aliases and hooks live in global state, so it is cleared before and after each test to keep
    // the definitions of one test out of the next.
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }

    // Runs a line and gives "1text", "0text", "1" / "0" without text, or "none".
    static std::string run(const std::string& line, bool interactive = false) {
        // A line without a command gives no result at all, which is different from a result
        // without text.
        auto r = run_command_line(interactive, line.c_str());
        if (!r)
            return "none";
        return std::string(r->success ? "1" : "0") + r->text.value_or("");
    }
};

} // namespace

// Blanks separate words in runs, a backslash takes the next character literally, and one at the
// very end is dropped. An open quote simply runs to the end of the text. From the free text index
// on nothing is interpreted, so at index 0 even the leading blanks stay. An index past the last
// word has no effect.
TEST(split_arguments, quoting_and_backslash_rules) {
    const split_case cases[] = {
        {"a b  c", -1, {"a", "b", "c"}},
        {" a", -1, {"", "a"}},
        {"a ", -1, {"a"}},
        {"\"two words\" next", -1, {"two words", "next"}},
        {"\"\"", -1, {""}},
        {"\"\" x", -1, {"", "x"}},
        {"a\\ b", -1, {"a b"}},
        {"\"q\\\"uote\"", -1, {"q\"uote"}},
        {"end\\", -1, {"end"}},
        {"\"unterminated", -1, {"unterminated"}},
        {"one \"rest  verbatim\"", 1, {"one", "\"rest  verbatim\""}},
        {"  two spaces", 0, {"  two spaces"}},
        {"x", 1, {"x"}},
    };
    for (const split_case& c : cases) {
        std::vector<std::string> words;
        // Success is the absence of a result; a returned one carries the error.
        EXPECT_FALSE(split_arguments(c.text, words, c.free_text_index)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
}

// A quote may open a word but not appear within one unless escaped. The message shows the whole
// text, not just the word at fault.
TEST(split_arguments, a_quote_inside_a_word_is_a_parse_error) {
    std::vector<std::string> words;
    auto r = split_arguments("ab\"c d", words, -1);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->text, "parse error in 'ab\"c d'");
}

// A single blank after the command is harmless, but a second one already counts as an argument.
// Arguments are converted before leftovers are noticed, so an unknown hook followed by an extra
// word reports the hook. Command names are case sensitive.
TEST_F(interpreter_offline, command_words_and_argument_counts) {
    struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"", "none"},
        {"    ", "none"},
        {"abort", "1"},
        {"abort ", "1"},
        {"   abort", "1"},
        {"abort  ", "0too many arguments."},
        {"abort x", "0too many arguments."},
        {"nosuch arg", "0: unknown command 'nosuch'"},
        {"Abort", "0: unknown command 'Abort'"},
        {"alias", "0not enough arguments."},
        {"alias x", "0not enough arguments."},
        {"listhook nosuch", "0unknown hook 'nosuch'"},
        {"listhook nosuch extra", "0unknown hook 'nosuch'"},
        {"listhook quit extra", "0too many arguments."},
        {"listhook a\"b", "0parse error in 'a\"b'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.result) << '"' << c.line << '"';
    // A null line is a failure, while a blank one gives no result.
    EXPECT_EQ(run_command_line(false, nullptr)->success, false);
}

// With no screen to show a prompt on, asking for a missing argument gives up:
// the command ends quietly and its handler never runs.
TEST_F(interpreter_offline, interactive_missing_argument_without_a_screen_ends_quietly) {
    EXPECT_EQ(run("alias", true), "1");
    EXPECT_TRUE(wm.aliases.empty());
}

TEST_F(interpreter_offline, aliases_expand_with_their_arguments) {
    EXPECT_EQ(run("alias lh listhook"), "1");
    // The words after the alias are appended to its command, so this runs listhook quit. The 0 is
    // the failure flag put in front by run, and the text itself begins with a blank.
    EXPECT_EQ(run("lh quit"), "0 Nothing defined for quit ");
    EXPECT_EQ(run("alias lh listhook quit"), "1"); // replaces the first definition
    EXPECT_EQ(wm.aliases.size(), 1u);
    EXPECT_EQ(run("lh"), "0 Nothing defined for quit ");
    EXPECT_EQ(run("alias abort listhook"), "1"); // aliases hide commands
    EXPECT_EQ(run("abort key"), "0 Nothing defined for key ");
}

TEST_F(interpreter_offline, alias_recursion_stops_and_resets_the_depth) {
    run("alias loop loop");
    EXPECT_EQ(run("loop"), "0command: alias recursion has exceeded maximum depth");
    // A depth left raised after the error would make later, harmless aliases fail too early.
    EXPECT_EQ(wm.alias_depth, 0);
    // Fifteen nested expansions are allowed, the sixteenth is not.
    for (int i = 0; i < 15; ++i)
        run("alias a" + std::to_string(i) + " a" + std::to_string(i + 1));
    run("alias a15 abort");
    // From a1 to a15 there are fifteen expansions before abort is reached; starting at a0 adds the
    // sixteenth. The aliases could be defined before their targets because a definition is not
    // resolved until it runs.
    EXPECT_EQ(run("a1"), "1");
    EXPECT_EQ(run("a0"), "0command: alias recursion has exceeded maximum depth");
}

TEST_F(interpreter_offline, unalias_moves_the_last_alias_into_the_gap) {
    run("alias a abort");
    run("alias b abort");
    run("alias c abort");
    // The last alias, c, takes slot 0 and b stays in slot 1. Removal therefore changes the order,
    // and an index from find_alias does not stay valid across it.
    EXPECT_EQ(run("unalias a"), "1");
    ASSERT_EQ(wm.aliases.size(), 2u);
    EXPECT_EQ(wm.aliases[0].name, "c");
    EXPECT_EQ(wm.aliases[1].name, "b");
    // An alias that is not there is reported, yet the command succeeds.
    EXPECT_EQ(run("unalias a"), "1unalias: alias not found");
}

TEST_F(interpreter_offline, hooks_keep_each_line_once_and_run_past_failures) {
    EXPECT_EQ(run("addhook nosuch abort"), "0unknown hook 'nosuch'");
    EXPECT_EQ(run("listhook key"), "0 Nothing defined for key ");
    EXPECT_EQ(run("addhook key alias ran1 abort"), "1");
    EXPECT_EQ(run("addhook key nosuchcommand"), "1");
    EXPECT_EQ(run("addhook key alias ran2 abort"), "1");
    EXPECT_EQ(run("addhook key alias ran1 abort"), "1");
    EXPECT_EQ(run("listhook key"), "1alias ran1 abort\nnosuchcommand\nalias ran2 abort");
    run_hook(hook::key);
    EXPECT_GE(find_alias("ran1"), 0);
    EXPECT_GE(find_alias("ran2"), 0);
    EXPECT_EQ(run("remhook key not there"), "1");
    EXPECT_EQ(run("remhook key nosuchcommand"), "1");
    EXPECT_EQ(run("listhook key"), "1alias ran1 abort\nalias ran2 abort");
}

TEST_F(interpreter_offline, a_hook_does_not_run_again_from_inside_itself) {
    // The hook adds a line to a counter hook each time it runs; a self-trigger
    // would recurse without end.
    run("addhook switchwin addhook quit abort");
    run("addhook switchwin alias again abort");
    run("alias trigger abort");
    hook_list* h = find_hook("switchwin");
    ASSERT_TRUE(h);
    // Put straight into the list, because addhook would have placed the line at the end.
    h->lines.insert(h->lines.begin(), "nosuch"); // a failing first line
    run_hook(*h);
    run_hook(*h);
    // The hook ran twice, but its second addhook met the same line in quit and added nothing.
    EXPECT_EQ(run("listhook quit"), "1abort");
    // The flag has to be cleared even after a run in which a line failed, or the hook would stay
    // blocked.
    EXPECT_FALSE(h->running);
}

TEST_F(interpreter_offline, command_files_run_every_line_but_comments) {
    std::string long_command(5000, 'y');
    // Only a # in the first column makes a comment. The empty line, the line with a blank before
    // its # and the very long one must not stop the lines after them.
    std::string text = "# alias commented abort\n"
                       "alias first abort\n"
                       "\n"
                       " # alias notacomment abort\n"
                       "alias long " +
                       long_command +
                       "\n"
                       "alias last abort"; // no newline at the end
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    // Writing leaves the position at the end, and C requires repositioning before a stream is read
    // after a write.
    std::rewind(f);
    run_command_file(f);
    // The stream stays open after run_command_file; closing it is up to the caller.
    std::fclose(f);
    EXPECT_LT(find_alias("commented"), 0);
    EXPECT_GE(find_alias("first"), 0);
    EXPECT_GE(find_alias("last"), 0);
    // Asserted because the index is cast to an unsigned type below, where a negative value would
    // become a huge one.
    ASSERT_GE(find_alias("long"), 0);
    EXPECT_EQ(wm.aliases[static_cast<std::size_t>(find_alias("long"))].command, long_command);
}

TEST_F(interpreter_offline, source_reports_a_missing_file) {
    // The part after the path is the system's own text for the error.
    EXPECT_EQ(run("source /nonexistent/file"),
              "0source: /nonexistent/file : No such file or directory");
}

// The values are the X gravities, counted row by row from northwest as 1 to southeast as 9. Digits
// instead go by their place on the keypad, so 7 is northwest and 3 is southeast. Names match in
// either case but must be complete, without a trailing blank, and 0 means that no gravity was
// recognised.
TEST(gravity, long_short_and_keypad_names) {
    struct {
        const char* word;
        int gravity;
    } cases[] = {{"northwest", 1}, {"NW", 1}, {"7", 1},  {"north", 2}, {"center", 5},
                 {"C", 5},         {"SE", 9}, {"se", 9}, {"3", 9},     {"southeast", 9},
                 {"sou", 0},       {"", 0},   {"0", 0},  {"nw ", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_gravity(c.word), c.gravity) << c.word;
    EXPECT_STREQ(gravity_short_name(9), "se");
}

// The screen is what follows a dot after the colon. Dots in the host name must not be mistaken for
// it: host.example.org:10 has no screen part and gets one appended.
TEST(display_env, replaces_or_adds_the_screen_part) {
    struct {
        const char* name;
        int screen;
        const char* env;
    } cases[] = {
        {":0", 1, "DISPLAY=:0.1"},
        {":0.0", 1, "DISPLAY=:0.1"},
        {"host.example.org:10.0", 2, "DISPLAY=host.example.org:10.2"},
        {"host.example.org:10", 0, "DISPLAY=host.example.org:10.0"},
        {"unix:3.1", 0, "DISPLAY=unix:3.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_env_for(c.name, c.screen), c.env) << c.name;
}

TEST(remote_request, the_flag_byte_then_the_command_up_to_a_zero_or_the_end) {
    using namespace std::string_literals;
    struct decode_case {
        std::string bytes;
        bool interactive;
        std::string command;
    };
    // The s suffix keeps the full length of each literal; as plain C strings those starting with a
    // zero byte would be empty. A first byte of 1 means interactive and 0 not, and whatever
    // follows the zero after the command is ignored.
    const decode_case cases[] = {
        {"\x01sdump\0"s, true, "sdump"},
        {"\0 lead\0"s, false, " lead"},
        {"\0\0"s, false, ""},
        // The property's length delimits the command as well as a zero does.
        {"\0version"s, false, "version"},
        {"\x01no terminator"s, true, "no terminator"},
        {"\0"s, false, ""},
        {"\0echo a\0junk after the zero"s, false, "echo a"},
    };
    for (const decode_case& c : cases) {
        auto decoded = decode_remote_request(c.bytes);
        ASSERT_TRUE(decoded) << c.command;
        EXPECT_EQ(decoded->interactive, c.interactive) << c.command;
        EXPECT_EQ(decoded->command, c.command);
    }
    EXPECT_FALSE(decode_remote_request(""s)) << "not even the flag byte";
}
