// Program entry: a client speaks to the manager on XCB; the manager itself is
// loaded from its module only when it is the manager that runs.
//
// `paneward -c` is started once per command, so what its process maps and
// relocates counts: this executable holds the command line and the client
// and needs nothing but the C library and XCB, not even the C++ runtime
// library (it is built without exceptions and RTTI, and uses no part of the
// standard library that would call into it). The manager's code and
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
#include <cstring>
#include <initializer_list>

namespace {

// The module beside the executable (a build tree), or where the installation
// put it, relative to the executable's directory.
void* open_manager_module() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return nullptr;
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash)
        return nullptr;
    const std::size_t dir_length = static_cast<std::size_t>(slash + 1 - path);
    for (const char* relative : {PANEWARD_MODULE_NAME, PANEWARD_MODULE_FROM_BINDIR}) {
        if (dir_length + std::strlen(relative) >= sizeof path)
            continue;
        std::strcpy(path + dir_length, relative);
        if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL))
            return module;
    }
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
    if (opts.events) {
        event_client_options events{};
        if (opts.display_name)
            events.display_name = opts.display_name;
        events.screen = opts.screen;
        events.json = opts.json;
        return run_event_client(events);
    }
    // The names of the built-in tables (for shell completion) are the manager's.
    if (opts.command_count == 0 || opts.names)
        return run_manager(argc, argv);
    int status = 1;
    if (std::optional<client_display> display =
            open_client_display(opts.display_name, opts.screen)) {
        status = run_remote_commands(*display, opts.interactive, opts.commands, opts.command_count);
        // No request of ours waits to be sent (a request window's
        // destruction is dropped: the server destroys the window with the
        // connection).
        xcb_disconnect(display->connection);
    }
    release_options(opts);
    return status;
}
