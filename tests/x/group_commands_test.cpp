// The group commands against a real manager: creating, selecting, cycling,
// deleting and merging groups, and moving windows between them, checked
// through the replies and the group and window lists.
#include "windows_helpers.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace harness;
using namespace windows_helpers;

namespace {

// One command line, its reply, and the group list afterwards ("" to skip the check).
struct step {
    const char* line;
    remote_reply reply;
    const char* groups;
};

class group_commands : public window_test {
  protected:
    void TearDown() override {
        windows_.clear();
        window_test::TearDown();
    }

    void run_steps(std::span<const step> steps) {
        for (const step& s : steps) {
            EXPECT_EQ(command(s.line), s.reply) << s.line;
            if (*s.groups) {
                EXPECT_EQ(command("groups"), ok(s.groups)) << "after " << s.line;
            }
        }
    }

    // Maps a window and waits until the manager shows it with the focus.
    test_window& add(const std::string& name) {
        window_options o;
        o.name = name;
        windows_.push_back(std::make_unique<test_window>(dpy(), o));
        test_window& w = *windows_.back();
        w.map();
        EXPECT_TRUE(wait_focused(dpy(), w.id())) << name;
        EXPECT_TRUE(wait_wm_state(dpy(), w.id(), NormalState)) << name;
        return w;
    }

    // The current group's windows as "number title" lines.
    std::string members() { return window_list("%n %t"); }

