// Opening Xft and fontconfig when the first fontconfig pattern is asked for.
#include "text/xft_library.h"

#include <dlfcn.h>

#include <memory>

#include "core/globals.h"
#include "core/state.h"

namespace {

// The libraries' stable names (their sonames): the ones the distribution's
// development packages link against, major versions unchanged for decades.
constexpr const char* fontconfig_name = "libfontconfig.so.1";
constexpr const char* xft_name = "libXft.so.2";

void* open_library(const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        report_error("cannot load %s: %s", name, why ? why : "unknown error");
    }
    return handle;
}

template <typename Function>
bool find(void* handle, const char* library, const char* name, Function& out) {
    dlerror();
    void* address = dlsym(handle, name);
    if (!address) {
        report_error("%s has no %s", library, name);
        return false;
    }
    out = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

const xft_library* xft_functions() {
    if (wm.xft)
        return wm.xft;
    // Neither handle is ever closed: Xft hooks itself into each display's
    // close, which may run after the manager's own release.
    void* fontconfig = open_library(fontconfig_name);
    if (!fontconfig)
        return nullptr;
    void* xft = open_library(xft_name);
    if (!xft)
        return nullptr;
    auto functions = std::make_unique<xft_library>();
    bool found = true;
#define PANEWARD_FIND_XFT(name) found = find(xft, xft_name, #name, functions->name) && found;
#define PANEWARD_FIND_FONTCONFIG(name)                                                             \
    found = find(fontconfig, fontconfig_name, #name, functions->name) && found;
    PANEWARD_XFT_FUNCTIONS(PANEWARD_FIND_XFT)
    PANEWARD_FONTCONFIG_FUNCTIONS(PANEWARD_FIND_FONTCONFIG)
#undef PANEWARD_FIND_XFT
#undef PANEWARD_FIND_FONTCONFIG
    if (!found)
        return nullptr;
    wm.xft = functions.release();
    return wm.xft;
}

void release_xft_library() {
    if (!wm.xft)
        return;
    wm.xft->FcFini();
    delete wm.xft;
    wm.xft = nullptr;
}
