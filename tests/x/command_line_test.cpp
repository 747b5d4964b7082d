// The command line: help and version texts, option errors, the display, the
// screen number, and a second manager on a display that already has one.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

using namespace harness;

namespace {

std::string help_head() {
    return "Help for paneward " + binary_version() +
           "\n\n"
           "-h, --help            Display this help screen\n"
           "-v, --version         Display the version\n"
           "-d, --display <dpy>   Set the X display to use\n"
           "-s, --screen <num>    Only use the specified screen\n"
           "-c, --command <cmd>   Send paneward a colon-command\n"
           "-i, --interactive     Execute commands in interactive mode\n"
           "-f, --file <file>     Specify an alternative configuration file\n\n"
           "Report bugs to ";
}

// The help text is fixed except for the contact address on its last line.
::testing::AssertionResult is_help_text(const std::string& out) {
    const std::string head = help_head();
    if (out.compare(0, head.size(), head) != 0)
        return ::testing::AssertionFailure() << "does not start with the option list:\n" << out;
    std::string tail = out.substr(head.size());
    if (tail.size() < 3 || tail.substr(tail.size() - 2) != "\n\n" ||
        tail.substr(0, tail.size() - 2).find('\n') != std::string::npos)
        return ::testing::AssertionFailure()
               << "the contact line is not one line followed by an empty one: "
               << ::testing::PrintToString(tail);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(command_line, help_is_printed_while_parsing_before_any_display_is_opened) {
    // No DISPLAY and no -d: the help must come before any attempt to connect,
    // and a later option error is never reached.
    const std::vector<std::vector<std::string>> cases = {
        {"-h"}, {"--help"}, {"--he"}, {"-c", "version", "-h"}, {"-h", "-x"}, {"-h", "junk"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        program_result r = run_client(args);
        EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
        EXPECT_TRUE(is_help_text(r.out));
        EXPECT_EQ(r.err, "");
    }
}

TEST(command_line, version_prints_name_version_and_notice) {
    const std::vector<std::vector<std::string>> cases = {
        {"-v"}, {"--version"}, {"--vers"}, {"-v", "-h"}, {"-d", "nodisplay", "-v"},
    };
    ASSERT_FALSE(binary_version().empty());
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        program_result r = run_client(args);
        EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
        EXPECT_EQ(r.err, "");
        // "paneward <version>", one notice line, one empty line.
        std::regex form(
            "paneward " +
            std::regex_replace(binary_version(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            "\n[^\n]+\n\n");
        EXPECT_TRUE(std::regex_match(r.out, form)) << ::testing::PrintToString(r.out);
    }
}

// A command line the program refuses: the message it writes to standard error.
struct refused_case {
    std::vector<std::string> args;
    std::string err;
};

// Each ends with status 1, that message and nothing on standard output.
void expect_refused(const std::vector<refused_case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        program_result r = run_client(c.args);
        EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(command_line, options_the_parser_rejects_end_with_its_message_and_status_1) {
    // getopt names the program by argv[0], which is the binary's path here.
    const std::string me = paneward_binary();
    expect_refused({
        {{"-x"}, me + ": invalid option -- 'x'\n"},
        {{"--bogus"}, me + ": unrecognized option '--bogus'\n"},
        {{"-d"}, me + ": option requires an argument -- 'd'\n"},
        {{"-c"}, me + ": option requires an argument -- 'c'\n"},
        {{"--display"}, me + ": option '--display' requires an argument\n"},
        {{"--help=yes"}, me + ": option '--help' doesn't allow an argument\n"},
    });
}

TEST(command_line, arguments_after_the_options_are_junk) {
    // Junk is found before the display is opened, so a bad -d does not matter.
    expect_refused({
        {{"extra"}, "Error: junk arguments: extra \n"},
        {{"one", "two"}, "Error: junk arguments: one two \n"},
        {{"-d", "nodisplay", "extra"}, "Error: junk arguments: extra \n"},
        {{"-c", "version", "extra"}, "Error: junk arguments: extra \n"},
        {{"--", "-h"}, "Error: junk arguments: -h \n"},
    });
}

TEST(command_line, a_display_that_cannot_be_opened_ends_with_status_1) {
    // run_client removes DISPLAY, so the case without -d has no display at all.
    const std::vector<std::vector<std::string>> cases = {
        {"-d", "nodisplay"},
        {"-d", ":abc"},
        {},
        {"-c", "version", "-d", "nodisplay"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        program_result r = run_client(args, 5s);
        EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
        EXPECT_EQ(r.err, "Can't open display\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(command_line, a_screen_number_outside_the_display_ends_with_status_1) {
    x_server two_screens({{{1024, 768, 24}, {800, 600, 24}}});
    for (std::string number : {"5", "2", "-1"}) {
        SCOPED_TRACE(number);
        program_result r = run_client({"-d", two_screens.name(), "-s", number}, 5s);
        EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
        EXPECT_EQ(r.err, number + " is an invalid screen for the display\n");
    }
    // The manager, the -c client and the --events client alike.
    x_server one_screen;
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"-c", "version"}, {"--events"}}) {
        SCOPED_TRACE(::testing::PrintToString(mode));
        std::vector<std::string> args{"-d", one_screen.name(), "--screen", "1"};
        args.insert(args.end(), mode.begin(), mode.end());
        program_result r = run_client(args, 5s);
        EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "1 is an invalid screen for the display\n");
    }
}

class second_manager : public x_test {};

TEST_F(second_manager, is_refused_before_it_reads_its_startup_file) {
    // The second manager's start-up file is a FIFO with no writer: opening it
    // would block, so a manager that read it before noticing the first one
    // would hang instead of exiting.
    std::filesystem::path fifo = wm().scratch() / "startup.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (auto extra : std::vector<std::vector<std::string>>{{"-f", fifo.string()}, {}}) {
        SCOPED_TRACE(::testing::PrintToString(extra));
        manager_options o;
        o.display = server().name();
        o.args = extra;
        o.rc = "alias second sdump\n";
        manager second(o);
        auto status = second.wait_exit(5s);
        ASSERT_TRUE(status) << "the second manager is still running; stderr:\n"
                            << second.stderr_text();
        EXPECT_EQ(exit_code(status), 1) << describe_status(status);
        EXPECT_EQ(second.stderr_text(), "paneward: There can be only ONE.\n");
    }
    // Opening the FIFO for writing without blocking fails while nobody reads it.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(fd, -1) << "someone has the start-up FIFO open";
    if (fd >= 0)
        ::close(fd);
    // The first one is untouched.
    EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
    EXPECT_EQ(remote("second"), fail(": unknown command 'second'"));
}

class command_line_client : public x_test {};

TEST_F(command_line_client, help_with_a_command_sends_nothing) {
    program_result r = client({"-c", "alias sent sdump", "-h"});
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_TRUE(is_help_text(r.out));
    EXPECT_EQ(remote("sent"), fail(": unknown command 'sent'"));
}

TEST_F(command_line_client, version_command_names_the_build) {
    auto reply = remote("version");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->has_text && reply->success) << ::testing::PrintToString(*reply);
    // "paneward <version> (built <Mmm dd yyyy> <hh:mm:ss>)"
    const std::string prefix = "paneward " + binary_version() + " (built ";
    EXPECT_EQ(reply->text.substr(0, prefix.size()), prefix) << reply->text;
    EXPECT_TRUE(std::regex_match(reply->text.substr(std::min(prefix.size(), reply->text.size())),
                                 std::regex(R"([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} )"
                                            R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9]\))")))
        << reply->text;
}
