// Program entry: a client speaks to the manager on XCB; the manager itself is
// loaded from its module only when it is the manager that runs.
//
// `paneward -c` is started once per command, so what its process maps and
// relocates counts: this executable holds the command line and the client
// and needs nothing but the C library and XCB. The manager's code and
// libraries (Xlib and all that the manager draws and asks with) are in a
// module that only manager mode opens.
#include "app/main.h"
#include "app/options.h"
#include "remote/client.h"
#include "stream/client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// The directory of this executable, with its trailing slash; empty when unknown.
std::string executable_directory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string dir(path, static_cast<std::size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1);
}

// Beside the executable in a build tree, or where the installation put it
// relative to the executable's directory.
void* open_manager_module() {
    const std::string dir = executable_directory();
    for (const char* relative : {PANEWARD_MODULE_NAME, PANEWARD_MODULE_FROM_BINDIR})
        if (void* module = dlopen((dir + relative).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    return nullptr;
}

int run_manager(int argc, char** argv) {
    void* module = open_manager_module();
    using entry_function = int (*)(int, char**);
    auto entry =
        module ? reinterpret_cast<entry_function>(dlsym(module, "paneward_manager_main")) : nullptr;
    if (!entry) {
        // dlerror's text names the file and what went wrong with it.
        const char* why = dlerror();
        std::fprintf(stderr, "paneward: cannot load the window manager: %s\n",
                     why ? why : PANEWARD_MODULE_NAME);
        return 1;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    options opts = parse_options(argc, argv);
    // The event stream's client is a client like -c: it loads no manager code.
    if (opts.events)
        return run_event_client({opts.display_name, opts.screen, opts.json});
    // The names of the built-in tables (for shell completion) are the manager's.
    if (opts.commands.empty() || opts.names)
        return run_manager(argc, argv);
    std::optional<client_display> display = open_client_display(opts.display_name, opts.screen);
    if (!display)
        return 1;
    int status = run_remote_commands(*display, opts.interactive, opts.commands);
    // No request of ours waits to be sent (a request window's destruction is
    // dropped: the server destroys the window with the connection).
    xcb_disconnect(display->connection);
    return status;
}
