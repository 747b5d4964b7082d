// Hostile input for the fuzzer, drawn from the manager's real tables.
#include "generate.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/state.h"
#include "language/interpreter.h"
#include "settings/settings.h"

namespace fuzz {

namespace {

// Many of these sit on either side of an integer limit, such as 32767 and 32768 or 2147483647 and
// 2147483648. The rest vary the form: hex, a leading zero, an exponent, trailing letters, a
// leading space, a lone sign, nothing at all.
const std::vector<std::string> numbers = {
    "0",          "1",          "-1",          "2",           "5",          "-10",
    "100",        "32767",      "32768",       "65535",       "65536",      "-32768",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "99999999999999999999",
    "0x10",       "010",        "1e9",         "+5",          "-0",         "5abc",
    " 3",         "",           "-",           "nan",         "999999999",  "-999999999",
};

// Quotes, backslashes and percent formats stand beside control bytes, valid UTF-8 and bytes that
// UTF-8 never allows. No entry can hold a zero byte, because each is built from a C string; zero
// bytes come from bytes().
const std::vector<std::string> odd_words = {
    "",
    "\"\"",
    "\"",
    "\"unterminated",
    "a\"b",
    "\"a b\"",
    "\\",
    "\\\\",
    "a\\ b",
    "\\\"",
    "%",
    "%%",
    "%n%s%t",
    "%a%c%i%l%m%n%s%t%f%p%%",
    "%99999999999d",
    "%-2147483648n",
    "%s%s%s%s%s%s%s%s%s%s%s%s",
    "%0*d",
    "\t",
    "\x01\x02\x7f",
    "\xff\xfe\xfd",
    "\xc3\xa9t\xc3\xa9",
    "\xe2\x80\xae",
    "  ",
    "#",
    "#comment",
    "root",
    "top",
    "default",
    "nosuch",
    "-h",
    "--",
    ";",
    "|",
    "$HOME",
    "`x`",
    "*",
};

// Well-formed keys are mixed with broken ones, such as a modifier with no key after it, and with
// repeated modifiers.
const std::vector<std::string> key_words = {
    "C-t",
    "M-x",
    "a",
    "Return",
    "Escape",
    "space",
    "C-M-S-s-H-A-Return",
    "C-",
    "-C",
    "C--",
    "-",
    "F35",
    "F1",
    "XF86AudioPlay",
    "NoSymbol",
    "VoidSymbol",
    "BackSpace",
    "Tab",
    "S-a",
    "s-Up",
    "H-",
    "A-a",
    "M-M-M-a",
    "C-c",
    "exclam",
    "question",
    "0",
    "9",
    "KP_Enter",
    "Multi_key",
    "Shift_L",
    "Control_L",
    "ISO_Level3_Shift",
    "q",
    "x",
};

const std::vector<std::string> gravities = {
    "nw",    "n",         "ne",        "w",     "c",         "e",    "sw",   "s",
    "se",    "center",    "northwest", "north", "northeast", "west", "east", "southwest",
    "south", "southeast", "unknown",   "NW",    "0",         "10",
};

// The set is small so that the same names recur across lines. command_line() also puts them where
// a command name belongs.
const std::vector<std::string> names = {
    "fa0", "fa1", "fa2", "fa3", "g1", "g2", "km1", "km2", "default", "root", "top", "echo",
};

// Commands that read keys or put up a page until a key comes.
const std::vector<std::string> modal_lines = {
    "readkey root", "describekey root", "describekey top", "license", "help",        "help root",
    "fselect",      "resize",           "colon",           "prompt",  "readkey top",
};

} // namespace

bool excluded_command(const std::string& name) {
    static const char* const excluded[] = {"quit", "restart", "exec", "verbexec", "newwm", "tmpwm"};
    return std::any_of(std::begin(excluded), std::end(excluded),
                       [&](const char* e) { return name == e; });
}

// Every random choice goes through here, so the order of calls decides what a seed produces. The
// distribution is undefined when low exceeds high, hence the early return, which uses up no random
// number: a pick from a one-item list leaves the engine as it was.
long generator::between(long low, long high) {
    if (high <= low)
        return low;
    return std::uniform_int_distribution<long>(low, high)(rng_);
}

// Zero bytes are as likely as others, so callers must go by size() and not by a terminator.
std::string generator::bytes(std::size_t length) {
    std::string b(length, '\0');
    for (char& c : b)
        c = static_cast<char>(between(0, 255));
    return b;
}

std::string generator::hostile_number() {
    if (chance(40))
        return std::to_string(between(-3, 20));
    return pick(numbers);
}

std::string generator::hostile_word() {
    // One roll is tested against rising limits, so each share is the gap between neighbours: 30%
    // odd words, 15% names, 10% numbers, 5% keys, 2% long runs of one letter, and 38% short random
    // words.
    const long roll = between(0, 99);
    if (roll < 30)
        return pick(odd_words);
    if (roll < 45)
        return pick(names);
    if (roll < 55)
        return hostile_number();
    if (roll < 60)
        return key_description();
    if (roll < 62)
        return std::string(static_cast<std::size_t>(between(1000, 65536)),
                           static_cast<char>('a' + between(0, 25)));
    // Short random letters and digits.
    std::string w;
    // The alphabet has 26 letters, 10 digits and 3 signs, so the last index is 38. Change both
    // together, since 39 would pick the terminating zero.
    for (long n = between(1, 12); n > 0; --n)
        w += "abcdefghijklmnopqrstuvwxyz0123456789-_."[between(0, 38)];
    return w;
}

std::string generator::hostile_text() {
    const long roll = between(0, 99);
    if (roll < 3) // longer than one X request can carry
        return std::string(static_cast<std::size_t>(between(200000, 400000)), 'x');
    if (roll < 8)
        return bytes(static_cast<std::size_t>(between(1, 64)));
    if (roll < 14) {
        std::string lines;
        for (long n = between(2, 40); n > 0; --n)
            lines += hostile_word() + "\n";
        return lines;
    }
    std::string text;
    // The space depends on the text so far, not on the count, so empty words at the start add
    // none. Zero rounds give an empty text.
    for (long n = between(0, 6); n > 0; --n)
        text += (text.empty() ? "" : " ") + hostile_word();
    return text;
}

std::string generator::key_description() {
    if (chance(70))
        return pick(key_words);
    static const char* const mods[] = {"C-", "M-", "S-", "s-", "H-", "A-"};
    std::string k;
    // Modifiers are drawn independently and may repeat, as in "C-C-S-k". The final character is
    // printable ASCII other than space, and can itself be "-".
    for (long n = between(0, 4); n > 0; --n)
        k += mods[between(0, 5)];
    k += static_cast<char>(between(33, 126));
    return k;
}

std::string generator::mutate(const std::string& text) {
    std::string t = text;
    for (long n = between(1, 4); n > 0; --n) {
        // The position is drawn anew each round because the previous edit may have changed the
        // length. It names an existing character, or 0 in an empty text, where inserting is still
        // valid.
        const std::size_t at =
            t.empty() ? 0 : static_cast<std::size_t>(between(0, static_cast<long>(t.size()) - 1));
        switch (between(0, 7)) {
        case 0: // a number replaced by a hostile one
            t.insert(at, hostile_number());
            break;
        case 1:
            if (!t.empty())
                t.erase(at, static_cast<std::size_t>(between(1, 8)));
            break;
        case 2:
            // Doubles a run in place: "abc" at 1 with length 1 becomes "abbc". substr() returns a
            // copy and stops at the end of the text.
            t.insert(at, t.substr(at, static_cast<std::size_t>(between(1, 40))));
            break;
        case 3:
            t.insert(at, 1, ",;: \n-"[between(0, 5)]);
            break;
        case 4:
            // Drops the character at this position and all after it; position 0 leaves an empty
            // text for later rounds.
            t.resize(at);
            break;
        case 5:
            // An empty text has no character to overwrite, and its terminator must not be changed.
            if (!t.empty())
                t[at] = static_cast<char>(between(1, 255));
            break;
        case 6:
            // The right side is built before the append, so the length goes from n to 2n + 1. Four
            // such rounds take 16 characters to 33, 67, 135 and 271.
            t += "," + t;
            break;
        default:
            t.insert(at, hostile_word());
            break;
        }
    }
    return t;
}

std::string generator::setting_line(int depth) {
    std::vector<const setting*> all;
    for (const setting* s = settings_table_begin(); s != settings_table_end(); ++s)
        all.push_back(s);
    // The settings table must not be empty, as pick() would then give a null pointer.
    const setting* s = pick(all);
    std::string line = std::string("set ") + (chance(3) ? hostile_word() : s->name);
    if (chance(20))
        return line; // shows the value
    // One line in ten ignores the setting's own count and so may have too few or too many
    // arguments.
    const int count = chance(10) ? static_cast<int>(between(0, 5)) : s->arg_count;
    for (int i = 0; i < count; ++i) {
        // The count can pass the end of the specs, so surplus arguments are treated as plain
        // words.
        const int kind = i < s->arg_count ? static_cast<int>(s->specs[i].kind)
                                          : static_cast<int>(arg_kind::word);
        // The real setting name is passed even if the line shows a hostile one, so argument()
        // still recognises "set winfmt" and "set framesels".
        line += " " + argument(kind, std::string("set ") + s->name, i, depth);
    }
    return line;
}

std::string generator::argument(int kind_number, const std::string& command, int index, int depth) {
    const auto kind = static_cast<arg_kind>(kind_number);
    // The tests run from general to specific: a stray word for any argument first, then rules tied
    // to the command, and the argument's kind last.
    if (chance(4))
        return hostile_word();
    // Texts that are themselves command lines, for the commands that run them.
    const bool runs_a_line = command == "alias" || command == "addhook" || command == "remhook" ||
                             command == "definekey" || command == "colon";
    if (runs_a_line && (kind == arg_kind::rest_of_line || kind == arg_kind::raw_text)) {
        // The depth bounds the recursion. An outer line at 0 can hold one at 1, which can hold one
        // at 2; there the text becomes a name, perhaps with a word after it.
        if (depth < 2 && chance(70))
            return command_line(depth + 1);
        return pick(names) + (chance(50) ? " " + hostile_word() : "");
    }
    // An empty list yields an empty argument, so the caller should fill source_paths first; the
    // same goes for directories below.
    if (command == "source")
        return pick(source_paths);
    if (command == "frestore")
        return chance(15) ? hostile_text() : mutate(frame_dump);
    if (command == "chdir")
        return pick(directories);
    if (command == "set winfmt" || command == "set framesels")
        return chance(50) ? pick(odd_words) : hostile_text();
    switch (kind) {
    case arg_kind::number:
    case arg_kind::frame_ref:
        return hostile_number();
    case arg_kind::window_ref:
        return chance(70) ? hostile_number() : hostile_word();
    case arg_kind::command_name: {
        std::vector<std::string> all;
        for (const command_entry* e = command_table_begin(); e != command_table_end(); ++e)
            all.emplace_back(e->name);
        return pick(all);
    }
    case arg_kind::keymap_ref:
        return chance(70) ? pick(std::vector<std::string>{"root", "top", "km1", "km2"})
                          : hostile_word();
    case arg_kind::key_desc:
        return key_description();
    case arg_kind::gravity_name:
        return pick(gravities);
    case arg_kind::group_ref:
        return chance(50) ? pick(std::vector<std::string>{"default", "g1", "g2", "0", "1"})
                          : hostile_word();
    case arg_kind::hook_ref: {
        std::vector<std::string> all;
        for (const char* name : hook_names)
            all.emplace_back(name);
        return chance(85) ? pick(all) : hostile_word();
    }
    case arg_kind::setting_ref: {
        std::vector<std::string> all;
        for (const setting* s = settings_table_begin(); s != settings_table_end(); ++s)
            all.emplace_back(s->name);
        return chance(85) ? pick(all) : hostile_word();
    }
    case arg_kind::rest_of_line:
    case arg_kind::raw_text:
        return hostile_text();
    case arg_kind::shell_command:
        return "true"; // never reached: such commands are excluded
    // Plain words leave the switch for the fallback at the end, as would a number matching no
    // listed kind.
    case arg_kind::word:
        break;
    }
    (void)index;
    return hostile_word();
}

std::string generator::command_line(int depth) {
    if (chance(8))
        return setting_line(depth);
    std::vector<const command_entry*> usable;
    for (const command_entry* e = command_table_begin(); e != command_table_end(); ++e)
        if (!excluded_command(e->name))
            usable.push_back(e);
    // At least one command must survive the filter, because pick() returns null for an empty list
    // and the result is dereferenced here.
    const command_entry& e = *pick(usable);
    std::string line = e.name;
    if (chance(3))
        line = pick(names); // an alias, perhaps one that calls itself
    int count = e.arg_count;
    // A command with two arguments gets from 0 to 4 here, which tries both missing and surplus
    // ones.
    if (chance(15))
        count = static_cast<int>(between(0, e.arg_count + 2));
    for (int i = 0; i < count; ++i) {
        const int kind =
            i < e.arg_count ? static_cast<int>(e.specs[i].kind) : static_cast<int>(arg_kind::word);
        // The kinds and the name come from the table entry even when an alias name has replaced
        // the command in the line.
        line += " " + argument(kind, e.name, i, depth);
    }
    if (chance(2))
        line = "  " + line;
    return line;
}

std::string generator::modal_command_line() {
    // These lines are used whole, with no generated arguments.
    return pick(modal_lines);
}

} // namespace fuzz
