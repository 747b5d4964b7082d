// The primary selection and cut buffer 0 against a real manager: putsel and
// getsel, fetching from other owners (well-behaved and not, UTF-8 first),
// the cut buffer fallback, the manager answering other clients' requests,
// and xclip and xsel on both sides.
#include "selection_helpers.h"

#include <string>

using namespace harness;
using namespace selection_helpers;

namespace {

class selection : public x_test {
  protected:
    harness::remote_reply command(const std::string& line) {
        auto reply = remote(line);
        return reply ? *reply : harness::fail("(no answer)");
    }

    // `getsel` while `owner` answers the manager's requests.
    std::optional<remote_reply> getsel_served_by(selection_client& owner,
                                                 milliseconds timeout = 5s) {
        remote_request request(dpy(), root(), "getsel");
        return owner.serve_until_answered(request, timeout);
    }

    std::optional<std::string> cut_buffer(Atom type = XA_STRING) {
        return harness::read_property(dpy(), root(), XA_CUT_BUFFER0, type);
    }
};

TEST_F(selection, putsel_then_getsel_and_cut_buffer) {
    // Texts that are format directives and spaces survive verbatim.
    for (const std::string text : {"hello", "two  words ", "%s%n%d", "x"}) {
        EXPECT_EQ(command("putsel " + text), no_text()) << text;
        EXPECT_EQ(command("getsel"), ok(text)) << text;
        // putsel writes the bytes without a terminating zero.
        EXPECT_EQ(cut_buffer(), text);
        const Window owner = XGetSelectionOwner(dpy(), XA_PRIMARY);
        EXPECT_NE(owner, None) << "the manager owns PRIMARY after putsel";
    }
    EXPECT_EQ(command("putsel"), fail("not enough arguments."));
}

// The manager's own text comes back without a conversion, even when the
// server could not deliver one to it.
TEST_F(selection, held_text_needs_no_server_round_trip) {
    ASSERT_EQ(command("putsel held"), no_text());
    // Cut buffer 0 changed behind the manager's back does not matter while it holds text.
    set_cut_buffer(dpy(), "other");
    EXPECT_EQ(command("getsel"), ok("held"));
}

struct no_owner_case {
    const char* what;
    bool write;
    std::string bytes;
    int format;
    Atom type;
    remote_reply reply;
};

// With nobody owning PRIMARY the text comes from cut buffer 0, when it holds a string.
TEST_F(selection, without_owner_cut_buffer_zero) {
    ASSERT_EQ(XGetSelectionOwner(dpy(), XA_PRIMARY), static_cast<Window>(None));
    const no_owner_case cases[] = {
        {"absent", false, "", 8, XA_STRING, no_text()},
        {"a string", true, "cut text", 8, XA_STRING, ok("cut text")},
        {"with a zero byte", true, std::string("zero\0end", 8), 8, XA_STRING, ok("zero")},
        {"empty", true, "", 8, XA_STRING, no_text()},
        {"32-bit data", true, "", 32, XA_INTEGER, no_text()},
        {"not a string", true, "abc", 8, XA_INTEGER, no_text()},
        {"a long one", true, std::string(40000, 'c'), 8, XA_STRING, ok(std::string(40000, 'c'))},
    };
    for (const no_owner_case& c : cases) {
        XDeleteProperty(dpy(), root(), XA_CUT_BUFFER0);
        if (c.write)
            set_cut_buffer(dpy(), c.bytes, c.type, c.format);
        XSync(dpy(), False);
        EXPECT_EQ(command("getsel"), c.reply) << c.what;
    }
}

struct owner_case {
    const char* what;
    answer how;
    std::string text;
    const char* type;
    remote_reply reply;
    std::vector<std::string> asked; // the targets the manager asks for, in order
};

// Another client owns PRIMARY and answers the manager's request in its own way.
TEST_F(selection, fetch_from_another_owner) {
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const std::vector<std::string> utf8 = {"UTF8_STRING"};
    const std::vector<std::string> both = {"UTF8_STRING", "STRING"};
    const owner_case cases[] = {
        {"plain text", answer::text, "from the owner", "UTF8_STRING", ok("from the owner"), utf8},
        {"100 000 bytes, read in pieces", answer::text, big, "UTF8_STRING", ok(big), utf8},
        {"another 8-bit type", answer::text, "latin text", "STRING", ok("latin text"), utf8},
        {"a zero byte", answer::text, std::string("ab\0cd", 5), "UTF8_STRING", ok("ab"), utf8},
        {"refusal: cut buffer 0", answer::refuse, "", "STRING", ok("in the cut buffer"), both},
        {"32-bit data", answer::format_32, "", "STRING", no_text(), utf8},
        {"named but unwritten property", answer::empty_property, "", "STRING", no_text(), utf8},
    };
    selection_client owner(dpy());
    set_cut_buffer(dpy(), "in the cut buffer");
    ASSERT_TRUE(owner.own_primary());
    for (const owner_case& c : cases) {
        owner.how = c.how;
        owner.text = c.text;
        owner.type = intern(dpy(), c.type);
        owner.targets_asked.clear();
        auto reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value()) << c.what << ": no answer";
        EXPECT_EQ(reply->has_text, c.reply.has_text) << c.what;
        EXPECT_EQ(reply->success, c.reply.success) << c.what;
        EXPECT_EQ(reply->text.size(), c.reply.text.size()) << c.what;
        EXPECT_TRUE(reply->text == c.reply.text) << c.what << ": the text differs";
        EXPECT_EQ(owner.targets_asked, c.asked) << c.what;
    }
    EXPECT_TRUE(wm().responsive());
}

