// The primary selection and cut buffer 0 against a real manager: putsel and
// getsel, fetching from other owners (well-behaved and not), the cut buffer
// fallback, and the manager answering other clients' requests.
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
};

// Another client owns PRIMARY and answers the manager's request in its own way.
TEST_F(selection, fetch_from_another_owner) {
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const owner_case cases[] = {
        {"plain text", answer::text, "from the owner", "STRING", ok("from the owner")},
        {"100 000 bytes, read in pieces", answer::text, big, "STRING", ok(big)},
        {"another 8-bit type", answer::text, "utf8 text", "UTF8_STRING", ok("utf8 text")},
        {"a zero byte", answer::text, std::string("ab\0cd", 5), "STRING", ok("ab")},
        {"refusal: cut buffer 0", answer::refuse, "", "STRING", ok("in the cut buffer")},
        {"32-bit data", answer::format_32, "", "STRING", no_text()},
        {"named but unwritten property", answer::empty_property, "", "STRING", no_text()},
    };
    selection_client owner(dpy());
    set_cut_buffer(dpy(), "in the cut buffer");
    ASSERT_TRUE(owner.own_primary());
    for (const owner_case& c : cases) {
        owner.how = c.how;
        owner.text = c.text;
        owner.type = intern(dpy(), c.type);
        const int before = owner.requests_seen;
        auto reply = getsel_served_by(owner);
        ASSERT_TRUE(reply.has_value()) << c.what << ": no answer";
        EXPECT_EQ(reply->has_text, c.reply.has_text) << c.what;
        EXPECT_EQ(reply->success, c.reply.success) << c.what;
        EXPECT_EQ(reply->text.size(), c.reply.text.size()) << c.what;
        EXPECT_TRUE(reply->text == c.reply.text) << c.what << ": the text differs";
        EXPECT_EQ(owner.requests_seen, before + 1) << c.what;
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
    const std::vector<long> expected = {static_cast<long>(intern(dpy(), "TARGETS")),
                                        static_cast<long>(XA_STRING),
                                        static_cast<long>(intern(dpy(), "TEXT")),
                                        static_cast<long>(intern(dpy(), "COMPOUND_TEXT"))};
    EXPECT_EQ(targets->items32, expected);

    const target_case cases[] = {
        {"STRING", "STRING"},
        {"TEXT", "COMPOUND_TEXT"},
        {"COMPOUND_TEXT", "COMPOUND_TEXT"},
        {"UTF8_STRING", nullptr},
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
