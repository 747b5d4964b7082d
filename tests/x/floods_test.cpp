// One client that floods the manager: configure requests by the hundred
// thousand, titles by the ten thousand. Right after, the manager answers
// everyone else at once and the window is still fitted. (How long others
// wait during a flood, and the memory it costs, bench_floods measures.)
#include "stream_helpers.h"
#include "windows_helpers.h"

using namespace harness;
using namespace windows_helpers;
using stream_helpers::event_client;

namespace {

// A client's connection of its own that asks to configure `window` again
// and again for `length`, each time for something else (never the frame's
// size); it returns once the server has read every request, with their number.
long flood_with_configure_requests(const x_server& server, Window window,
                                   std::chrono::milliseconds length) {
    display_ptr own = server.open();
    const auto end = steady::now() + length;
    long sent = 0;
    for (long i = 0;; ++i) {
        XWindowChanges c{};
        c.x = static_cast<int>(i % 97);
        c.y = static_cast<int>(i % 89);
        c.width = static_cast<int>(100 + i % 300);
        c.height = static_cast<int>(50 + i % 200);
        XConfigureWindow(own.get(), window, CWX | CWY | CWWidth | CWHeight, &c);
        ++sent;
        if (i % 1024 == 1023 && steady::now() >= end)
            break;
    }
    XSync(own.get(), False);
    return sent;
}

class flood_test : public window_test {
  protected:
    // `paneward -c version` answers within a second.
    void expect_version_answered(const char* when) {
        SCOPED_TRACE(when);
        program_result r = client({"-c", "version"}, 1s);
        EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
        EXPECT_EQ(r.out.rfind("paneward ", 0), 0u) << r.out;
    }

    // The last ConfigureNotify the window's own connection has heard, real
    // or synthetic, taking all of them out of the queue.
    std::optional<geometry> last_configure_notify(Window w) {
        XSync(dpy(), False);
        std::optional<geometry> last;
        XEvent e;
        while (XCheckTypedWindowEvent(dpy(), w, ConfigureNotify, &e))
            last = geometry{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height,
                            e.xconfigure.border_width};
        return last;
    }
};

TEST_F(flood_test, two_seconds_of_configure_requests_leave_the_manager_answering) {
    window_options o;
    o.name = "flooder";
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    const geometry fitted{0, 0, 798, 598, 1};
    ASSERT_TRUE(wait_geometry(dpy(), w.id(), fitted));
    last_configure_notify(w.id());

    const long sent = flood_with_configure_requests(server(), w.id(), 2s);
    expect_version_answered("right after the flood");
    EXPECT_GT(sent, 10000) << "too few requests for a flood";

    EXPECT_EQ(geometry_of(dpy(), w.id()), fitted);
    barrier();
    EXPECT_EQ(geometry_of(dpy(), w.id()), fitted);
    // The client, which asked for other sizes, last heard the one it keeps.
    EXPECT_EQ(last_configure_notify(w.id()), fitted);
    EXPECT_EQ(window_list("%n %t"), "0 flooder");
}

TEST_F(flood_test, twenty_thousand_titles_leave_the_manager_answering) {
    window_options o;
    o.name = "title 0";
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    event_client subscriber(server().name());
    subscriber.lines_until("ready");

    // The bar shows the window list, which follows the titles.
    EXPECT_EQ(command("windows", true), no_text());

    // The titles come from a connection of their own, both names each time,
    // as toolkits write them.
    display_ptr own = server().open();
    const Atom net_wm_name = intern(own.get(), "_NET_WM_NAME");
    const Atom utf8 = intern(own.get(), "UTF8_STRING");
    for (int i = 1; i <= 20000; ++i) {
        const std::string title = "title " + std::to_string(i);
        XStoreName(own.get(), w.id(), title.c_str());
        XChangeProperty(own.get(), w.id(), net_wm_name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }
    XSync(own.get(), False);
    expect_version_answered("right after the flood");

    barrier();
    EXPECT_EQ(window_list("%t"), "title 20000");
    EXPECT_EQ(geometry_of(dpy(), w.id()), (geometry{0, 0, 798, 598, 1}));
    // Subscribers hear of the title the window has in the end.
    EXPECT_EQ(command("echo end"), no_text());
    std::vector<std::string> lines = subscriber.lines_until("message\tend", 20s);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "window_title\t" + std::to_string(w.id()) + "\ttitle 20000");
}

// A client that moves its window and retitles it in turn: neither kind
// follows its own kind in the queue, and both are still answered in bulk.
TEST_F(flood_test, configure_requests_between_title_changes_leave_the_manager_answering) {
    window_options o;
    o.name = "title 0";
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_focused(dpy(), w.id()));
    display_ptr own = server().open();
    for (int i = 1; i <= 20000; ++i) {
        XMoveResizeWindow(own.get(), w.id(), i % 97, i % 89, 100 + i % 300, 50 + i % 200);
        XStoreName(own.get(), w.id(), ("title " + std::to_string(i)).c_str());
    }
    XSync(own.get(), False);
    expect_version_answered("right after the flood");
    barrier();
    EXPECT_EQ(window_list("%t"), "title 20000");
    EXPECT_EQ(geometry_of(dpy(), w.id()), (geometry{0, 0, 798, 598, 1}));
}

} // namespace