struct offers_case {
    const char* what;
    std::vector<offer> offers;
    remote_reply reply;
    std::vector<std::string> asked;
};

// The manager asks for UTF-8 first and takes it whenever the owner offers
// it; an owner of the older forms only is asked for STRING.
TEST_F(selection, fetch_asks_for_utf8_first) {
    const std::string text = "Grüße, Ελλάδα, 日本語";
    const std::string latin1 = "Gr\xfc\xdf"
                               "e";
    const offers_case cases[] = {
        {"UTF8_STRING only", {{"UTF8_STRING", "UTF8_STRING", text}}, ok(text), {"UTF8_STRING"}},
        {"UTF8_STRING and STRING",
         {{"STRING", "STRING", latin1}, {"UTF8_STRING", "UTF8_STRING", text}},
         ok(text),
         {"UTF8_STRING"}},
        {"STRING only", {{"STRING", "STRING", latin1}}, ok(latin1), {"UTF8_STRING", "STRING"}},
        {"COMPOUND_TEXT only: cut buffer 0",
         {{"COMPOUND_TEXT", "COMPOUND_TEXT", "abc"}},
         ok("in the cut buffer"),
         {"UTF8_STRING", "STRING"}},
    };
    selection_client owner(dpy());
    set_cut_buffer(dpy(), "in the cut buffer");
    ASSERT_TRUE(owner.own_primary());
    for (const offers_case& c : cases) {
        owner.offers = c.offers;
        owner.targets_asked.clear();
        auto reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value()) << c.what << ": no answer";
        EXPECT_EQ(*reply, c.reply) << c.what;
        EXPECT_EQ(owner.targets_asked, c.asked) << c.what;
    }
    EXPECT_TRUE(wm().responsive());
}

// Taking PRIMARY from the manager empties its store: getsel asks the new
// owner, and once there is no owner, cut buffer 0 (which still holds the
// manager's last text).
TEST_F(selection, losing_the_selection) {
    ASSERT_EQ(command("putsel mine"), no_text());
    {
        selection_client owner(dpy());
        owner.text = "theirs";
        ASSERT_TRUE(owner.own_primary());
        XSync(dpy(), False);
        auto reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, ok("theirs"));

        // putsel takes it back; the other client is no longer asked.
        ASSERT_EQ(command("putsel mine again"), no_text());
        EXPECT_NE(XGetSelectionOwner(dpy(), XA_PRIMARY), owner.window());
        const int before = owner.requests_seen;
        reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, ok("mine again"));
        EXPECT_EQ(owner.requests_seen, before);

        ASSERT_TRUE(owner.own_primary());
        XSync(dpy(), False);
        owner.text = "theirs again";
        reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, ok("theirs again"));
        owner.destroy();
    }
    ASSERT_EQ(XGetSelectionOwner(dpy(), XA_PRIMARY), static_cast<Window>(None));
    EXPECT_EQ(command("getsel"), ok("mine again"));
}

struct target_case {
    const char* target;
    const char* type; // nullptr: refused
};

