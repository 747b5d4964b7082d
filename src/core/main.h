// The process: options, start-up, the main loop and the release of everything.
#pragma once

#include <string>

int paneward_main(int argc, char** argv);

// "paneward <version> (built <date> <time>)"
std::string version_line();

// Releases every resource of the manager and closes the display.
void release_all();
