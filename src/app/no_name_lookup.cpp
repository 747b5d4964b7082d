// The statically linked `paneward` looks up no host names.
//
// XCB's TCP connection code comes in with the rest of libxcb and would bring
// the C library's name lookup with it, which in a static executable loads
// the system's lookup modules (mDNS, say) into a process that holds a C
// library of its own. That code never runs: a display on another host or
// reached by TCP is handed to the whole program (app/entry.cpp), whose C
// library is the system's. The link replaces the two functions with these
// (ld --wrap), which fail, so that nothing of the lookup is linked in.
#include <netdb.h>

extern "C" int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_FAIL;
}

extern "C" void __wrap_freeaddrinfo(addrinfo*) {}