// Other clients ask the manager for its selection.
TEST_F(selection, answer_requests_for_the_selection) {
    ASSERT_EQ(command("putsel served text"), no_text());
    selection_client requestor(dpy());

    auto targets = convert(dpy(), requestor, XA_PRIMARY, intern(dpy(), "TARGETS"));
    ASSERT_TRUE(targets.has_value()) << "no answer to TARGETS";
    EXPECT_NE(targets->property, static_cast<Atom>(None));
    EXPECT_EQ(targets->type, XA_ATOM);
    EXPECT_EQ(targets->format, 32);
    // The four forms in their old order, then UTF-8.
    const std::vector<long> expected = {
        static_cast<long>(intern(dpy(), "TARGETS")), static_cast<long>(XA_STRING),
        static_cast<long>(intern(dpy(), "TEXT")), static_cast<long>(intern(dpy(), "COMPOUND_TEXT")),
        static_cast<long>(intern(dpy(), "UTF8_STRING"))};
    EXPECT_EQ(targets->items32, expected);

    const target_case cases[] = {
        {"STRING", "STRING"},
        {"TEXT", "COMPOUND_TEXT"},
        {"COMPOUND_TEXT", "COMPOUND_TEXT"},
        {"UTF8_STRING", "UTF8_STRING"},
        {"INTEGER", nullptr},
        {"MULTIPLE", nullptr},
        {"PW_NO_SUCH_TARGET", nullptr},
    };
    for (const target_case& c : cases) {
        auto answer = convert(dpy(), requestor, XA_PRIMARY, intern(dpy(), c.target));
        ASSERT_TRUE(answer.has_value()) << c.target << ": no answer";
        if (!c.type) {
            EXPECT_EQ(answer->property, static_cast<Atom>(None)) << c.target << " is refused";
            EXPECT_EQ(answer->type, static_cast<Atom>(None)) << c.target << ": nothing written";
            continue;
        }
        EXPECT_NE(answer->property, static_cast<Atom>(None)) << c.target;
        EXPECT_EQ(answer->type, intern(dpy(), c.type)) << c.target;
        EXPECT_EQ(answer->format, 8) << c.target;
        EXPECT_EQ(answer->bytes, "served text") << c.target;
    }

    // The manager's other selection, which marks it as running, serves nothing.
    auto other = convert(dpy(), requestor, intern(dpy(), "PW_MANAGER_S0"), XA_STRING);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->property, static_cast<Atom>(None));
    EXPECT_TRUE(wm().responsive());
}

// A long held text goes out whole, and a requestor of the oldest conventions
// that names no property gets the text in the property named like the target.
TEST_F(selection, answer_with_long_text_and_without_property) {
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('A' + (i * 13 + i / 1000) % 26);
    ASSERT_EQ(command("putsel " + big), no_text());
    selection_client requestor(dpy());
    auto answer = convert(dpy(), requestor, XA_PRIMARY, XA_STRING);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, XA_STRING);
    EXPECT_EQ(answer->bytes.size(), big.size());
    EXPECT_TRUE(answer->bytes == big) << "the served text differs";

    XConvertSelection(dpy(), XA_PRIMARY, XA_STRING, None, requestor.window(), CurrentTime);
    XEvent e;
    const Window w = requestor.window();
    ASSERT_TRUE(wait_for_event(
        dpy(),
        [&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.requestor == w;
        },
        &e, 5s));
    EXPECT_EQ(e.xselection.property, XA_STRING);
    auto bytes = harness::read_property(dpy(), w, XA_STRING, XA_STRING);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), big.size());
}

struct utf8_case {
    const char* what;
    std::string text;                 // given to putsel, in UTF-8
    std::string utf8;                 // the UTF8_STRING form
    std::optional<std::string> latin; // the STRING form, when all of it is Latin-1
};

// Texts beyond ASCII: UTF8_STRING gives the held bytes exactly, STRING stays
// Latin-1.
const utf8_case utf8_cases[] = {
    {"Latin-1", "Grüße, café, ½ °C, ÿ", "Grüße, café, ½ °C, ÿ",
     "Gr\xfc\xdf"
     "e, caf\xe9, \xbd \xb0"
     "C, \xff"},
    {"Latin beyond Latin-1", "œuvre, 5 €, Łódź", "œuvre, 5 €, Łódź", std::nullopt},
    {"Greek", "Καλημέρα κόσμε", "Καλημέρα κόσμε", std::nullopt},
    {"CJK", "日本語のテキスト 中文 한국어", "日本語のテキスト 中文 한국어", std::nullopt},
    {"beyond the first plane", "𝄞 𠀋", "𝄞 𠀋", std::nullopt},
    {"a byte that is no UTF-8",
     "a\xff"
     "b",
     "a\xef\xbf\xbd"
     "b",
     std::nullopt},
};

