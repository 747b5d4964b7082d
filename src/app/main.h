// The process: options, start-up, the main loop and the release of everything.
#pragma once

int paneward_main(int argc, char** argv);

// Releases every resource of the manager and closes the display.
void release_all();
