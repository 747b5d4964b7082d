// The manager process: start-up, the main loop and the release of everything.
#pragma once

// The manager's whole life, from the command line to its end. It lives in a
// module of its own, with the libraries only the manager needs, and the
// executable loads it by this name.
extern "C" __attribute__((visibility("default"))) int paneward_manager_main(int argc, char** argv);

// Releases every resource of the manager and closes the display.
void release_all();
