// The bash completion script, driven the way bash drives it: COMP_WORDS and
// COMP_CWORD set, the completion function called, COMPREPLY printed.
#include "harness.h"

#include <sys/stat.h>

using namespace harness;

namespace {

const std::string completion_script =
    std::string(PANEWARD_SOURCE_DIR) + "/data/completion/paneward.bash";

// Quotes a word for the shell.
std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The completions bash offers for the last of `words` (the program first).
program_result complete(const std::vector<std::string>& words, std::vector<env_change> env = {}) {
    std::string script = "source " + shell_quoted(completion_script) + "\nCOMP_WORDS=(";
    for (const std::string& w : words)
        script += shell_quoted(w) + " ";
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
              "\n_paneward\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    env.emplace_back("DISPLAY", std::nullopt);
    return run_program({"bash", "--norc", "--noprofile", "-c", script}, 10s, env);
}

struct completion_case {
    std::vector<std::string> words; // after the program
    std::string offered;            // one a line
};

void PrintTo(const completion_case& c, std::ostream* os) {
    for (const std::string& w : c.words)
        *os << w << " ";
}

class bash_completion : public ::testing::TestWithParam<completion_case> {};

TEST_P(bash_completion, offers_the_built_in_names_without_a_manager) {
    std::vector<std::string> words{paneward_binary()};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    program_result r = complete(words);
    EXPECT_EQ(r.exit_code(), 0) << ::testing::PrintToString(r);
    EXPECT_EQ(r.out, GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    cases, bash_completion,
    ::testing::Values(completion_case{{"-c", "hsp"}, "hsplit\n"},
                      completion_case{{"-d", ":7", "--command", "gn"}, "gnew\ngnewbg\ngnext\n"},
                      completion_case{{"-c", "'set bargr"}, "'set bargravity\n"},
                      completion_case{{"-c", "\"addhook switchg"}, "\"addhook switchgroup\n"},
                      completion_case{{"-c", "definekey ro"}, "definekey root\n"},
                      completion_case{{"-c", "exec xte"}, "\n"},
                      completion_case{{"--ver"}, "--version\n"},
                      completion_case{{"--ev"}, "--events\n"}));

// With a manager on the display, the settings are the ones it reports: a
// program that only logs how it was asked stands in for the client.
TEST(bash_completion_with_a_manager, asks_the_manager_for_its_settings) {
    temp_dir dir;
    const std::filesystem::path log = dir / "asked";
    const std::filesystem::path fake = dir / "paneward";
    write_file(fake, "#!/bin/sh\necho \"$*\" >>" + log.string() +
                         "\ncase \"$*\" in *'-c set') echo 'zzfirst: 1'; echo 'zzsecond: two';; "
                         "*) exit 1;; esac\n");
    chmod(fake.c_str(), 0755);
    program_result r = complete({fake.string(), "-d", ":5", "-c", "set zz"});
    EXPECT_EQ(r.out, "set zzfirst\nset zzsecond\n") << ::testing::PrintToString(r);
    EXPECT_EQ(read_file(log), "-d :5 -c set\n");
}

} // namespace
