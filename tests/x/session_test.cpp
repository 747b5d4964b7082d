// The session script that the session entry starts: the environment it sets
// up and hands to the activation environments, and the manager it becomes.
// Stand-ins on its PATH record what it ran; no X server is needed.
#include "harness.h"

#include <filesystem>
#include <map>
#include <sstream>

using namespace harness;

namespace {

const std::string script = std::string(PANEWARD_SOURCE_DIR) + "/data/paneward-session";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

struct session_case {
    const char* what;
    std::optional<std::string> java;       // the variable as the session starts
    std::optional<std::string> xauthority; // likewise
    bool tools = true;                     // both stand-ins on PATH
    int tools_status = 0;                  // what they exit with
    std::string expected_java;
    std::vector<std::string> names; // handed to both tools
};

class session_script : public ::testing::TestWithParam<session_case> {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(bin());
        // The stand-in manager: its process id (the script's own, as the
        // script execs it), its arguments and its whole environment.
        const char* env = std::filesystem::exists("/usr/bin/env") ? "/usr/bin/env" : "/bin/env";
        write_program("paneward", "echo $$ > " + quoted(dir_ / "pid") +
                                      "\nprintf '%s\\n' \"$@\" > " + quoted(dir_ / "args") +
                                      "\nexec " + env + " > " + quoted(dir_ / "env") + "\n");
    }
    std::filesystem::path bin() const { return dir_ / "bin"; }

    void write_program(const std::string& name, const std::string& body) {
        write_file(bin() / name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(bin() / name, std::filesystem::perms::owner_all);
    }
    // A tool that records its arguments and the variable it was handed.
    void write_tool(const std::string& name, int status) {
        write_program(name, "printf '%s\\n' \"$@\" > " + quoted(dir_ / (name + ".args")) +
                                "\nprintf '%s' \"${_JAVA_AWT_WM_NONREPARENTING-unset}\" > " +
                                quoted(dir_ / (name + ".java")) + "\nexit " +
                                std::to_string(status) + "\n");
    }
    std::optional<std::string> recorded(const std::string& name) {
        if (!std::filesystem::exists(dir_ / name))
            return std::nullopt;
        return read_file(dir_ / name);
    }

    temp_dir dir_;
};

TEST_P(session_script, sets_the_variable_hands_it_on_and_execs_the_manager) {
    const session_case& c = GetParam();
    if (c.tools) {
        write_tool("dbus-update-activation-environment", c.tools_status);
        write_tool("systemctl", c.tools_status);
    }
    spawn_options o;
    o.argv = {script, "-f", "a file  with spaces", ""};
    // PATH holds the stand-ins alone: the script needs nothing but the shell.
    o.env = {{"PATH", bin().string()},
             {"DISPLAY", ":7"},
             {"XAUTHORITY", c.xauthority},
             {"_JAVA_AWT_WM_NONREPARENTING", c.java}};
    o.stdout_to = dir_ / "stdout";
    o.stderr_to = dir_ / "stderr";
    process session(o);
    const std::optional<int> status = session.wait(10s);
    ASSERT_TRUE(status.has_value()) << "the script still runs";
    EXPECT_EQ(exit_code(status), 0) << describe_status(status) << read_file(dir_ / "stderr");

    // It became the manager, with the arguments as they were.
    ASSERT_EQ(recorded("pid"), std::to_string(session.pid()) + "\n")
        << "the manager did not replace the script";
    EXPECT_EQ(lines_of(read_file(dir_ / "args")),
              (std::vector<std::string>{"-f", "a file  with spaces", ""}));
    std::map<std::string, std::string> env;
    for (const std::string& line : lines_of(read_file(dir_ / "env")))
        if (std::size_t eq = line.find('='); eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(env["_JAVA_AWT_WM_NONREPARENTING"], c.expected_java);
    EXPECT_EQ(env.count("_JAVA_AWT_WM_NONREPARENTING"), 1u);
    EXPECT_EQ(env["DISPLAY"], ":7");
    EXPECT_EQ(env.count("XAUTHORITY"), c.xauthority ? 1u : 0u);
    EXPECT_EQ(read_file(dir_ / "stdout") + read_file(dir_ / "stderr"), "");

    if (!c.tools)
        return;
    std::vector<std::string> systemctl_args = {"--user", "import-environment"};
    systemctl_args.insert(systemctl_args.end(), c.names.begin(), c.names.end());
    const std::pair<const char*, std::vector<std::string>> tools[] = {
        {"dbus-update-activation-environment", c.names}, {"systemctl", systemctl_args}};
    for (const auto& [tool, expected] : tools) {
        const std::optional<std::string> args = recorded(std::string(tool) + ".args");
        ASSERT_TRUE(args.has_value()) << tool << " was not run";
        EXPECT_EQ(lines_of(*args), expected) << tool;
        // Names alone: each tool reads the values from the environment it gets.
        EXPECT_EQ(recorded(std::string(tool) + ".java"), c.expected_java) << tool;
    }
}

const std::vector<std::string> all_three = {"DISPLAY", "XAUTHORITY", "_JAVA_AWT_WM_NONREPARENTING"};

INSTANTIATE_TEST_SUITE_P(
    cases, session_script,
    ::testing::Values(
        session_case{"unset_becomes_1", std::nullopt, "/home/u/.Xauthority", true, 0, "1",
                     all_three},
        session_case{"the_users_value_stays", "0", "/home/u/.Xauthority", true, 0, "0", all_three},
        session_case{"set_but_empty_stays", "", "/home/u/.Xauthority", true, 0, "", all_three},
        session_case{"without_xauthority",
                     std::nullopt,
                     std::nullopt,
                     true,
                     0,
                     "1",
                     {"DISPLAY", "_JAVA_AWT_WM_NONREPARENTING"}},
        session_case{"tools_that_fail", std::nullopt, "/home/u/.Xauthority", true, 1, "1",
                     all_three},
        session_case{"tools_absent", std::nullopt, "/home/u/.Xauthority", false, 0, "1", {}}),
    [](const ::testing::TestParamInfo<session_case>& info) {
        return std::string(info.param.what);
    });

} // namespace
