// The command interpreter and the hooks, reached through the remote channel:
// word splitting and quoting, argument counts, aliases, source, addhook,
// remhook and listhook.
#include "harness.h"

#include <sys/stat.h>

using namespace harness;

namespace {

struct step {
    std::string command;
    remote_reply reply;
};

const remote_reply screen = ok("0 0 0 1024 768 1");

std::string chain(const std::string& prefix, int length, const std::string& target) {
    // prefix1 -> prefix2 -> ... -> prefixN -> target
    std::string lines;
    for (int i = 1; i <= length; ++i)
        lines += "alias " + prefix + std::to_string(i) + " " +
                 (i == length ? target : prefix + std::to_string(i + 1)) + "\n";
    return lines;
}

} // namespace

struct script_case {
    std::string name;
    std::vector<step> steps;
};
// Cases print as their names in test listings.
void PrintTo(const script_case& c, std::ostream* os) {
    *os << c.name;
}

class interpreter : public x_test, public ::testing::WithParamInterface<script_case> {};

TEST_P(interpreter, answers_each_line) {
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " +
                     ::testing::PrintToString(steps[i].command));
        EXPECT_EQ(remote(steps[i].command), steps[i].reply);
    }
}

INSTANTIATE_TEST_SUITE_P(
    scripts, interpreter,
    ::testing::Values(
        script_case{"command_words",
                    {
                        {"sdump", screen},
                        {"nosuchcommand", fail(": unknown command 'nosuchcommand'")},
                        {"SDUMP", fail(": unknown command 'SDUMP'")},
                        {"", no_text()},
                        {"    ", no_text()},
                        {"   sdump", screen},
                        {"abort", no_text()},
                        {"abort x", fail("too many arguments.")},
                    }},
        script_case{"argument_counts",
                    {
                        // One space ends the command word; a second one starts
                        // an empty first word.
                        {"sdump ", screen},
                        {"sdump  ", fail("too many arguments.")},
                        {"sdump x", fail("too many arguments.")},
                        {"sselect", fail("not enough arguments.")},
                        {"sselect ", fail("not enough arguments.")},
                        {"sselect 0 1", fail("too many arguments.")},
                        {"alias", fail("not enough arguments.")},
                        {"alias only_a_name", fail("not enough arguments.")},
                        {"unalias", fail("not enough arguments.")},
                        {"source", fail("not enough arguments.")},
                        {"addhook key", fail("not enough arguments.")},
                        {"listhook", fail("not enough arguments.")},
                    }},
        script_case{"quoting",
                    {
                        {"sselect \"0\"", no_text()},
                        {"sselect \"1\"", fail("sselect: out of range")},
                        {"sselect a\"b", fail("parse error in 'a\"b'")},
                        {"sselect 0 x\"y\"", fail("parse error in '0 x\"y\"'")},
                        // An unterminated quote simply ends its word.
                        {"sselect \"1", fail("sselect: out of range")},
                        // A backslash takes the next character as it is.
                        {"sselect \\1", fail("sselect: out of range")},
                        {"sselect \\\"", no_text()},
                        // A quoted word, then more words.
                        {"sselect \"0\" 1", fail("too many arguments.")},
                        // "" is a word of its own, even when empty.
                        {"sdump \"\"", fail("too many arguments.")},
                    }},
        script_case{"aliases",
                    {
                        {"alias s1 sdump", no_text()},
                        {"s1", screen},
                        // The argument text follows the expansion.
                        {"alias pick sselect", no_text()},
                        {"pick 5", fail("sselect: out of range")},
                        {"pick 0", no_text()},
                        // Redefining replaces.
                        {"alias s1 nosuch", no_text()},
                        {"s1", fail(": unknown command 'nosuch'")},
                        // An alias hides the command of the same name.
                        {"alias sselect sdump", no_text()},
                        {"sselect", screen},
                        {"unalias sselect", no_text()},
                        {"sselect", fail("not enough arguments.")},
                        {"unalias s1", no_text()},
                        {"s1", fail(": unknown command 's1'")},
                        {"unalias s1", ok("unalias: alias not found")},
                        {"unalias nosuch", ok("unalias: alias not found")},
                        // Removing one of several keeps the others.
                        {"alias k1 sdump", no_text()},
                        {"alias k2 sdump", no_text()},
                        {"alias k3 sdump", no_text()},
                        {"unalias k1", no_text()},
                        {"k2", screen},
                        {"k3", screen},
                    }},
        script_case{"alias_recursion",
                    {
                        {"alias a a", no_text()},
                        {"a", fail("command: alias recursion has exceeded maximum depth")},
                        {"alias ping pong", no_text()},
                        {"alias pong ping", no_text()},
                        {"ping", fail("command: alias recursion has exceeded maximum depth")},
                        // The depth is back to zero afterwards.
                        {"alias fine sdump", no_text()},
                        {"fine", screen},
                    }},
        script_case{"source",
                    {
                        {"source /nonexistent/file",
                         fail("source: /nonexistent/file : No such file or directory")},
                        {"source /nonexistent/with space",
                         fail("source: /nonexistent/with space : No such file or directory")},
                    }},
        script_case{"hooks",
                    {
                        {"addhook nosuch sdump", fail("unknown hook 'nosuch'")},
                        {"listhook nosuch", fail("unknown hook 'nosuch'")},
                        {"remhook nosuch sdump", fail("unknown hook 'nosuch'")},
                        {"listhook key", fail(" Nothing defined for key ")},
                        {"listhook switchwin", fail(" Nothing defined for switchwin ")},
                        {"listhook switchframe", fail(" Nothing defined for switchframe ")},
                        {"listhook switchgroup", fail(" Nothing defined for switchgroup ")},
                        {"listhook quit", fail(" Nothing defined for quit ")},
                        {"listhook restart", fail(" Nothing defined for restart ")},
                        {"addhook quit abort", no_text()},
                        {"addhook quit abort", no_text()},
                        {"addhook quit sdump", no_text()},
                        {"listhook quit", ok("abort\nsdump")},
                        // Only exactly the same text is the same line.
                        {"addhook quit abort ", no_text()},
                        {"listhook quit", ok("abort\nsdump\nabort ")},
                        {"remhook quit nosuch", no_text()},
                        {"remhook quit abort", no_text()},
                        {"listhook quit", ok("sdump\nabort ")},
                        {"remhook quit sdump", no_text()},
                        {"remhook quit abort ", no_text()},
                        {"listhook quit", fail(" Nothing defined for quit ")},
                        // The hooks are separate lists.
                        {"addhook restart sdump", no_text()},
                        {"listhook quit", fail(" Nothing defined for quit ")},
                        {"listhook restart", ok("sdump")},
                        {"remhook restart sdump", no_text()},
                    }},
        script_case{"hook_lines_are_kept_verbatim",
                    {
                        // The command line is the rest of the line, quotes,
                        // backslashes and inner spaces included.
                        {"addhook key echo  \"a  b\" \\c", no_text()},
                        {"addhook key   spaced", no_text()},
                        // Two blanks after the command word: the hook name is
                        // the empty first word.
                        {"addhook  key x", fail("unknown hook ''")},
                        {"listhook key", ok("echo  \"a  b\" \\c\nspaced")},
                        {"listhook \"key\"", ok("echo  \"a  b\" \\c\nspaced")},
                        {"remhook key spaced", no_text()},
                        {"remhook key echo  \"a  b\" \\c", no_text()},
                        {"listhook key", fail(" Nothing defined for key ")},
                    }}),
    [](const auto& info) { return info.param.name; });