TEST_F(selection, utf8_string_gives_the_exact_text) {
    selection_client requestor(dpy());
    const Atom utf8_string = intern(dpy(), "UTF8_STRING");
    for (const utf8_case& c : utf8_cases) {
        ASSERT_EQ(command("putsel " + c.text), no_text()) << c.what;
        auto answer = convert(dpy(), requestor, XA_PRIMARY, utf8_string);
        ASSERT_TRUE(answer.has_value()) << c.what << ": no answer";
        EXPECT_NE(answer->property, static_cast<Atom>(None)) << c.what;
        EXPECT_EQ(answer->type, utf8_string) << c.what;
        EXPECT_EQ(answer->format, 8) << c.what;
        EXPECT_EQ(answer->bytes, c.utf8) << c.what;
        if (c.latin) {
            auto latin = convert(dpy(), requestor, XA_PRIMARY, XA_STRING);
            ASSERT_TRUE(latin.has_value()) << c.what;
            EXPECT_EQ(latin->type, XA_STRING) << c.what;
            EXPECT_EQ(latin->bytes, *c.latin) << c.what;
        }
    }

    // A long text goes out whole in this form too.
    std::string big;
    while (big.size() < 100000)
        big += "日本語 Ελλάδα ";
    ASSERT_EQ(command("putsel " + big), no_text());
    auto answer = convert(dpy(), requestor, XA_PRIMARY, utf8_string);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, utf8_string);
    EXPECT_EQ(answer->bytes.size(), big.size());
    EXPECT_TRUE(answer->bytes == big) << "the served text differs";
    EXPECT_TRUE(wm().responsive());
}

// How xclip and xsel print PRIMARY, and take it (staying in the
// foreground, so that the test ends them).
struct selection_tool {
    const char* name;
    std::vector<std::string> print;
    std::vector<std::string> own; // reads the text from standard input
};

const selection_tool selection_tools[] = {
    {"xclip",
     {"xclip", "-o", "-selection", "primary"},
     {"xclip", "-quiet", "-selection", "primary", "-i"}},
    {"xsel", {"xsel", "-o", "-p"}, {"xsel", "-n", "-p", "-i"}},
};

class selection_with_tools : public selection,
                             public ::testing::WithParamInterface<selection_tool> {
  protected:
    void SetUp() override {
        if (!installed(GetParam().name))
            GTEST_SKIP() << GetParam().name << " is not installed (scripts/deps.sh installs it)";
        selection::SetUp();
    }
    program_result print_selection() {
        return run_program(GetParam().print, 10s, {{"DISPLAY", server().name()}});
    }
};

// `paneward -c 'putsel ...'`, then the tool prints the text byte for byte.
TEST_P(selection_with_tools, prints_the_exact_text_of_putsel) {
    for (const utf8_case& c : utf8_cases) {
        program_result put = client({"-c", "putsel " + c.text});
        ASSERT_EQ(put.exit_code(), 0) << c.what << ": " << ::testing::PrintToString(put);
        program_result printed = print_selection();
        ASSERT_EQ(printed.exit_code(), 0) << c.what << ": " << ::testing::PrintToString(printed);
        EXPECT_EQ(printed.out, c.utf8) << c.what;
    }
}

// The tool owns PRIMARY; getsel gives its text exactly.
TEST_P(selection_with_tools, getsel_of_its_text) {
    const std::string text = "Grüße, Καλημέρα, 日本語";
    temp_dir dir;
    write_file(dir / "text", text);
    std::string own;
    for (const std::string& word : GetParam().own)
        own += word + " ";
    spawn_options o;
    o.argv = {"sh", "-c", "exec " + own + "< '" + (dir / "text").string() + "'"};
    o.env = {{"DISPLAY", server().name()}};
    process tool(o);
    ASSERT_TRUE(wait_until(
        dpy(), [&] { return XGetSelectionOwner(dpy(), XA_PRIMARY) != None; }, 10s))
        << GetParam().name << " never took PRIMARY";
    EXPECT_EQ(command("getsel"), ok(text));
}

