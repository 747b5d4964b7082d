// The shell prefix and argument vector, the child list's reporting, and the
// license text and its placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bar/license.h"
#include "core/state.h"
#include "language/interpreter.h"
#include "programs/programs.h"

namespace {

struct prefix_case {
    const char* shellrun;
    const char* shell;
    const char* prefix;
};

TEST(shell_prefix, comes_from_shellrun_else_shell_else_the_system_shell) {
    // A null stands for an unset variable. A shellrun value is used as it is with one space added,
    // while a shell value also gets -c; either way the prefix ends in a space, ready for the
    // command to follow.
    const prefix_case cases[] = {
        {nullptr, nullptr, "/bin/sh -c "},
        {nullptr, "/bin/bash", "/bin/bash -c "},
        {"runner", "/bin/bash", "runner "},
        {"runner -x", nullptr, "runner -x "},
        // An emptied variable counts as unset: no program without a name.
        {"", "", "/bin/sh -c "},
        {"", "zsh", "zsh -c "},
    };
    for (const prefix_case& c : cases)
        EXPECT_EQ(shell_prefix_from(c.shellrun, c.shell), c.prefix)
            << (c.shellrun ? c.shellrun : "(unset)") << " / " << (c.shell ? c.shell : "(unset)");
}

struct argv_case {
    const char* prefix;
    const char* command;
    std::vector<std::string> argv;
};

TEST(shell_argv, is_the_prefix_words_then_the_whole_command_line) {
    // Runs of spaces in the prefix separate words and leave no empty ones, but the command stays
    // one last argument with its spaces intact. An empty command still counts: "runner  -a   -b "
    // with "" gives four arguments.
    const argv_case cases[] = {
        {"/bin/sh -c ", "echo a  b", {"/bin/sh", "-c", "echo a  b"}},
        {"runner ", "x y", {"runner", "x y"}},
        {"runner  -a   -b ", "", {"runner", "-a", "-b", ""}},
        {"prog", "cmd", {"prog", "cmd"}},
    };
    for (const argv_case& c : cases)
        EXPECT_EQ(shell_argv(c.prefix, c.command), c.argv) << c.prefix;
}

class child_list : public ::testing::Test {
  protected:
    // Entries must come from new, because TearDown deletes whatever is still listed.
    child_process& add(const char* command, pid_t pid, bool terminated, int status) {
        auto* c = new child_process;
        c->command = command;
        c->pid = pid;
        c->terminated = terminated;
        c->status = status;
        // Inserting at the front makes the latest added child the first in the list, which the
        // newest-first order of the reports rests on.
        list_insert_front(c->link, wm.child_list);
        return *c;
    }
    // wm outlives the test, so children left in its list would show up in the next one. Each entry
    // is unlinked before it is deleted, so the list never points at freed memory.
    void TearDown() override {
        for (child_process& c : each<child_process>(wm.child_list)) {
            list_unlink(c.link);
            delete &c;
        }
    }
};

TEST_F(child_list, reports_failed_children_newest_first_and_keeps_only_running_ones) {
    add("exit 3", 101, true, 3);
    add("sleep 9", 102, false, 0);
    add("true", 103, true, 0);
    add("false", 104, true, 1);
    const std::vector<std::string> expected{"/bin/sh -c \"false\" finished (1)",
                                            "/bin/sh -c \"exit 3\" finished (3)"};
    // From the newest on: 104 failed with 1 and is reported, 103 ended with 0 and is dropped
    // silently, 102 still runs and stays, 101 failed with 3 and is reported.
    EXPECT_EQ(collect_exited_children("/bin/sh -c "), expected);
    ASSERT_EQ(list_count(wm.child_list), 1u);
    EXPECT_EQ(each<child_process>(wm.child_list).first()->pid, 102);
    // The finished children left the list in the first call, so a second one has nothing to
    // report.
    EXPECT_TRUE(collect_exited_children("x").empty());
}

TEST_F(child_list, command_text_is_never_a_format) {
    add("printf %s%n", 7, true, 2);
    EXPECT_EQ(collect_exited_children("sh -c "),
              std::vector<std::string>{"sh -c \"printf %s%n\" finished (2)"});
}

TEST(license, has_twenty_four_lines_ending_with_the_key_prompt) {
    const std::vector<std::string> lines = license_lines();
    // Stops the test on a wrong count, since the fixed indexes below would otherwise read past the
    // end.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], std::string("paneward ") + PANEWARD_VERSION);
    EXPECT_EQ(lines[1].rfind("(built ", 0), 0u);
    EXPECT_EQ(lines[23], "[Press any key to end.] ");
    for (int empty : {2, 4, 9, 14, 19, 22})
        EXPECT_EQ(lines[static_cast<std::size_t>(empty)], "") << "line " << empty + 1;
}

TEST(license, is_centred_and_clamped_at_the_corner) {
    // The text is 600 wide and 24 lines of 15 high, so 360. That gives (1024 - 600) / 2 = 212 and
    // (768 - 360) / 2 = 204.
    text_origin centred = license_origin(1024, 768, 600, 15, 24);
    EXPECT_EQ(centred.x, 212);
    EXPECT_EQ(centred.y, 204);
    // Centring would give -150 and -80 here; both are raised to 0 so that the start of the text
    // stays visible.
    text_origin small = license_origin(300, 200, 600, 15, 24);
    EXPECT_EQ(small.x, 0);
    EXPECT_EQ(small.y, 0);
}

} // namespace

namespace {

TEST(shell_prompt, is_the_prompt_of_exec_and_verbexec_as_the_process_started) {
    for (const char* name : {"exec", "verbexec"}) {
        const command_entry* e = find_command(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->specs[0].kind, arg_kind::shell_command) << name;
        EXPECT_EQ(argument_prompt(e->specs[0]), shell_prefix()) << name;
    }
}

} // namespace
