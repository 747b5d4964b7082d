// Program entry.
#include "app/main.h"

int main(int argc, char** argv) {
    return paneward_main(argc, argv);
}
