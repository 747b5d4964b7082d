// Xft and fontconfig, opened with dlopen the first time a fontconfig pattern
// is asked for. The default font is a core font: a manager that never names
// a pattern maps neither library (nor freetype, libpng, expat, zlib and the
// rest that they bring), which is most of its resident memory beyond Xlib.
#pragma once

#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

// Every function of the two libraries the text code calls. The build links a
// small program against both libraries that takes each one's address, so a
// name missing from a library fails the build, not a font at run time.
#define PANEWARD_XFT_FUNCTIONS(X)                                                                  \
    X(XftCharExists)                                                                               \
    X(XftDefaultSubstitute)                                                                        \
    X(XftDrawCreate)                                                                               \
    X(XftDrawDestroy)                                                                              \
    X(XftDrawString32)                                                                             \
    X(XftFontClose)                                                                                \
    X(XftFontOpenPattern)                                                                          \
    X(XftTextExtents32)

#define PANEWARD_FONTCONFIG_FUNCTIONS(X)                                                           \
    X(FcCharSetHasChar)                                                                            \
    X(FcConfigSubstitute)                                                                          \
    X(FcFini)                                                                                      \
    X(FcFontList)                                                                                  \
    X(FcFontMatch)                                                                                 \
    X(FcFontRenderPrepare)                                                                         \
    X(FcFontSetDestroy)                                                                            \
    X(FcFontSort)                                                                                  \
    X(FcNameParse)                                                                                 \
    X(FcObjectSetBuild)                                                                            \
    X(FcObjectSetDestroy)                                                                          \
    X(FcPatternAddString)                                                                          \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternGetCharSet)                                                                         \
    X(FcPatternGetString)

struct xft_library {
#define PANEWARD_XFT_POINTER(name) decltype(&::name) name = nullptr;
    PANEWARD_XFT_FUNCTIONS(PANEWARD_XFT_POINTER)
    PANEWARD_FONTCONFIG_FUNCTIONS(PANEWARD_XFT_POINTER)
#undef PANEWARD_XFT_POINTER
};

// The two libraries, opened at the first call (wm.xft); null, with an error
// that names the library, when either cannot be opened or lacks a function.
const xft_library* xft_functions();
// Lets fontconfig free its configuration, when it was ever opened.
void release_xft_library();
