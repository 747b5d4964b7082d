// Built, never run: links every Xft and fontconfig function the text code
// opens at run time (text/xft_library.h) against the real libraries, so that
// a function missing from them fails the build instead of a font.
#include <cstdio>

#include "text/xft_library.h"

int main() {
    // Printing each address keeps every reference in the program.
#define PANEWARD_LINK(name) std::printf("%s %p\n", #name, reinterpret_cast<void*>(&::name));
    PANEWARD_XFT_FUNCTIONS(PANEWARD_LINK)
    PANEWARD_FONTCONFIG_FUNCTIONS(PANEWARD_LINK)
#undef PANEWARD_LINK
    return 0;
}