    std::vector<std::unique_ptr<test_window>> windows_;
};

TEST_F(group_commands, create_select_cycle_and_delete_groups) {
    const step steps[] = {
        {"groups", ok("0*default"), ""},
        {"gnewbg work", no_text(), "0*default\n1-work"},
        {"gselect work", no_text(), "0-default\n1*work"},
        {"gselect 0", no_text(), "0*default\n1-work"},
        // A name prefix, in any case.
        {"gselect W", no_text(), "0-default\n1*work"},
        {"gselect nosuch", fail("unknown group 'nosuch'"), "0-default\n1*work"},
        {"gnew third", no_text(), "0-default\n1-work\n2*third"},
        // From the last group to the first, and back.
        {"gnext", no_text(), "0*default\n1-work\n2-third"},
        {"gprev", no_text(), "0-default\n1-work\n2*third"},
        {"gprev", no_text(), "0-default\n1*work\n2-third"},
        // A number that no group has is read as a name prefix.
        {"gnewbg 7up", no_text(), "0-default\n1*work\n2-third\n3-7up"},
        {"gselect 7", no_text(), "0-default\n1-work\n2-third\n3*7up"},
        {"gselect 2", no_text(), "0-default\n1-work\n2*third\n3-7up"},
        // Deleting frees the number for the next new group.
        {"gdelete work", no_text(), "0-default\n2*third\n3-7up"},
        {"gnew again", no_text(), "0-default\n2-third\n3-7up\n1*again"},
        // Deleting the current (empty) group makes the following one current.
        {"gdelete", no_text(), "0*default\n2-third\n3-7up"},
        {"gdelete 3", no_text(), "0*default\n2-third"},
        {"gdelete third", no_text(), "0*default"},
        // The only group, empty, is replaced by a new default group.
        {"gdelete", no_text(), "0*default"},
        {"gnewbg \"two words\"", no_text(), "0*default\n1-two words"},
        {"gselect two\\ words", no_text(), "0-default\n1*two words"},
        {"gselect \"two w\"", no_text(), "0-default\n1*two words"},
        // Names need not be unique; a prefix finds the first.
        {"gnewbg two", no_text(), "0-default\n1*two words\n2-two"},
        {"gselect default", no_text(), "0*default\n1-two words\n2-two"},
        {"gselect two", no_text(), "0-default\n1*two words\n2-two"},
        {"gmerge two", no_text(), "0-default\n1*two words\n2-two"},
    };
    run_steps(steps);
}

TEST_F(group_commands, missing_and_surplus_arguments) {
    const step steps[] = {
        {"gnew", fail("not enough arguments."), "0*default"},
        {"gnewbg", fail("not enough arguments."), "0*default"},
        {"gselect", fail("not enough arguments."), "0*default"},
        {"gmove", fail("not enough arguments."), "0*default"},
        {"gmerge", fail("not enough arguments."), "0*default"},
        {"gnext now", fail("too many arguments."), "0*default"},
        {"gnew a b", fail("too many arguments."), "0*default"},
        {"gmove nosuch", fail("unknown group 'nosuch'"), "0*default"},
        {"gmerge nosuch", fail("unknown group 'nosuch'"), "0*default"},
        {"gdelete nosuch", fail("unknown group 'nosuch'"), "0*default"},
        // No window in the current frame.
        {"gmove default", fail("gmove: no focused window"), "0*default"},
        // A name that is only a format directive stays a name.
        {"gnewbg %s%n", no_text(), "0*default\n1-%s%n"},
        {"gselect %s", no_text(), "0-default\n1*%s%n"},
    };
    run_steps(steps);
}

// The hook runs when the current group changes, and only then.
TEST_F(group_commands, switch_hook_runs_only_on_a_change) {
    ASSERT_EQ(command("addhook switchgroup gnewbg hooked"), no_text());
    const step steps[] = {
        {"gnext", no_text(), "0*default"},
        {"gprev", no_text(), "0*default"},
        {"gselect default", no_text(), "0*default"},
        {"gnewbg work", no_text(), "0*default\n1-work"},
        {"gselect work", no_text(), "0-default\n1*work\n2-hooked"},
        {"gselect work", no_text(), "0-default\n1*work\n2-hooked"},
        {"gnew new", no_text(), "0-default\n1-work\n2-hooked\n3*new\n4-hooked"},
    };
    run_steps(steps);
}

// A hook that deletes the group just made current leaves no dangling group behind.
TEST_F(group_commands, switch_hook_deletes_the_new_group) {
    ASSERT_EQ(command("addhook switchgroup gdelete"), no_text());
    const step steps[] = {
        {"gnew gone", no_text(), "0*default"},
        {"gnewbg kept", no_text(), "0*default\n1-kept"},
        {"gselect kept", no_text(), "0*default"},
        {"gnext", no_text(), "0*default"},
    };
    run_steps(steps);
    EXPECT_TRUE(wm().responsive());
}

// The request window of `paneward -c` is override-redirect: it never joins
// the current group, which stays empty and can be deleted.
TEST_F(group_commands, client_deletes_the_empty_current_group) {
    ASSERT_EQ(command("gnew work"), no_text());
    program_result r = client({"-c", "gdelete"});
    EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(command("groups"), ok("0*default"));
    r = client({"-c", "gdelete"});
    EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
    EXPECT_EQ(command("groups"), ok("0*default"));
}

TEST_F(group_commands, move_windows_between_groups) {
    // x and y join "other": membership is decided when a window is created.
    ASSERT_EQ(command("gnew other"), no_text());
    add("x");
    add("y");
    ASSERT_EQ(members(), "0 x\n1 y");
    ASSERT_EQ(command("gselect default"), no_text());
    add("a");
    add("b");
    ASSERT_EQ(members(), "0 a\n1 b");

    // b is current: it leaves default and takes the lowest free number in other.
    EXPECT_EQ(command("gmove other"), no_text());
    EXPECT_EQ(members(), "0 a");
    EXPECT_TRUE(is_viewable(dpy(), windows_[3]->id())) << "the moved window stays shown";
    EXPECT_EQ(command("gselect other"), no_text());
    EXPECT_EQ(members(), "0 x\n1 y\n2 b");

    // A group that holds windows cannot be deleted.
    EXPECT_EQ(command("gdelete"), fail("gdelete: non-empty group"));
    EXPECT_EQ(command("gdelete default"), fail("gdelete: non-empty group"));
    EXPECT_EQ(command("groups"), ok("0-default\n1*other"));

    // Moving into the window's own group renumbers it there.
    EXPECT_EQ(command("gmove other"), no_text());
    EXPECT_EQ(members(), "0 x\n1 y\n2 b");

    // Merging: default's windows join other, numbered after its own; default remains, empty.
    EXPECT_EQ(command("gmerge default"), no_text());
    EXPECT_EQ(members(), "0 x\n1 y\n2 b\n3 a");
    EXPECT_EQ(command("gselect default"), no_text());
    EXPECT_EQ(members(), "No managed windows");
    EXPECT_EQ(command("gdelete"), no_text());
    EXPECT_EQ(command("groups"), ok("1*other"));
    // Merging the current group into itself changes nothing.
    EXPECT_EQ(command("gmerge other"), no_text());
    EXPECT_EQ(members(), "0 x\n1 y\n2 b\n3 a");
}

// A withdrawn window still belongs to its group: the group is not empty, and
// merging carries the withdrawn member along.
TEST_F(group_commands, withdrawn_windows_keep_their_group) {
    ASSERT_EQ(command("gnew other"), no_text());
    test_window& w = add("w");
    w.unmap();
    ASSERT_TRUE(wait_wm_state(dpy(), w.id(), WithdrawnState));
    barrier();
    EXPECT_EQ(members(), "No managed windows");
    EXPECT_EQ(command("gdelete"), fail("gdelete: non-empty group"));

    ASSERT_EQ(command("gselect default"), no_text());
    ASSERT_EQ(command("gmerge other"), no_text());
    EXPECT_EQ(command("gdelete other"), no_text());
    // Mapped again, the window takes its number in the group it was merged into.
    w.map();
    ASSERT_TRUE(wait_wm_state(dpy(), w.id(), NormalState));
    EXPECT_EQ(members(), "0 w");
    EXPECT_EQ(command("gdelete"), fail("gdelete: non-empty group"));
}

// Destroying windows after their group changed leaves no record behind.
TEST_F(group_commands, destroyed_windows_leave_their_group_empty) {
    ASSERT_EQ(command("gnew other"), no_text());
    add("p");
    add("q");
    ASSERT_EQ(command("gmove default"), no_text());
    ASSERT_EQ(command("gselect default"), no_text());
    ASSERT_EQ(command("gmerge other"), no_text());
    EXPECT_EQ(members(), "0 q\n1 p");
    windows_.clear();
    barrier();
    EXPECT_EQ(members(), "No managed windows");
    EXPECT_EQ(command("gdelete other"), no_text());
    EXPECT_EQ(command("gdelete"), no_text());
    EXPECT_EQ(command("groups"), ok("0*default"));
}

} // namespace
