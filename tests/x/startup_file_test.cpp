// The start-up file: which file is read (-f, ~/.panewardrc, $ETC/panewardrc),
// and how its lines are read and run.
#include "harness.h"

#include <sys/stat.h>

#include <regex>

using namespace harness;

namespace {

// The reply expected of sdump in these cases. The files define aliases for sdump, so an alias that
// answers with this text proves that its line was read and run.
const remote_reply screen = ok("0 0 0 1024 768 1");

// The reply for a name that no line has defined. It is the opposite proof: the line with that
// alias was skipped, or its file was not read.
remote_reply unknown(const std::string& word) {
    return fail(": unknown command '" + word + "'");
}

// Letters in an order that shows lost or repeated pieces. Steps of 7 visit all 26 letters once
// before one recurs, and i / 26 shifts each run of 26 by one: the text starts a, h, o, and
// character 26 is (182 + 1) % 26 = 1, a b. The pattern repeats only after 676 characters.
std::string sample_text(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

// A hook line whose whole start-up line ("addhook key " + line) is `length`
// characters long.
std::string hook_line_of_length(std::size_t length) {
    // The 12 characters of the head and the 5 of "echo " count towards the length, so 254 leaves
    // 237 letters. A length below 17 would wrap round, as the subtraction is unsigned.
    const std::string head = "addhook key ";
    return "echo " + sample_text(length - head.size() - 5);
}

// Lines around the sizes where a line is read in pieces and its buffer grows.
const std::vector<std::size_t> long_line_lengths = {254, 255, 256, 257, 511, 512, 513, 5000};

std::string long_lines_file() {
    std::string text;
    for (std::size_t n : long_line_lengths)
        text += "addhook key " + hook_line_of_length(n) + "\n";
    // The longest line of all is the last one, without a newline.
    text += "addhook restart " + hook_line_of_length(9000);
    return text;
}

// The hooks in file order, with newlines between them and none at the end. A line split in two or
// joined to its neighbour would change this text.
std::string long_lines_listing() {
    std::string text;
    for (std::size_t n : long_line_lengths)
        text += (text.empty() ? "" : "\n") + hook_line_of_length(n);
    return text;
}

// A command sent to the running manager and the exact reply it must give.
struct step {
    std::string command;
    remote_reply reply;
};

} // namespace

// One start of the manager: what it finds at start-up, then what it must answer and print.
struct startup_case {
    // Also the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    // Sets up the manager; `files` is a directory for files named with -f.
    std::function<void(manager_options&, const std::filesystem::path& files)> setup;
    // Run in order against the same manager.
    std::vector<step> steps;
    // The whole output has to match, so a case that expects a message also fails if more is
    // printed around it.
    std::string stdout_pattern; // a regular expression for all of the manager's stdout
};
// Cases print as their names in test listings.
void PrintTo(const startup_case& c, std::ostream* os) {
    *os << c.name;
}

class startup_file : public x_test, public ::testing::WithParamInterface<startup_case> {
  protected:
    // The setup gets the fixture's own directory, so the files of one case are never seen by
    // another.
    void adjust_manager(manager_options& o) const override { GetParam().setup(o, files_.path()); }
    temp_dir files_;
};

TEST_P(startup_file, is_found_and_run_line_by_line) {
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The command is cut to 80 characters to keep failure messages readable.
        SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].command.substr(0, 80));
        // A wrong reply does not end the test, so the later steps still show which other lines
        // were run.
        EXPECT_EQ(remote(steps[i].command), steps[i].reply);
    }
    // Commands run from the file show nothing, not even their errors.
    EXPECT_TRUE(std::regex_match(wm().stdout_text(), std::regex(GetParam().stdout_pattern)))
        << ::testing::PrintToString(wm().stdout_text());
    EXPECT_EQ(wm().stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    files, startup_file,
    ::testing::Values(
        startup_case{"comments_and_blank_lines",
                     [](manager_options& o, const auto&) {
                         o.rc = "#alias commented sdump\n"
                                "\n"
                                "   \n"
                                "#\n"
                                " alias indented sdump\n"
                                "  # only a comment in the first column\n"
                                "alias after_comments sdump\n";
                     },
                     {
                         {"commented", unknown("commented")},
                         {"indented", screen},
                         {"after_comments", screen},
                     },
                     ""},
        startup_case{
            "last_line_without_newline",
            [](manager_options& o, const auto&) { o.rc = "alias first sdump\nalias last sdump"; },
            {{"first", screen}, {"last", screen}},
            ""},
        startup_case{"failing_lines_do_not_stop_the_file",
                     [](manager_options& o, const auto&) {
                         // The alias comes last: it exists only if reading went on past every
                         // failing line above it.
                         o.rc = "nosuchcommand\n"
                                "sselect 9\n"
                                "sselect\n"
                                "alias \"unfinished\n"
                                "sselect a\"b\n"
                                "source /nonexistent/file\n"
                                "alias survived sdump\n";
                     },
                     {{"survived", screen}},
                     ""},
        startup_case{"long_lines_are_one_command_each",
                     [](manager_options& o, const auto&) { o.rc = long_lines_file(); },
                     {
                         {"listhook key", ok(long_lines_listing())},
                         {"listhook restart", ok(hook_line_of_length(9000))},
                     },
                     ""},
        startup_case{"a_line_that_starts_with_a_zero_byte_is_an_empty_line",
                     [](manager_options& o, const auto&) {
                         using namespace std::string_literals;
                         // The line before it is longer than a short string holds.
                         o.rc = "alias before_the_zero_byte_line sdump\n\0\n\0alias hidden sdump\n"
                                "alias after sdump\n"s;
                     },
                     {{"before_the_zero_byte_line", screen},
                      {"hidden", unknown("hidden")},
                      {"after", screen}},
                     ""},
        startup_case{"a_fifo_is_passed_over_without_waiting_for_a_writer",
                     [](manager_options& o, const std::filesystem::path& files) {
                         // A plain open of a fifo for reading waits until somebody opens it for
                         // writing, which nobody does here. A manager that waited would never
                         // answer the sdump step.
                         const auto fifo = files / "startup.fifo";
                         if (mkfifo(fifo.c_str(), 0600) != 0)
                             throw std::runtime_error("mkfifo failed");
                         o.args = {"-f", fifo.string()};
                     },
                     {{"sdump", screen}},
                     R"(paneward:main:[0-9]+: error: .*/startup\.fifo: Not a regular file\n)"},
        startup_case{"file_option_replaces_the_search",
                     [](manager_options& o, const std::filesystem::path& files) {
                         // Each of the three files defines an alias of its own, so the replies
                         // tell exactly which of them was read.
                         write_file(files / "rc", "alias via_f sdump\n");
                         o.args = {"-f", (files / "rc").string()};
                         o.rc = "alias via_home sdump\n";
                         o.system_rc = "alias via_etc sdump\n";
                     },
                     {
                         {"via_f", screen},
                         {"via_home", unknown("via_home")},
                         {"via_etc", unknown("via_etc")},
                     },
                     ""},
        startup_case{"missing_file_option_reads_nothing",
                     [](manager_options& o, const std::filesystem::path& files) {
                         // The long form of -f. A named file that is missing does not bring the
                         // search back: both other files exist, yet neither alias is defined, and
                         // nothing is printed about it.
                         o.args = {"--file", (files / "missing").string()};
                         o.rc = "alias via_home sdump\n";
                         o.system_rc = "alias via_etc sdump\n";
                     },
                     {
                         {"via_home", unknown("via_home")},
                         {"via_etc", unknown("via_etc")},
                         {"sdump", screen},
                     },
                     ""},
        startup_case{"home_file_comes_first",
                     [](manager_options& o, const auto&) {
                         o.rc = "alias via_home sdump\n";
                         // Present but not read: the search ends at the first file found, and the
                         // two are not merged.
                         o.system_rc = "alias via_etc sdump\n";
                     },
                     {{"via_home", screen}, {"via_etc", unknown("via_etc")}},
                     ""},
        startup_case{"system_file_without_home_file",
                     [](manager_options& o, const auto&) {
                         // With no file in the home directory the search goes on to the system
                         // file.
                         o.rc = std::nullopt;
                         o.system_rc = "alias via_etc sdump\n";
                     },
                     {{"via_etc", screen}},
                     ""},
        startup_case{"no_file_anywhere",
                     [](manager_options& o, const auto&) {
                         o.rc = std::nullopt;
                         // Having no start-up file is no error: the manager runs and prints
                         // nothing.
                         o.system_rc = std::nullopt;
                     },
                     {{"sdump", screen}},
                     ""},
        startup_case{"home_unset_reads_no_file",
                     [](manager_options& o, const auto&) {
                         // Without HOME the search stops with an error before the system file,
                         // even though that file exists.
                         o.set_home = false;
                         o.rc = "alias via_home sdump\n";
                         // Two traces, a hook and an alias, so that a partly read file would show
                         // as well.
                         o.system_rc = "addhook quit sdump\nalias via_etc sdump\n";
                     },
                     {
                         {"listhook quit", fail(" Nothing defined for quit ")},
                         {"via_etc", unknown("via_etc")},
                         {"via_home", unknown("via_home")},
                     },
                     R"(paneward:main:[0-9]+: error: paneward: \$HOME not set!\?\n)"}),
    [](const auto& info) { return info.param.name; });
