// The interpreter: command lines to handler calls, argument splitting and aliases.
#include "language/interpreter.h"

#include "push/push.h"
#include "settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Aliases nested this deep are refused, so an alias that names itself ends.
constexpr int max_alias_depth = 16;

// A known name keeps its place and gets the new command, so names added through here stay unique
// and find_alias has at most one match.
void define_alias(const std::string& name, const std::string& command) {
    int i = find_alias(name);
    if (i >= 0)
        wm.aliases[static_cast<std::size_t>(i)].command = command;
    else
        wm.aliases.push_back({name, command});
}

// Gives an index into wm.aliases, which holds until the list is next changed: unalias moves the
// last entry into the gap.
int find_alias(const std::string& name) {
    for (std::size_t i = 0; i < wm.aliases.size(); ++i)
        if (wm.aliases[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace {

// The default aliases that stand for no setting; the `def<name>` aliases of
// the settings follow them, in the order of their rows' alias_place.
struct default_alias {
    const char* name;
    const char* command;
};

constexpr default_alias plain_aliases[] = {
    {"unbind", "undefinekey root"},
    {"bind", "definekey root"},
    {"split", "vsplit"},
};

} // namespace

void define_default_aliases() {
    release_aliases();
    wm.aliases.reserve(5);
    for (const default_alias& a : plain_aliases)
        define_alias(a.name, a.command);
    std::vector<const setting*> with_alias;
    for (const setting* s = settings_table_begin(); s != settings_table_end(); ++s)
        if (s->alias_place > 0)
            with_alias.push_back(s);
    std::sort(with_alias.begin(), with_alias.end(),
              [](const setting* a, const setting* b) { return a->alias_place < b->alias_place; });
    for (const setting* s : with_alias)
        define_alias(std::string("def") + s->name, std::string("set ") + s->name);
}

// clear() alone would keep the vector's storage; shrink_to_fit() asks for that to be given back as
// well.
void release_aliases() {
    wm.aliases.clear();
    wm.aliases.shrink_to_fit();
}

// The backward walk makes the later of two rows with the same name win.
const command_entry* find_command(const std::string& name) {
    // Later registrations come first in the command list.
    for (const command_entry* e = command_table_end(); e != command_table_begin();) {
        --e;
        if (name == e->name)
            return e;
    }
    return nullptr;
}

// Walks the text once, building `word` and moving it to `words` at a space, a closing quote or the
// end. The words found before a parse error stay in `words`.
std::optional<cmd_result> split_arguments(const std::string& text, std::vector<std::string>& words,
                                          int free_text_index) {
    std::string word;
    bool escaped = false;
    bool quoted = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skip_spaces = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };
    while (i < n) {
        // From the free-text word on, the text is taken as it stands, quotes and backslashes
        // included. With index 1, `foo exec "a b"` gives `foo` and `exec "a b"`. If nothing is
        // left after the earlier words, the loop has ended and no free-text word is added.
        if (free_text_index >= 0 && words.size() == static_cast<std::size_t>(free_text_index)) {
            words.push_back(text.substr(i));
            return std::nullopt;
        }
        char c = text[i];
        if (escaped) {
            word += c;
            escaped = false;
            ++i;
        } else if (c == '\\') {
            escaped = true;
            ++i;
        } else if (quoted) {
            ++i;
            if (c == '"') {
                // Added even when empty, so `""` is a way to pass an empty argument.
                words.push_back(std::move(word));
                word.clear();
                quoted = false;
                // Otherwise the space after the closing quote would end an empty word and add it
                // as an extra argument.
                skip_spaces();
            } else {
                word += c;
            }
        } else if (c == '"') {
            // A quote may open only at the start of a word; `ab"c"` is a parse error.
            if (!word.empty())
                return make_result(false, "parse error in '%s'", text.c_str());
            quoted = true;
            ++i;
        } else if (c == ' ') {
            words.push_back(std::move(word));
            word.clear();
            ++i;
            // A run of spaces after a word separates like a single one.
            skip_spaces();
        } else {
            word += c;
            ++i;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return std::nullopt;
}

// `words` belongs to the caller because it may hold more entries than are read here, and
// run_command compares its size with the command's limit. On an early result, `args` keeps what
// was read before it.
std::optional<cmd_result> read_words_as_arguments(const std::string& text, const arg_spec* specs,
                                                  int count, std::vector<std::string>& words,
                                                  command_args& args) {
    int free_text_index = -1;
    for (int i = 0; i < count; ++i)
        if (is_free_text_kind(specs[i].kind)) {
            // Only the first free-text kind counts, as its word swallows the rest of the text.
            free_text_index = i;
            break;
        }
    if (auto failure = split_arguments(text, words, free_text_index))
        return failure;
    const std::size_t readable = std::min(words.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < readable; ++i) {
        command_arg arg;
        if (auto early = read_argument(specs[i], &words[i], arg))
            return early;
        args.push_back(std::move(arg));
    }
    return std::nullopt;
}

// Runs the command `entry` on the argument text (none when absent).
static cmd_result run_command(const command_entry& entry, bool interactive,
                              const std::optional<std::string>& argument_text) {
    // Every command starts from what the commands before it did, on the
    // screen as well: one that prompts, reads keys or shows a window of its
    // own puts it over the windows as they are to be.
    push_before_command();
    // What a command changes reaches the session at the next push, marked or not.
    wm.session_due = true;
    std::vector<std::string> words;
    command_args args;
    if (auto early = read_words_as_arguments(argument_text.value_or(""), entry.specs,
                                             entry.arg_count, words, args))
        return *early;
    if (interactive) {
        for (std::size_t i = args.size(); i < static_cast<std::size_t>(entry.min_interactive);
             ++i) {
            command_arg arg;
            if (auto early = read_argument(entry.specs[i], nullptr, arg))
                return *early;
            args.push_back(std::move(arg));
        }
    }

    const int minimum = interactive ? entry.min_interactive : entry.min_otherwise;
    if (static_cast<int>(args.size()) < minimum)
        return make_result(false, "not enough arguments.");
    if (words.size() > static_cast<std::size_t>(entry.arg_count))
        return make_result(false, "too many arguments.");
    return entry.handler(interactive, args);
}

std::optional<cmd_result> run_command_line(bool interactive, const char* line) {
    if (!line)
        return make_result(false);
    const std::string text(line);
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    std::size_t end = text.find(' ', start);
    std::string word =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::optional<std::string> argument_text;
    // Only the one space after the command word is dropped, and a line ending in that space has no
    // argument text.
    if (end != std::string::npos && end + 1 < text.size())
        argument_text = text.substr(end + 1);

    // Aliases are looked up before commands, so an alias can replace a built-in name.
    int alias = find_alias(word);
    if (alias >= 0) {
        // A copy, because the command about to run may itself change wm.aliases. With `t` standing
        // for `exec xterm`, the line `t -e top` becomes `exec xterm -e top`.
        std::string expansion = wm.aliases[static_cast<std::size_t>(alias)].command;
        if (argument_text)
            expansion += " " + *argument_text;
        std::optional<cmd_result> result;
        // The expansion goes through this function again, so its first word may be another alias.
        // Counting from 0, 15 nested expansions run and the 16th is refused.
        if (++wm.alias_depth < max_alias_depth)
            result = run_command_line(interactive, expansion.c_str());
        else
            result = make_result(false, "command: alias recursion has exceeded maximum depth");
        // Undoes the increment on the refused path too; otherwise later lines would start with
        // less depth to use.
        --wm.alias_depth;
        return result;
    }

    const command_entry* entry = find_command(word);
    if (!entry)
        return make_result(false, ": unknown command '%s'", word.c_str());
    return run_command(*entry, interactive, argument_text);
}

cmd_result cmd_abort(bool, const command_args&) {
    return make_result(true);
}

// Both arguments are used without a check, so the command's table row must require two in either
// mode.
cmd_result cmd_alias(bool, const command_args& args) {
    define_alias(*args[0].text, *args[1].text);
    return make_result(true);
}

cmd_result cmd_unalias(bool, const command_args& args) {
    int i = find_alias(*args[0].text);
    if (i < 0)
        return make_result(true, "unalias: alias not found");
    // Fills the gap with the last alias instead of shifting the rest, so the order of the list can
    // change.
    wm.aliases[static_cast<std::size_t>(i)] = std::move(wm.aliases.back());
    wm.aliases.pop_back();
    return make_result(true);
}

std::FILE* open_command_file(const std::string& name, std::string& error) {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    // Checks the open descriptor, not the name, so the file tested is the one that will be read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        error = reason == EISDIR ? std::strerror(EISDIR) : "Not a regular file";
        close(fd);
        // Set after close(), which may change errno itself.
        errno = reason;
        return nullptr;
    }
    // On success the stream owns the descriptor, and the caller's fclose() closes both.
    std::FILE* file = fdopen(fd, "r");
    if (!file) {
        error = std::strerror(errno);
        close(fd);
    }
    return file;
}

// Lines end at a newline or the end of the file. A zero byte ends the
// command (the text after it in the same line is not run), so a line that
// starts with one is an empty line.
void run_command_file(std::FILE* file) {
    std::string line;
    bool too_long = false;
    // The result of each command is dropped, so a failing line does not stop the ones after it.
    // `#` marks a comment only as the very first character.
    auto run_line = [&] {
        if (too_long)
            report_error("a line longer than %zu bytes was not run\n", most_command_file_line);
        else if (!line.empty() && line[0] != '#')
            run_command_line(false, line.c_str());
        line.clear();
        too_long = false;
    };
    for (int c; (c = getc(file)) != EOF;) {
        if (c == '\n')
            run_line();
        else if (line.size() < most_command_file_line)
            line += static_cast<char>(c);
        else
            too_long = true;
    }
    // Runs a last line that has no newline at its end.
    if (!line.empty() || too_long)
        run_line();
}

cmd_result cmd_source(bool, const command_args& args) {
    // A file that sources itself (directly or through others) would nest
    // until the stack or the file descriptors run out.
    constexpr int max_source_depth = 16;
    const std::string& name = *args[0].text;
    // Checked before opening, so a refused file costs no descriptor.
    if (wm.source_depth >= max_source_depth)
        return make_result(false, "source: files nested too deep at '%s'", name.c_str());
    std::string error;
    std::FILE* file = open_command_file(name, error);
    if (!file)
        return make_result(false, "source: %s : %s", name.c_str(), error.c_str());
    // The language has no conditions, so a file read again inside itself
    // only repeats until the depth limit; with two such lines in it, the
    // work would double at each level (2^16 times the file).
    struct stat info {};
    fstat(fileno(file), &info);
    // Device and inode identify the file itself, so another path or a link to it is recognised as
    // well.
    const std::pair<unsigned long long, unsigned long long> id{info.st_dev, info.st_ino};
    for (const auto& open_one : wm.files_being_sourced)
        if (open_one == id) {
            std::fclose(file);
            return make_result(false, "source: %s : already being read", name.c_str());
        }
    // Works as a stack: nested calls push and pop in turn, so pop_back() below removes this call's
    // own entry. A file sourced twice in a row is therefore allowed; only nesting is refused.
    wm.files_being_sourced.push_back(id);
    ++wm.source_depth;
    run_command_file(file);
    --wm.source_depth;
    wm.files_being_sourced.pop_back();
    std::fclose(file);
    return make_result(true);
}
