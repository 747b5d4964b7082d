// Prompts typed at with real key presses: missing arguments, colon, prompt,
// aborting, completion with Tab, shell completion, kill and yank.
#include "input_helpers.h"

#include <X11/Xatom.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace harness;
using namespace input_helpers;
using bar_helpers::bar_font;
using bar_helpers::wait_for_window_at;
using keys::tap;
using keys::wait_keyboard_grab;

class prompt_test : public x_test {
  protected:
    std::optional<std::string> startup_file() const override {
        return "set inputwidth " + std::to_string(inputwidth()) + "\n";
    }
    virtual int inputwidth() const { return 200; }

    void SetUp() override {
        x_test::SetUp();
        if (HasFatalFailure())
            return;
        font_ = std::make_unique<bar_font>(dpy());
        ASSERT_TRUE(font_->loaded()) << "the font 9x15bold is missing";
    }
    // The font is freed on the test's connection, which TearDown closes.
    void TearDown() override {
        font_.reset();
        x_test::TearDown();
    }

    // `paneward -i -c <command>`, left running while the test types.
    std::unique_ptr<running_program> start(const std::string& command) {
        return std::make_unique<running_program>(std::vector<std::string>{
            paneward_binary(), "-d", server().name(), "-i", "-c", command});
    }

    // Waits until the input window shows exactly this prompt and text (by its
    // size) and, when `grabbed`, until the manager reads the keyboard.
    ::testing::AssertionResult shows(const std::string& prompt, const std::string& text,
                                     bool grabbed = true) {
        if (wait_for_window_at(dpy(), root(),
                               input_window(dpy(), *font_, prompt, text, inputwidth())) == None)
            return ::testing::AssertionFailure()
                   << "no input window for '" << prompt << "' with '" << text << "'";
        if (grabbed)
            return wait_keyboard_grab(dpy());
        return ::testing::AssertionSuccess();
    }

    // The client's output once it ended, and the keyboard free again.
    program_result finish(std::unique_ptr<running_program>& client) {
        program_result r = client->finish(10s);
        EXPECT_FALSE(r.timed_out()) << "the client still waited for its answer";
        EXPECT_TRUE(wait_keyboard_grab(dpy(), false));
        return r;
    }

    std::unique_ptr<bar_font> font_;
};

// A narrow input window, so that its width follows every character typed.
class narrow_prompt_test : public prompt_test {
  protected:
    int inputwidth() const override { return 0; }
};

TEST_F(prompt_test, a_missing_argument_is_asked_for_and_the_answer_printed) {
    auto client = start("unalias");
    ASSERT_TRUE(shows("Alias: ", ""));
    ASSERT_TRUE(type_text(dpy(), "No such\n"));
    program_result r = finish(client);
    EXPECT_EQ(r.out, "unalias: alias not found\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code(), 0);
}

TEST_F(prompt_test, each_missing_argument_gets_its_prompt_in_order) {
    auto client = start("alias");
    ASSERT_TRUE(shows("Alias: ", ""));
    ASSERT_TRUE(type_text(dpy(), "greet\n"));
    ASSERT_TRUE(shows("Command: ", ""));
    ASSERT_TRUE(type_text(dpy(), "unalias nosuch\n"));
    program_result r = finish(client);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(remote("greet"), ok("unalias: alias not found"));
}

struct abort_key {
    KeySym sym;
    std::initializer_list<KeySym> modifiers;
};

TEST_F(prompt_test, aborting_ends_the_command_silently) {
    for (const abort_key& k : {abort_key{XK_g, {XK_Control_L}}, abort_key{XK_Escape, {}}}) {
        SCOPED_TRACE(XKeysymToString(k.sym));
        auto client = start("echo");
        ASSERT_TRUE(shows("Echo: ", ""));
        ASSERT_TRUE(type_text(dpy(), "not this"));
        tap(dpy(), k.sym, k.modifiers);
        program_result r = finish(client);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code(), 0);
    }
    // Giving up at the second prompt: the handler never runs.
    auto client = start("alias");
    ASSERT_TRUE(shows("Alias: ", ""));
    ASSERT_TRUE(type_text(dpy(), "gone\n"));
    ASSERT_TRUE(shows("Command: ", ""));
    tap(dpy(), XK_g, {XK_Control_L});
    program_result r = finish(client);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(remote("gone"), fail(": unknown command 'gone'"));
}

TEST_F(prompt_test, colon_runs_the_typed_line) {
    auto client = start("colon");
    ASSERT_TRUE(shows(":", ""));
    ASSERT_TRUE(type_text(dpy(), "prompt Who: me\n"));
    // The typed line runs interactively: prompt asks in its turn.
    ASSERT_TRUE(shows("Who:", " me"));
    ASSERT_TRUE(type_text(dpy(), " too\n"));
    EXPECT_EQ(finish(client).out, " me too\n");

    // An argument is the initial text, the cursor after it.
    client = start("colon unal");
    ASSERT_TRUE(shows(":", "unal"));
    ASSERT_TRUE(type_text(dpy(), "ias nothing\n"));
    EXPECT_EQ(finish(client).out, "unalias: alias not found\n");

    // Aborted, colon fails without a text.
    client = start("colon");
    ASSERT_TRUE(shows(":", ""));
    tap(dpy(), XK_Escape);
    program_result r = finish(client);
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(prompt_test, prompt_splits_its_argument_at_the_colon) {
    auto client = start("prompt Name: x");
    ASSERT_TRUE(shows("Name:", " x"));
    tap(dpy(), XK_Return);
    EXPECT_EQ(finish(client).out, " x\n");

    client = start("prompt Name: x");
    ASSERT_TRUE(shows("Name:", " x"));
    tap(dpy(), XK_BackSpace);
    ASSERT_TRUE(type_text(dpy(), "Zed\n"));
    EXPECT_EQ(finish(client).out, " Zed\n");

    // Aborted, prompt succeeds without a text.
    client = start("prompt Ask");
    ASSERT_TRUE(shows("Ask", ""));
    tap(dpy(), XK_g, {XK_Control_L});
    program_result r = finish(client);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.exit_code(), 0);
}

