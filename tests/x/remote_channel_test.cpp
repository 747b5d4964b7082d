// The remote command channel: what `paneward -c` prints where, long replies,
// several clients at once, and requests that are vanished or malformed.
#include "harness.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <regex>

using namespace harness;

namespace {

std::string sample_text(std::size_t length) {
    // Not one repeated character, so that a reordered or shifted piece shows.
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

} // namespace

class remote_channel : public x_test {};

TEST_F(remote_channel, client_prints_successes_on_stdout_and_failures_on_stderr) {
    struct output_case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::vector<output_case> cases = {
        {{"-c", "sdump"}, "0 0 0 1024 768 1\n", ""},
        // A line that begins with a blank is run as it is.
        {{"-c", "  sdump"}, "0 0 0 1024 768 1\n", ""},
        {{"-c", "nosuchcommand"}, "", ": unknown command 'nosuchcommand'\n"},
        {{"-c", "sselect 9"}, "", "sselect: out of range\n"},
        // A success whose text is a message still goes to stdout.
        {{"-c", "unalias nosuch"}, "unalias: alias not found\n", ""},
        // No output text: nothing is printed at all.
        {{"-c", "abort"}, "", ""},
        {{"-c", ""}, "", ""},
        {{"-c", "   "}, "", ""},
        // Commands run in the order given, each after the previous reply.
        {{"-c", "alias first_alias sdump", "-c", "first_alias"}, "0 0 0 1024 768 1\n", ""},
        {{"-c", "later_alias", "-c", "alias later_alias sdump"},
         "",
         ": unknown command 'later_alias'\n"},
        {{"-c", "sselect 9", "-c", "sdump", "-c", "nosuch"},
         "0 0 0 1024 768 1\n",
         "sselect: out of range\n: unknown command 'nosuch'\n"},
        // -i only changes how the manager runs a command that lacks nothing.
        {{"-i", "-c", "sdump"}, "0 0 0 1024 768 1\n", ""},
        {{"--command=sdump"}, "0 0 0 1024 768 1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        program_result r = client(c.args);
        EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(remote_channel, time_prints_the_current_local_time_in_calendar_form) {
    std::time_t before = std::time(nullptr);
    program_result r = client({"-c", "time"});
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.err, "");
    // "Tue Dec 22 18:04:05 2026": asctime's form without its newline.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.out, m,
        std::regex(
            R"(((Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
            R"([ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4})\n)")))
        << ::testing::PrintToString(r.out);
    std::tm parsed{};
    ASSERT_NE(strptime(m[1].str().c_str(), "%a %b %e %H:%M:%S %Y", &parsed), nullptr);
    parsed.tm_isdst = -1;
    std::time_t stamp = std::mktime(&parsed);
    EXPECT_GE(stamp, before - 1);
    EXPECT_LE(stamp, after + 1);
}

TEST(remote_channel_alone, a_client_with_no_manager_fails_at_once) {
    x_server server;
    program_result r = run_client({"-d", server.name(), "-c", "version"}, 5s);
    EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
    EXPECT_LT(r.elapsed, 2s);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "paneward: no paneward manager is running on display " + server.name() +
                         ", screen 0\n");
}

TEST(remote_channel_alone, a_manager_that_goes_away_before_answering_ends_the_wait) {
    // A stand-in manager: it holds the selection, lets the request be
    // queued, and goes away without answering.
    x_server server;
    display_ptr d = server.open();
    Window root = DefaultRootWindow(d.get());
    Window owner = XCreateSimpleWindow(d.get(), root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d.get(), intern(d.get(), "PW_MANAGER_S0"), owner, CurrentTime);
    XSelectInput(d.get(), root, PropertyChangeMask);
    XSync(d.get(), False);
    running_program client({paneward_binary(), "-d", server.name(), "-c", "version"});
    const Atom queue = intern(d.get(), "PW_COMMAND_REQUEST");
    XEvent e;
    ASSERT_TRUE(wait_for_event(
        d.get(),
        [&](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == root &&
                   ev.xproperty.atom == queue && ev.xproperty.state == PropertyNewValue;
        },
        &e, 5s));
    XDestroyWindow(d.get(), owner);
    XFlush(d.get());
    program_result r = client.finish(5s);
    EXPECT_EQ(r.exit_code(), 1) << ::testing::PrintToString(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "paneward: the window manager went away before answering\n");
}

