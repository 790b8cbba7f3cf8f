// Linked into a test program, this makes the development portal host reach the devserver on
// loopback: a lookup of "playtest.kovali.dev" resolves as 127.0.0.1; every other lookup goes
// to the C library unchanged. The client code under test resolves names as it always does.
#include <dlfcn.h>
#include <netdb.h>

#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node != nullptr && std::strcmp(node, "playtest.kovali.dev") == 0) {
        node = "127.0.0.1";
    }
    return next(node, service, hints, result);
}
