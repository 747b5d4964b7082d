// Windows with more than one frame: dedicated frames, and windows that leave
// or iconify themselves in a frame other than the current one.
#include "windows_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

window_options named(const std::string& name) {
    window_options o;
    o.name = name;
    return o;
}

// A horizontal split cuts the 800 pixel width into two frames of 400. The border of 1 on both
// sides comes off the inside size, so 400 - 2 = 398 and 600 - 2 = 598, while x is the outer corner
// and starts at 0 or 400.
const geometry left_half{0, 0, 398, 598, 1};
const geometry right_half{400, 0, 398, 598, 1};

class two_frames : public window_test {
  protected:
    // Waiting for the focus fixes the order in which windows are numbered and focused. A failed
    // ASSERT here only leaves this helper, so the caller runs on.
    void map_and_wait(test_window& w) {
        w.map();
        ASSERT_TRUE(wait_focused(dpy(), w.id()));
    }
};

TEST_F(two_frames, a_dedicated_current_frame_keeps_its_window_and_the_focus) {
    test_window a(dpy(), named("a"));
    map_and_wait(a);
    // The split comes before the dedication so that a second frame exists for b to go to.
    ASSERT_EQ(command("hsplit"), no_text());
    ASSERT_EQ(command("dedicate"), ok("Consider this frame chaste."));
    EXPECT_TRUE(wait_geometry(dpy(), a.id(), left_half));

    test_window b(dpy(), named("b"));
    b.map();
    EXPECT_TRUE(wait_geometry(dpy(), b.id(), right_half));
    EXPECT_TRUE(wait_wm_state(dpy(), b.id(), NormalState));
    EXPECT_TRUE(wait_focused(dpy(), a.id())) << "the dedicated frame stays current";
    EXPECT_EQ(wm_state_of(dpy(), a.id()), NormalState);
    EXPECT_TRUE(is_viewable(dpy(), a.id()));
}

class windows_in_both_frames : public two_frames {
  protected:
    // c in the current (left) frame, a in the right one, b hidden.
    void SetUp() override {
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for before dpy() is used to create windows.
        two_frames::SetUp();
        if (HasFatalFailure())
            return;
        a_ = std::make_unique<test_window>(dpy(), named("a"));
        b_ = std::make_unique<test_window>(dpy(), named("b"));
        c_ = std::make_unique<test_window>(dpy(), named("c"));
        // The windows get numbers 0, 1 and 2. Mapping b hides a, the split brings a back on the
        // right, and c then takes the left frame from b.
        map_and_wait(a());
        map_and_wait(b());
        ASSERT_EQ(command("hsplit"), no_text()); // the new frame takes the hidden a
        ASSERT_TRUE(wait_geometry(dpy(), a().id(), right_half));
        map_and_wait(c());
        ASSERT_TRUE(wait_geometry(dpy(), c().id(), left_half));
        ASSERT_TRUE(wait_wm_state(dpy(), b().id(), IconicState));
    }
    void TearDown() override {
        // The windows go before the base fixture is torn down, as they were created on its
        // display. After an early return from SetUp the pointers are null and reset does nothing.
        a_.reset();
        b_.reset();
        c_.reset();
        two_frames::TearDown();
    }
    test_window& a() { return *a_; }
    test_window& b() { return *b_; }
    test_window& c() { return *c_; }

  private:
    std::unique_ptr<test_window> a_, b_, c_;
};

TEST_F(windows_in_both_frames, iconifying_in_the_other_frame_changes_only_that_frame) {
    send_change_state(dpy(), root(), a().id(), 32, IconicState);
    EXPECT_TRUE(wait_wm_state(dpy(), a().id(), IconicState));
    EXPECT_FALSE(is_viewable(dpy(), a().id()));
    EXPECT_TRUE(wait_geometry(dpy(), b().id(), right_half));
    EXPECT_TRUE(wait_wm_state(dpy(), b().id(), NormalState));
    // Focus that should stay put cannot be waited for, so the manager has to finish its work
    // before the single read.
    barrier();
    EXPECT_EQ(input_focus(dpy()), c().id()) << "the focus stays in the current frame";
    EXPECT_EQ(wm_state_of(dpy(), c().id()), NormalState);
    EXPECT_TRUE(wait_geometry(dpy(), c().id(), left_half));
}

TEST_F(windows_in_both_frames, leaving_the_other_frame_refills_it_and_keeps_the_focus) {
    a().unmap();
    EXPECT_TRUE(wait_wm_state(dpy(), a().id(), WithdrawnState));
    EXPECT_TRUE(wait_geometry(dpy(), b().id(), right_half));
    EXPECT_TRUE(wait_wm_state(dpy(), b().id(), NormalState));
    barrier();
    EXPECT_EQ(input_focus(dpy()), c().id());

    // The current window goes: nothing hidden is left, its frame stays empty.
    c().destroy();
    barrier();
    // b keeps number 1 although a and c are gone: numbers do not move up.
    EXPECT_EQ(window_list("%n%t"), "1b");
    EXPECT_NE(input_focus(dpy()), b().id()) << "b is in the other frame";
    EXPECT_TRUE(is_viewable(dpy(), b().id()));
}

} // namespace
