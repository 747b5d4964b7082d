// The process's working directory and environment: chdir, getenv, setenv, unsetenv.
#include "programs/environment.h"
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/command.h"

namespace {

// setenv(3) and unsetenv(3) refuse these; an "=" would also make a
// different variable of the entry than the one named.
bool valid_name(const std::string& name) {
    return !name.empty() && name.find('=') == std::string::npos;
}

} // namespace

cmd_result cmd_chdir(bool, const command_args& args) {
    std::string dir;
    if (!args.empty()) {
        dir = args[0].text.value_or("");
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return make_result(false, "chdir: HOME not set");
        dir = home;
    }
    if (chdir(dir.c_str()) != 0)
        return make_result(false, "chdir: %s: %s", dir.c_str(), std::strerror(errno));
    return make_result(true);
}

// An unset variable answers success without text; a set one, even empty,
// answers its value.
cmd_result cmd_getenv(bool, const command_args& args) {
    const std::string name = args[0].text.value_or("");
    if (!valid_name(name))
        return make_result(true);
    const char* value = std::getenv(name.c_str());
    if (!value)
        return make_result(true);
    return make_result(true, "%s", value);
}

cmd_result cmd_setenv(bool, const command_args& args) {
    const std::string name = args[0].text.value_or("");
    if (!valid_name(name))
        return make_result(false, "setenv: invalid variable name '%s'", name.c_str());
    const std::string value = args.size() > 1 ? args[1].text.value_or("") : std::string();
    // setenv keeps its own copy for the life of the process.
    setenv(name.c_str(), value.c_str(), 1);
    return make_result(true);
}

// Removes the variable: programs started later do not see it at all.
cmd_result cmd_unsetenv(bool, const command_args& args) {
    const std::string name = args[0].text.value_or("");
    if (!valid_name(name))
        return make_result(false, "unsetenv: invalid variable name '%s'", name.c_str());
    unsetenv(name.c_str());
    return make_result(true);
}
