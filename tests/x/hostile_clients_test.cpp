// What other clients can do to the manager: forge server events about the
// root and withdrawals of other clients' windows, hold the keyboard while a
// command wants to read keys, and ask for a bar text longer than one X
// request can carry.
#include "harness.h"
#include "hints_helpers.h"
#include "keys_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace windows_helpers;

namespace {

// A forged event (XSendEvent to the root with the manager's selection) that
// names a window the manager must never take for a client.
struct forged_case {
    std::string name;
    std::function<void(XEvent&, Window named, Window root)> fill;
};

const std::vector<forged_case> forged_events = {
    {"CreateNotify",
     [](XEvent& e, Window w, Window root) {
         e.xcreatewindow.type = CreateNotify;
         e.xcreatewindow.parent = root;
         e.xcreatewindow.window = w;
         e.xcreatewindow.width = 100;
         e.xcreatewindow.height = 100;
     }},
    {"MapRequest",
     [](XEvent& e, Window w, Window root) {
         e.xmaprequest.type = MapRequest;
         e.xmaprequest.parent = root;
         e.xmaprequest.window = w;
     }},
    {"ConfigureRequest",
     [](XEvent& e, Window w, Window root) {
         e.xconfigurerequest.type = ConfigureRequest;
         e.xconfigurerequest.parent = root;
         e.xconfigurerequest.window = w;
         e.xconfigurerequest.width = 10;
         e.xconfigurerequest.height = 10;
         e.xconfigurerequest.value_mask = CWWidth | CWHeight | CWStackMode;
         e.xconfigurerequest.detail = Above;
     }},
    {"MapNotify",
     [](XEvent& e, Window w, Window root) {
         e.xmap.type = MapNotify;
         e.xmap.event = root;
         e.xmap.window = w;
     }},
    {"ConfigureNotify",
     [](XEvent& e, Window w, Window root) {
         e.xconfigure.type = ConfigureNotify;
         e.xconfigure.event = root;
         e.xconfigure.window = w;
         e.xconfigure.width = 10;
         e.xconfigure.height = 10;
     }},
};

window_options titled_window(std::string name) {
    window_options o;
    o.name = std::move(name);
    return o;
}

void send_to_root(Display* dpy, Window root, XEvent& e) {
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

} // namespace

class forged_events_test : public window_test {};

TEST_F(forged_events_test, naming_the_root_or_a_manager_window_leave_new_windows_managed) {
    // The key window is one of the manager's own: it holds its selection.
    const Window own = keys::key_window(dpy());
    ASSERT_NE(own, None);
    int n = 0;
    for (const forged_case& c : forged_events)
        for (Window named : {root(), own}) {
            SCOPED_TRACE(c.name + (named == root() ? " naming the root" : " naming its own"));
            XEvent e{};
            c.fill(e, named, root());
            send_to_root(dpy(), root(), e);
            barrier();
            test_window fresh(dpy(), titled_window("fresh" + std::to_string(n++)));
            fresh.map();
            EXPECT_TRUE(wait_wm_state(dpy(), fresh.id(), NormalState));
            EXPECT_TRUE(wm().alive());
        }
}

TEST_F(forged_events_test, server_only_events_about_clients_change_nothing_but_unmap_withdraws) {
    test_window client(dpy(), titled_window("client"));
    client.map();
    ASSERT_TRUE(wait_wm_state(dpy(), client.id(), NormalState));
    // A forged DestroyNotify would have the manager forget a live window, a
    // forged CreateNotify make a second record of it.
    for (int type : {DestroyNotify, CreateNotify, MapNotify, ConfigureNotify}) {
        SCOPED_TRACE(type);
        XEvent e{};
        e.type = type;
        e.xany.window = client.id();
        e.xdestroywindow.event = root();
        e.xdestroywindow.window = client.id();
        if (type == CreateNotify) {
            e.xcreatewindow.parent = root();
            e.xcreatewindow.window = client.id();
        }
        send_to_root(dpy(), root(), e);
        barrier();
        EXPECT_EQ(window_list("%n %t"), "0 client");
    }
    // The ICCCM withdrawal of a window is a synthetic UnmapNotify; it counts.
    client.unmap();
    send_synthetic_unmap(dpy(), root(), client.id());
    EXPECT_TRUE(wait_wm_state(dpy(), client.id(), WithdrawnState));
}

// The ICCCM withdrawal is an unmap and then a synthetic UnmapNotify; the
// synthetic event alone, which any client can send about any window, must
// neither take a shown window out of the manager's hands nor a dock's room.
TEST_F(forged_events_test, a_forged_withdrawal_of_a_shown_window_or_a_dock_changes_nothing) {
    using hints_helpers::longs;
    window_options o = titled_window("panel");
    o.y = 570;
    o.width = 800;
    o.height = 30;
    test_window panel(dpy(), o);
    hints_helpers::set_window_type(dpy(), panel.id(), {"DOCK"});
    hints_helpers::set_strut_partial(dpy(), panel.id(), {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 799});
    panel.map();
    test_window shown(dpy(), titled_window("shown"));
    shown.map();
    ASSERT_TRUE(wait_focused(dpy(), shown.id()));
    const geometry fitted{0, 0, 798, 568, 1};
    ASSERT_TRUE(wait_geometry(dpy(), shown.id(), fitted));
    const longs work_area{0, 0, 800, 570};
    ASSERT_TRUE(hints_helpers::wait_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL, work_area));