TEST_F(remote_channel, long_replies_are_read_whole) {
    // listhook answers with the stored line, so the reply is as long as the
    // request: both directions cross the sizes where a fixed buffer would end.
    for (std::size_t length : {4095u, 4096u, 4097u, 5000u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string line = "echo " + sample_text(length);
        ASSERT_EQ(remote("addhook key " + line), no_text());
        EXPECT_EQ(remote("listhook key"), ok(line));
        program_result r = client({"-c", "listhook key"});
        EXPECT_EQ(r.out, line + "\n");
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(remote("remhook key " + line), no_text());
    }
}

TEST_F(remote_channel, clients_at_the_same_time_each_get_their_own_reply) {
    // Programs started together.
    std::vector<std::unique_ptr<running_program>> programs;
    const int count = 6;
    for (int i = 0; i < count; ++i)
        programs.push_back(std::make_unique<running_program>(
            std::vector<std::string>{paneward_binary(), "-d", server().name(), "-c",
                                     "source /nonexistent/" + std::to_string(i)}));
    for (int i = 0; i < count; ++i) {
        program_result r = programs[i]->finish(10s);
        EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
        EXPECT_EQ(r.err,
                  "source: /nonexistent/" + std::to_string(i) + " : No such file or directory\n");
    }

    // Requests queued from several connections before any is answered.
    std::vector<display_ptr> connections;
    std::vector<std::unique_ptr<remote_request>> requests;
    for (int i = 0; i < 20; ++i) {
        if (i < 4)
            connections.push_back(server().open());
        Display* d = connections[i % 4].get();
        requests.push_back(std::make_unique<remote_request>(
            d, DefaultRootWindow(d), "source /nonexistent/" + std::to_string(i)));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(requests[i]->wait_reply(), fail("source: /nonexistent/" + std::to_string(i) +
                                                  " : No such file or directory"))
            << "request " << i;
}

TEST_F(remote_channel, queue_entries_without_a_readable_request_are_skipped) {
    struct bogus_case {
        std::string name;
        std::function<Window()> make; // the id to queue
    };
    // Kept alive for the duration of the test.
    std::vector<std::unique_ptr<remote_request>> keep;
    const std::vector<bogus_case> cases = {
        {"a request window destroyed before it was read",
         [&] {
             auto r =
                 std::make_unique<remote_request>(dpy(), root(), command_property("nosuch"), false);
             Window id = r->window();
             r->destroy();
             return id;
         }},
        {"a window that never had a command",
         [&] {
             keep.push_back(std::make_unique<remote_request>(dpy(), root(), std::nullopt, false));
             return keep.back()->window();
         }},
        {"the id None", [] { return Window(None); }},
        {"the root window", [&] { return root(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Window ids[] = {c.make(), c.make()};
        append_request_queue(dpy(), root(), ids);
        // The real request comes after the bogus ones in the same queue.
        EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
        ASSERT_TRUE(wm().alive()) << wm().stderr_text();
    }
}

TEST_F(remote_channel, malformed_requests_neither_crash_nor_block_the_manager) {
    using namespace std::string_literals;
    struct malformed_case {
        std::string name;
        raw_property command;
    };
    const std::vector<malformed_case> cases = {
        {"empty", {XA_STRING, 8, ""}},
        {"flag byte only", {XA_STRING, 8, "\0"s}},
        {"no terminating zero", {XA_STRING, 8, "\0sdump"s}},
        {"flag byte neither 0 nor 1", {XA_STRING, 8, "\x07sdump\0"s}},
        {"text after the terminating zero", {XA_STRING, 8, "\0sdump\0garbage"s}},
        {"not text at all", {XA_STRING, 8, "\xff\xfe\x01\x80"s}},
        {"type INTEGER", {XA_INTEGER, 8, "\0sdump\0"s}},
        {"format 16", {XA_STRING, 16, "\0sdump\0\0"s}},
        {"format 32", {XA_STRING, 32, "\0sdump\0\0"s}},
        {"a long line without terminator", {XA_STRING, 8, "\0"s + std::string(100000, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remote_request hostile(dpy(), root(), c.command);
        // Queued behind the hostile one, so its answer means the hostile one
        // has been dealt with, whatever the manager made of it.
        EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
        ASSERT_TRUE(wm().alive()) << wm().stderr_text();
    }
}

TEST_F(remote_channel, the_property_length_ends_a_command_without_a_terminating_zero) {
    using namespace std::string_literals;
    struct length_case {
        std::string name;
        raw_property command;
        remote_reply reply;
    };
    const std::vector<length_case> cases = {
        {"no terminating zero", {XA_STRING, 8, "\0sdump"s}, ok("0 0 0 1024 768 1")},
        {"interactive, no terminating zero", {XA_STRING, 8, "\x01sdump"s}, ok("0 0 0 1024 768 1")},
        {"flag byte only", {XA_STRING, 8, "\0"s}, no_text()},
        {"with the zero", {XA_STRING, 8, "\0sdump\0"s}, ok("0 0 0 1024 768 1")},
        // What is no text of format 8 stays refused.
        {"type INTEGER", {XA_INTEGER, 8, "\0sdump"s}, fail("paneward: malformed remote request")},
        {"format 32", {XA_STRING, 32, "\0sdump\0\0"s}, fail("paneward: malformed remote request")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remote_request request(dpy(), root(), c.command);
        EXPECT_EQ(request.wait_reply(), c.reply);
    }
}

TEST_F(remote_channel, an_append_of_another_length_than_an_entry_shifts_no_other_entry) {
    using namespace std::string_literals;
    const Atom queue = intern(dpy(), "PW_COMMAND_REQUEST");
    auto append_bytes = [&](const std::string& bytes) {
        XChangeProperty(dpy(), root(), queue, XA_WINDOW, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    };
    auto entry = [](const remote_request& r) {
        const std::uint32_t id = static_cast<std::uint32_t>(r.window());
        return std::string(reinterpret_cast<const char*>(&id), sizeof id);
    };
    // Junk of each length that is no multiple of four, and more than one entry.
    for (const std::string& junk :
         {"\x01"s, "\x01\x02"s, "\x7f\0\0"s, "\x01\x02\x03\x04\x05"s, std::string(11, '\xff')}) {
        SCOPED_TRACE(junk.size());
        remote_request before(dpy(), root(), command_property("echo before"), false);
        remote_request after(dpy(), root(), command_property("sdump"), false);
        remote_request last(dpy(), root(), command_property("echo last"), false);
        // All in one queue before the manager reads any of it.
        XGrabServer(dpy());
        append_bytes(entry(before));
        append_bytes(junk);
        append_bytes(entry(after));
        append_bytes(junk);
        append_bytes(entry(last));
        append_bytes(junk.substr(0, 3)); // a trailing partial entry
        XUngrabServer(dpy());
        XFlush(dpy());
        EXPECT_EQ(before.wait_reply(), no_text());
        EXPECT_EQ(after.wait_reply(), ok("0 0 0 1024 768 1"));
        EXPECT_EQ(last.wait_reply(), no_text());
        // The partial entry went with the queue: the next request is served.
        EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
    }
}

TEST_F(remote_channel, requests_behind_any_number_of_junk_entries_are_answered) {
    const Atom queue = intern(dpy(), "PW_COMMAND_REQUEST");
    auto entry = [](Window w) {
        const std::uint32_t id = static_cast<std::uint32_t>(w);
        return std::string(reinterpret_cast<const char*>(&id), sizeof id);
    };
    // Entries that name no request, of each kind in turn: a window gone
    // (a client that went away), one that holds no command, None, the root.
    std::vector<Window> kept;
    auto junk = [&](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            Window w = root();
            if (i % 4 < 2) {
                w = XCreateSimpleWindow(dpy(), root(), 0, 0, 1, 1, 0, 0, 0);
                if (i % 4 == 0)
                    XDestroyWindow(dpy(), w);
                else
                    kept.push_back(w);
            } else if (i % 4 == 2) {
                w = None;
            }
            bytes += entry(w);
        }
        return bytes;
    };
    for (int count : {64, 65, 300, 5000}) {
        SCOPED_TRACE(count);
        remote_request first(dpy(), root(), command_property("echo first"), false);
        remote_request second(dpy(), root(), command_property("sdump"), false);
        // One append, so that the manager finds the whole queue at once.
        const std::string bytes = junk(count) + entry(first.window()) + junk(count) +
                                  entry(second.window()) + junk(count);
        XChangeProperty(dpy(), root(), queue, XA_WINDOW, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
        XFlush(dpy());
        EXPECT_EQ(first.wait_reply(), no_text());
        EXPECT_EQ(second.wait_reply(), ok("0 0 0 1024 768 1"));
        // Nothing of it is left to hold up the next request.
        EXPECT_EQ(remote("sdump"), ok("0 0 0 1024 768 1"));
        EXPECT_EQ(read_property(dpy(), root(), queue), std::nullopt);
        for (Window w : kept)
            XDestroyWindow(dpy(), w);
        kept.clear();
    }
}

TEST_F(remote_channel, a_reply_longer_than_one_request_can_carry_is_cut_to_what_fits) {
    // One window whose title, 64 characters, the format names 300 000 times:
    // some 19 MB of window list, more than the 16 MB of the largest request.
    window_options o;
    o.name = sample_text(64);
    test_window w(dpy(), o);
    w.map();
    ASSERT_TRUE(wait_property(dpy(), w.id(), intern(dpy(), "WM_STATE")));
    std::string format;
    for (int i = 0; i < 300000; ++i)
        format += "%t";
    auto reply = remote("windows " + format, false, 30s);
    ASSERT_TRUE(reply.has_value()) << "no reply at all";
    EXPECT_TRUE(reply->success);
    EXPECT_GT(reply->text.size(), 8u << 20);
    EXPECT_LT(reply->text.size(), 16u << 20);
    EXPECT_EQ(reply->text.substr(0, 128), o.name + o.name);
}

TEST_F(remote_channel, a_queue_of_the_wrong_format_goes_without_taking_the_next_one_along) {
    // The manager drops such a queue when it reads it; a client that appends
    // right after must not lose its request to a second deletion.
    const Atom queue = intern(dpy(), "PW_COMMAND_REQUEST");
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const std::string junk(static_cast<std::size_t>(4 + i % 16 * 2), '\x7f');
        XChangeProperty(dpy(), root(), queue, XA_WINDOW, 16, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(junk.data()),
                        static_cast<int>(junk.size() / 2));
        XSync(dpy(), False);
        ASSERT_TRUE(wait_until(
            dpy(), [&] { return !read_property(dpy(), root(), queue).has_value(); }, 5s));
        ASSERT_EQ(remote("sdump", false, 3s), ok("0 0 0 1024 768 1"));
    }
}

TEST_F(remote_channel, a_client_whose_append_a_broken_queue_refuses_appends_again) {
    // Another client leaves a queue of the wrong type while the manager is
    // stopped, so that the append of `paneward -c` fails for certain; once
    // the manager runs again and drops that queue, the client appends anew.
    const Atom queue = intern(dpy(), "PW_COMMAND_REQUEST");
    wm().signal(SIGSTOP);
    const std::string junk(8, 'j');
    XChangeProperty(dpy(), root(), queue, XA_STRING, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(junk.data()), 2);
    XSync(dpy(), False);
    running_program sdump({paneward_binary(), "-d", server().name(), "-c", "sdump"});
    // The client watches the manager's window (the owner of its selection)
    // in the same flush as its append: once it does, the append has reached
    // the server, which runs it before the stopped manager can act.
    const Window owner = XGetSelectionOwner(dpy(), intern(dpy(), "PW_MANAGER_S0"));
    const bool tried = wait_until(
        dpy(),
        [&] {
            XWindowAttributes a;
            return XGetWindowAttributes(dpy(), owner, &a) &&
                   (a.all_event_masks & StructureNotifyMask);
        },
        5s);
    wm().signal(SIGCONT);
    EXPECT_TRUE(tried) << "the client never watched the manager";
    program_result r = sdump.finish(10s);
    EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
    EXPECT_EQ(r.out, "0 0 0 1024 768 1\n");
}

TEST_F(remote_channel, the_manager_consumes_what_it_has_read) {
    remote_request first(dpy(), root(), "unalias nosuch");
    remote_request second(dpy(), root(), "sdump");
    EXPECT_EQ(second.wait_reply(), ok("0 0 0 1024 768 1"));
    EXPECT_EQ(first.wait_reply(), ok("unalias: alias not found"));
    // Each request's command is taken off its window, and the queue on the
    // root is gone once every entry has been read.
    for (const remote_request* r : {&first, &second})
        EXPECT_EQ(read_property(dpy(), r->window(), intern(dpy(), "PW_COMMAND")), std::nullopt);
    EXPECT_EQ(read_property(dpy(), root(), intern(dpy(), "PW_COMMAND_REQUEST")), std::nullopt);
}

TEST_F(remote_channel, one_append_of_several_entries_runs_them_all_in_order) {
    // A client may queue several windows with a single property change; the
    // one notification that follows must run every entry.
    remote_request first(dpy(), root(), command_property("alias queued_pair sdump"), false);
    remote_request second(dpy(), root(), command_property("queued_pair"), false);
    const std::uint32_t ids[] = {static_cast<std::uint32_t>(first.window()),
                                 static_cast<std::uint32_t>(second.window())};
    XChangeProperty(dpy(), root(), intern(dpy(), "PW_COMMAND_REQUEST"), XA_WINDOW, 8,
                    PropModeAppend, reinterpret_cast<const unsigned char*>(ids), sizeof ids);
    XFlush(dpy());
    EXPECT_EQ(first.wait_reply(), no_text());
    EXPECT_EQ(second.wait_reply(), ok("0 0 0 1024 768 1"));
}

// A display reached by TCP, as ssh forwards one ("localhost:10.0"): the
// client connects to it itself, with the C library's name lookup, and
// answers as on the local socket, the display named by -d or by DISPLAY.
class remote_channel_tcp : public x_test {
  protected:
    server_options server_setup() const override {
        server_options options;
        options.tcp = true;
        return options;
    }
};

TEST_F(remote_channel_tcp, a_display_reached_by_tcp_answers_as_the_local_one) {
    const std::string number = server().name().substr(1);
    for (const std::string host : {"localhost", "127.0.0.1", "tcp/localhost"}) {
        const std::string name = host + ":" + number;
        SCOPED_TRACE(name);
        for (bool by_option : {true, false}) {
            std::vector<std::string> args{"-c", "sdump", "-c", "nosuch"};
            std::vector<env_change> env;
            if (by_option)
                args.insert(args.begin(), {"-d", name});
            else
                env.emplace_back("DISPLAY", name);
            program_result r = run_client(args, 10s, env);
            EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
            EXPECT_EQ(r.out, "0 0 0 1024 768 1\n");
            EXPECT_EQ(r.err, ": unknown command 'nosuch'\n");
        }
        program_result r = run_client({"-d", name, "-s", "1", "-c", "sdump"});
        EXPECT_EQ(r.exit_code(), 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "1 is an invalid screen for the display\n");
    }
}
