// The command line: options, help and version.
#include "app/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

static constexpr const char* program_name = "paneward";
static constexpr const char* version_string = PANEWARD_VERSION;

static void print_help() {
    std::printf("Help for %s %s\n\n", program_name, version_string);
    std::fputs("-h, --help            Display this help screen\n", stdout);
    std::fputs("-v, --version         Display the version\n", stdout);
    std::fputs("-d, --display <dpy>   Set the X display to use\n", stdout);
    std::fputs("-s, --screen <num>    Only use the specified screen\n", stdout);
    std::fputs("-c, --command <cmd>   Send paneward a colon-command\n", stdout);
    std::fputs("-i, --interactive     Execute commands in interactive mode\n", stdout);
    std::fputs("-f, --file <file>     Specify an alternative configuration file\n\n", stdout);
    std::fputs("Report bugs to <bugs@paneward.org>\n\n", stdout);
}

static void print_version() {
    std::printf("%s %s\n", program_name, version_string);
    std::fputs("Copyright (C) 2026 The paneward developers\n\n", stdout);
}

// Parses in two stages: the loop stores each option as it comes, and the checks on combinations
// wait until the whole line is read. A repeated -d, -s or -f keeps the last value, while each -c
// adds to the list.
options parse_options(int argc, char** argv) {
    // The null third field makes getopt_long return the fourth, so a long option and its short
    // form reach the same case. The zeroed last entry ends the table.
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {"interactive", no_argument, nullptr, 'i'},
        {"command", required_argument, nullptr, 'c'},
        {"display", required_argument, nullptr, 'd'},
        {"screen", required_argument, nullptr, 's'},
        {"file", required_argument, nullptr, 'f'},
        {"events", no_argument, nullptr, 'e'},
        {"json", no_argument, nullptr, 'J'},
        {"names", required_argument, nullptr, 'N'},
        {nullptr, 0, nullptr, 0},
    };
    options o;
    for (;;) {
        // A colon marks a letter that takes an argument. J and N are absent here, so --json and
        // --names have no short form.
        int c = getopt_long(argc, argv, "hvic:d:s:f:e", long_options, nullptr);
        if (c == -1)
            break;
        switch (c) {
        // Acts at once: later arguments are not looked at, so a mistake after -h goes unreported.
        case 'h':
            print_help();
            std::exit(0);
        case 'v':
            print_version();
            std::exit(0);
        case 'i':
            o.interactive = true;
            break;
        case 'c':
            // There are never more commands than arguments.
            if (!o.commands)
                o.commands = static_cast<const char**>(
                    std::malloc(sizeof(const char*) * static_cast<std::size_t>(argc)));
            if (!o.commands) {
                std::fputs("paneward: out of memory\n", stderr);
                std::exit(1);
            }
            // Stores only the pointer, so argv must outlive the list. With `paneward -c a -c b`,
            // argc is 5, which gives five slots, of which two are filled.
            o.commands[o.command_count++] = optarg;
            break;
        case 'd':
            o.display_name = optarg;
            break;
        case 's':
            o.screen = static_cast<int>(std::strtol(optarg, nullptr, 10));
            break;
        case 'f':
            o.file = optarg;
            break;
        case 'e':
            o.events = true;
            break;
        case 'J':
            o.json = true;
            break;
        case 'N':
            o.names = optarg;
            break;
        // getopt_long has already printed its own message for an unknown option or a lacking
        // argument.
        default:
            std::exit(1);
        }
    }
    // optind now indexes the first argument that is neither an option nor an option's value.
    if (optind < argc) {
        std::fputs("Error: junk arguments: ", stderr);
        for (int i = optind; i < argc; ++i)
            std::fprintf(stderr, "%s ", argv[i]);
        std::fputc('\n', stderr);
        std::exit(1);
    }
    // Tested after the loop so that --json may come before --events.
    if (o.json && !o.events) {
        std::fputs("paneward: --json goes with --events\n", stderr);
        std::exit(1);
    }
    if (o.events && o.command_count > 0) {
        std::fputs("paneward: --events and --command do not go together\n", stderr);
        std::exit(1);
    }
    return o;
}

// Frees the array but not the strings, which belong to argv. Clearing the pointer and count makes
// a second call harmless, as is one without any -c, since free accepts null.
void release_options(options& o) {
    std::free(o.commands);
    o.commands = nullptr;
    o.command_count = 0;
}