class alias_depth : public x_test {
  protected:
    // Chains of aliases defined by the start-up file: 15 expansions deep is
    // allowed, the sixteenth is refused.
    std::optional<std::string> startup_file() const override {
        return chain("deep", 15, "sdump") + chain("toodeep", 16, "sdump");
    }
};

TEST_F(alias_depth, fifteen_nested_expansions_run_and_the_sixteenth_is_refused) {
    EXPECT_EQ(remote("deep1"), screen);
    EXPECT_EQ(remote("toodeep1"), fail("command: alias recursion has exceeded maximum depth"));
    EXPECT_EQ(remote("toodeep2"), screen);
    EXPECT_EQ(remote("deep1"), screen);
}

class sourcing : public x_test {};

TEST_F(sourcing, runs_every_line_of_the_file_not_interactively) {
    const auto file = wm().scratch() / "commands";
    // A line lacking its argument would prompt if it ran interactively, and a
    // prompt would block the manager; failing lines do not stop the file.
    write_file(file, "# alias commented sdump\n"
                     "sselect\n"
                     "nosuchcommand\n"
                     "alias sourced sdump\n"
                     "alias sourced_last sdump");
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactive" : "not interactive");
        EXPECT_EQ(remote("unalias sourced"), ok("unalias: alias not found"));
        EXPECT_EQ(remote("source " + file.string(), interactive), no_text());
        EXPECT_EQ(remote("sourced"), screen);
        EXPECT_EQ(remote("sourced_last"), screen);
        EXPECT_EQ(remote("commented"), fail(": unknown command 'commented'"));
        EXPECT_EQ(remote("unalias sourced"), no_text());
    }
    // Nothing a sourced line says appears anywhere.
    EXPECT_EQ(wm().stdout_text(), "");
    EXPECT_EQ(wm().stderr_text(), "");
}

