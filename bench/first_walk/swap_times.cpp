// Preloaded into the game (LD_PRELOAD), writes the wall-clock time of every presented frame, one
// a line in seconds, to the file that KOVALI_SWAP_LOG names.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static std::FILE* const log = [] {
        const char* path = std::getenv("KOVALI_SWAP_LOG");
        return path != nullptr ? std::fopen(path, "w") : nullptr;
    }();
    real(window);
    if (log != nullptr) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::fprintf(log, "%lld.%09ld\n", static_cast<long long>(t.tv_sec), t.tv_nsec);
        std::fflush(log);
    }
}
