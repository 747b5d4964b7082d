// Program entry, built into two executables. `paneward` is the one people
// run: the command line and the two clients on XCB. `paneward-manager` is
// the whole program: the same entry, the clients and the manager with its
// shared libraries; `paneward` hands every run it does not serve itself
// (the manager, and --names) to it with exec, the command line unchanged.
//
// `paneward -c` is started once per command, so what its process does
// before its first request counts: it maps none of the manager's libraries
// and nothing of the C++ library beyond allocation and strings, and is
// built without exceptions and RTTI.
#include "app/main.h"
#include "app/options.h"
#include "remote/client.h"
#include "stream/client.h"

#include <unistd.h>
#ifdef PANEWARD_WHOLE_PROGRAM
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

#ifndef PANEWARD_WHOLE_PROGRAM
// Replaces this process with the whole program: beside the executable (a
// build tree), or where the installation put it, relative to the
// executable's directory. Returns only when neither could be started.
int exec_whole_program(char** argv) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    char* slash = nullptr;
    if (n > 0) {
        path[n] = '\0';
        slash = std::strrchr(path, '/');
    }
    int error = ENOENT;
    if (slash) {
        const std::size_t dir_length = static_cast<std::size_t>(slash + 1 - path);
        for (const char* relative : {PANEWARD_MANAGER_NAME, PANEWARD_MANAGER_FROM_BINDIR}) {
            if (dir_length + std::strlen(relative) >= sizeof path)
                continue;
            std::strcpy(path + dir_length, relative);
            execv(path, argv);
            error = errno;
        }
    }
    std::fprintf(stderr, "paneward: cannot load the window manager: %s: %s\n",
                 slash ? path : PANEWARD_MANAGER_FROM_BINDIR, std::strerror(error));
    return 1;
}
#endif

int run_manager(int argc, char** argv) {
#ifdef PANEWARD_WHOLE_PROGRAM
    return paneward_manager_main(argc, argv);
#else
    (void)argc;
    return exec_whole_program(argv);
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef PANEWARD_WHOLE_PROGRAM
    // The process keeps the name it was started by, as it had when one
    // executable was all of it: `killall paneward` and `pkill -x paneward`
    // go by that name, and would otherwise see this file's.
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        const char* name = slash ? slash + 1 : argv[0];
        if (*name)
            prctl(PR_SET_NAME, name, 0, 0, 0);
    }
#endif
    options opts = parse_options(argc, argv);
    // The names of the built-in tables (for shell completion) are the manager's.
    const bool client = opts.events || (opts.command_count > 0 && !opts.names);
    if (!client)
        return run_manager(argc, argv);
    // The event stream's client is a client like -c: it loads no manager code.
    if (opts.events) {
        event_client_options events{};
        if (opts.display_name)
            events.display_name = opts.display_name;
        events.screen = opts.screen;
        events.json = opts.json;
        return run_event_client(events);
    }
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