INSTANTIATE_TEST_SUITE_P(tools, selection_with_tools, ::testing::ValuesIn(selection_tools),
                         [](const ::testing::TestParamInfo<selection_tool>& info) {
                             return std::string(info.param.name);
                         });

// The line editor's kill becomes the selection in every form, UTF-8 exactly.
// The prompt reads its keys alone, so the text is asked for once it is gone.
TEST_F(selection, the_line_editors_kill_is_served_in_utf8) {
    const std::string text = "exec Grüße Καλημέρα 日本語";
    running_program prompt(
        {paneward_binary(), "-d", server().name(), "-i", "-c", "prompt T:" + text});
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    // Control-u kills everything before the cursor, which stands at the end.
    keys::tap(dpy(), XK_u, {XK_Control_L});
    EXPECT_TRUE(wait_until(
        dpy(), [&] { return cut_buffer() == text + std::string(1, '\0'); }, 5s));
    keys::tap(dpy(), XK_Escape);
    EXPECT_FALSE(prompt.finish(10s).timed_out());
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy(), false));

    selection_client requestor(dpy());
    auto answer = convert(dpy(), requestor, XA_PRIMARY, intern(dpy(), "UTF8_STRING"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, intern(dpy(), "UTF8_STRING"));
    EXPECT_EQ(answer->bytes, text) << "the zero byte stays in the cut buffer";
    for (const selection_tool& tool : selection_tools) {
        if (!installed(tool.name))
            continue;
        program_result printed = run_program(tool.print, 10s, {{"DISPLAY", server().name()}});
        EXPECT_EQ(printed.out, text) << tool.name;
    }
}

// A yank in the line editor fetches from an owner that offers UTF-8 only.
TEST_F(selection, yank_fetches_utf8_from_another_owner) {
    const std::string text = "Καλημέρα 日本語";
    selection_client owner(dpy());
    owner.offers = {{"UTF8_STRING", "UTF8_STRING", text}};
    ASSERT_TRUE(owner.own_primary());
    running_program prompt({paneward_binary(), "-d", server().name(), "-i", "-c", "prompt T:"});
    ASSERT_TRUE(keys::wait_keyboard_grab(dpy()));
    keys::tap(dpy(), XK_y, {XK_Control_L});
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            owner.serve_queued();
            return owner.requests_seen > 0;
        },
        5s));
    keys::tap(dpy(), XK_Return);
    program_result r = prompt.finish(10s);
    EXPECT_FALSE(r.timed_out());
    EXPECT_EQ(r.out, text + "\n");
    EXPECT_EQ(owner.targets_asked, std::vector<std::string>{"UTF8_STRING"});
}

// The manager waits this long for a selection owner (ten seconds unless told).
class selection_short_wait : public selection {
  protected:
    static constexpr int wait_ms = 500;
    void adjust_manager(harness::manager_options& options) const override {
        options.env.emplace_back("PANEWARD_SELECTION_TIMEOUT_MS", std::to_string(wait_ms));
    }
};

// An owner that never answers: getsel gives up after the time-out, with
// nothing, and the requests that came meanwhile are served afterwards.
TEST_F(selection_short_wait, owner_that_never_answers) {
    selection_client owner(dpy());
    owner.how = answer::silent;
    ASSERT_TRUE(owner.own_primary());
    set_cut_buffer(dpy(), "not used");
    const auto start = steady::now();
    remote_request getsel(dpy(), root(), "getsel");
    // Let the manager start waiting before the second request arrives.
    ASSERT_TRUE(wait_until(
        dpy(),
        [&] {
            owner.serve_queued();
            return owner.requests_seen > 0;
        },
        5s));
    remote_request later(dpy(), root(), "version");
    auto reply = getsel.wait_reply(20s);
    const auto waited = std::chrono::duration_cast<milliseconds>(steady::now() - start);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, no_text());
    EXPECT_GE(waited.count(), wait_ms - 100);
    EXPECT_LE(waited.count(), wait_ms + 5000);
    auto second = later.wait_reply(5s);
    ASSERT_TRUE(second.has_value()) << "the request that came meanwhile is served";
    EXPECT_TRUE(second->success);
    EXPECT_NE(wm().stdout_text().find("error: selection request timed out"), std::string::npos)
        << wm().stdout_text();
}

} // namespace