TEST_F(sourcing, only_regular_files_are_read_and_none_blocks_the_manager) {
    const auto dir = wm().scratch();
    const auto fifo = dir / "nobody-writes";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "directory");
    struct odd_case {
        std::string name;
        remote_reply reply;
    };
    const std::vector<odd_case> cases = {
        {"/dev/zero", fail("source: /dev/zero : Not a regular file")},
        {"/dev/null", fail("source: /dev/null : Not a regular file")},
        // Twice: the first open of a FIFO used to be cut short by the alarm
        // of the bar, the second one blocked for good.
        {fifo.string(), fail("source: " + fifo.string() + " : Not a regular file")},
        {fifo.string(), fail("source: " + fifo.string() + " : Not a regular file")},
        {(dir / "directory").string(),
         fail("source: " + (dir / "directory").string() + " : Is a directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remote("source " + c.name), c.reply);
    }
    EXPECT_EQ(remote("sdump"), screen);
}

TEST_F(sourcing, a_line_without_end_is_not_run_and_the_lines_after_it_are) {
    const auto file = wm().scratch() / "long";
    write_file(file, "alias too_long " + std::string(2 << 20, 'x') + "\nalias after sdump\n");
    EXPECT_EQ(remote("source " + file.string()), no_text());
    EXPECT_EQ(remote("too_long"), fail(": unknown command 'too_long'"));
    EXPECT_EQ(remote("after"), screen);
}

TEST_F(sourcing, a_file_is_not_read_again_inside_itself) {
    // Three lines that read the file again: without a check the work would
    // triple at each of the sixteen levels the depth allows.
    const auto file = wm().scratch() / "thrice";
    const std::string again = "source " + file.string() + "\n";
    write_file(file, again + again + again + "alias read_through sdump\n");
    EXPECT_EQ(remote("source " + file.string()), no_text());
    EXPECT_EQ(remote("read_through"), screen);
}

TEST_F(sourcing, a_file_that_sources_itself_ends) {
    // Each nesting holds a stack of calls and an open file: without a limit
    // the manager would run out of one or the other.
    const auto file = wm().scratch() / "itself";
    write_file(file, "source " + file.string() + "\n");
    EXPECT_EQ(remote("source " + file.string()), no_text());
    EXPECT_EQ(remote("sdump"), screen);
}
