// The manager process: start-up, the main loop and the release of everything.
#pragma once

// The manager's whole life, from the command line to its end. Only the
// whole program (`paneward-manager`, see app/entry.cpp) holds it, with the
// libraries only the manager needs.
int paneward_manager_main(int argc, char** argv);

// Releases every resource of the manager and closes the display.
void release_all();