    // From a connection that owns neither window.
    display_ptr forger = server().open();
    for (Window w : {shown.id(), panel.id()}) {
        send_synthetic_unmap(forger.get(), root(), w);
        XSync(forger.get(), False);
    }
    barrier();
    EXPECT_EQ(window_list("%n %t"), "0 shown");
    EXPECT_EQ(wm_state_of(dpy(), shown.id()), NormalState);
    EXPECT_TRUE(is_viewable(dpy(), shown.id()));
    EXPECT_EQ(input_focus(dpy()), shown.id());
    EXPECT_EQ(geometry_of(dpy(), shown.id()), fitted);
    EXPECT_EQ(hints_helpers::read_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL), work_area);

    // The clients' own withdrawals still count.
    panel.unmap();
    send_synthetic_unmap(dpy(), root(), panel.id());
    EXPECT_TRUE(wait_geometry(dpy(), shown.id(), {0, 0, 798, 598, 1}));
    EXPECT_TRUE(hints_helpers::wait_longs(dpy(), root(), "_NET_WORKAREA", XA_CARDINAL,
                                          longs{0, 0, 800, 600}));
    shown.unmap();
    send_synthetic_unmap(dpy(), root(), shown.id());
    EXPECT_TRUE(wait_wm_state(dpy(), shown.id(), WithdrawnState));
    barrier();
    EXPECT_EQ(window_list("%n %t"), "No managed windows");
}

// Another client holds the keyboard: every command that reads keys fails at
// once with its message, instead of waiting for a key that never comes.
class held_keyboard : public window_test {};

TEST_F(held_keyboard, modal_commands_fail_at_once_and_work_again_once_it_is_free) {
    ASSERT_EQ(command("hsplit"), no_text()); // the interactive resize needs two frames
    display_ptr locker = server().open();
    ASSERT_EQ(XGrabKeyboard(locker.get(), DefaultRootWindow(locker.get()), False, GrabModeAsync,
                            GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(locker.get(), False);
    struct modal_case {
        std::string line;
        bool interactive;
        std::string message;
    };
    const std::vector<modal_case> cases = {
        {"readkey root", false, "readkey: cannot grab the keyboard"},
        {"describekey root", false, "describekey: cannot grab the keyboard"},
        {"help", true, "help: cannot grab the keyboard"},
        {"license", false, "license: cannot grab the keyboard"},
        {"fselect", true, "fselect: cannot grab the keyboard"},
        {"resize", true, "resize: cannot grab the keyboard"},
    };
    for (const modal_case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(remote(c.line, c.interactive, 3s), fail(c.message));
    }
    // The prompt gives up as it always did.
    EXPECT_EQ(remote("colon", true, 3s), no_text());

    // With the keyboard free again the manager has it: a key reaches readkey.
    XUngrabKeyboard(locker.get(), CurrentTime);
    XSync(locker.get(), False);
    remote_request reading(dpy(), root(), "describekey root");
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    keys::tap(dpy(), XK_c);
    EXPECT_EQ(reading.wait_reply(), ok("exec xterm"));
}

// Text far longer than one X request can carry: only what fits on the
// screen is drawn, and the whole text is kept as the last message.
class long_bar_text : public window_test {};

TEST_F(long_bar_text, is_drawn_as_far_as_it_can_be_seen_and_kept_whole) {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "word" + std::to_string(i) + " ";
    EXPECT_EQ(command("echo " + text), no_text());
    EXPECT_EQ(command("lastmsg"), no_text());
    // A window title of 90 000 characters, three times over in each entry.
    test_window client(dpy(), titled_window("short"));
    client.map();
    ASSERT_TRUE(wait_wm_state(dpy(), client.id(), NormalState));
    const std::string title(90000, 't');
    EXPECT_EQ(command("title " + title), no_text());
    EXPECT_EQ(command("set winfmt %t%t%t"), no_text());
    EXPECT_EQ(command("windows", true), no_text());
    EXPECT_EQ(command("windows %t"), ok(title));
    // An interactive prompt that starts with a long text draws it, too.
    remote_request prompting(dpy(), root(), "prompt " + text.substr(0, 100000), true);
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    keys::tap(dpy(), XK_Escape);
    EXPECT_TRUE(prompting.wait_reply().has_value());
    EXPECT_TRUE(wm().alive()) << wm().stderr_text();
}