// Someone else holds the keyboard: the prompt cannot read a key, so it gives
// up at once instead of leaving the manager waiting for one.
TEST_F(prompt_test, a_prompt_without_the_keyboard_gives_up) {
    test_window holder(dpy());
    holder.map();
    ASSERT_TRUE(wait_viewable(dpy(), holder.id()));
    ASSERT_EQ(XGrabKeyboard(dpy(), holder.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(dpy(), False);
    auto client = start("unalias");
    program_result r = client->finish(10s);
    EXPECT_FALSE(r.timed_out());
    EXPECT_EQ(r.out + r.err, "");
    XUngrabKeyboard(dpy(), CurrentTime);
    XSync(dpy(), False);
    EXPECT_TRUE(wm().responsive());
}

TEST_F(prompt_test, kill_and_yank_go_through_the_selection) {
    auto client = start("prompt T:exec xterm");
    ASSERT_TRUE(shows("T:", "exec xterm"));
    tap(dpy(), XK_BackSpace, {XK_Alt_L});
    // The killed word becomes the selection, with its zero byte in cut buffer 0.
    const std::string killed("xterm\0", 6);
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return read_property(dpy(), root(), XA_CUT_BUFFER0) == killed; }, 5s));
    tap(dpy(), XK_y, {XK_Control_L});
    tap(dpy(), XK_y, {XK_Control_L});
    tap(dpy(), XK_Return);
    EXPECT_EQ(finish(client).out, "exec xtermxterm\n");
}

TEST_F(narrow_prompt_test, tab_cycles_through_the_commands) {
    auto client = start("colon");
    ASSERT_TRUE(shows(":", ""));
    ASSERT_TRUE(type_text(dpy(), "gn"));
    ASSERT_TRUE(shows(":", "gn"));
    for (const char* expected : {"gnext ", "gnewbg ", "gnew ", "gnext "}) {
        tap(dpy(), XK_Tab);
        ASSERT_TRUE(shows(":", expected, false));
    }
    // Shift with Tab goes back: from gnext to gnew.
    const KeyCode tab = XKeysymToKeycode(dpy(), XK_Tab);
    if (XkbKeycodeToKeysym(dpy(), tab, 0, 1) == XK_ISO_Left_Tab) {
        tap(dpy(), XK_Tab, {XK_Shift_L});
        ASSERT_TRUE(shows(":", "gnew ", false));
        tap(dpy(), XK_Tab, {XK_Shift_L});
        ASSERT_TRUE(shows(":", "gnewbg ", false));
    } else {
        tap(dpy(), XK_Tab);
        tap(dpy(), XK_Tab);
        ASSERT_TRUE(shows(":", "gnewbg ", false));
    }
    // The chosen command lacks its argument and asks for it in turn.
    tap(dpy(), XK_Return);
    ASSERT_TRUE(shows("Name: ", ""));
    ASSERT_TRUE(type_text(dpy(), "work\n"));
    finish(client);
    auto groups = remote("groups");
    ASSERT_TRUE(groups);
    EXPECT_NE(groups->text.find("work"), std::string::npos) << groups->text;
}

// Control-t ! runs "colon exec xterm -e ": the prompt starts with that text,
// trailing space included.
TEST_F(narrow_prompt_test, a_bound_colon_starts_with_its_argument) {
    ASSERT_TRUE(keys::prefix_then(dpy(), XK_exclam, {XK_Control_L, XK_Shift_L}));
    ASSERT_TRUE(shows(":", "exec xterm -e "));
    tap(dpy(), XK_Escape);
    EXPECT_TRUE(wait_keyboard_grab(dpy(), false));
    EXPECT_TRUE(wm().responsive());
}

// A command of its own on the manager's PATH, for the shell's listing.
class shell_prompt_test : public narrow_prompt_test {
  protected:
    void adjust_manager(manager_options& o) const override {
        std::filesystem::create_directories(bin_.path());
        const std::filesystem::path tool = bin_ / "pwzzcomplete";
        write_file(tool, "#!/bin/sh\ntouch \"" + (bin_ / "ran").string() + "\"\n");
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        o.env.push_back({"PATH", bin_.path().string() + ":" + (path ? path : "/usr/bin:/bin")});
        o.env.push_back({"SHELL", "/bin/sh"});
        o.env.push_back({"SHELLRUN", std::nullopt});
    }
    temp_dir bin_;
};

TEST_F(shell_prompt_test, exec_completes_shell_commands) {
    if (run_program({"bash", "-c", "true"}).exit_code() != 0)
        GTEST_SKIP() << "no bash";
    auto client = start("exec");
    ASSERT_TRUE(shows("/bin/sh -c ", ""));
    ASSERT_TRUE(type_text(dpy(), "pwzzc"));
    ASSERT_TRUE(shows("/bin/sh -c ", "pwzzc"));
    tap(dpy(), XK_Tab);
    ASSERT_TRUE(shows("/bin/sh -c ", "pwzzcomplete ", false));
    // The only match: a second Tab changes nothing.
    tap(dpy(), XK_Tab);
    tap(dpy(), XK_Return);
    finish(client);
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return std::filesystem::exists(bin_ / "ran"); }, 5s));
}

} // namespace
