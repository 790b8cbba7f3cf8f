// Preloaded into the game (LD_PRELOAD) beside the frame times, writes a line for every shader
// variant the software rasteriser compiles, to the file that KOVALI_COMPILE_LOG names: the
// wall-clock time in seconds, the seconds the compile took and the variant's name ("fs12_variant3"
// is the fourth variant of fragment shader 12). The rasteriser builds each variant as a module of
// the compiler library and frees the module once its code is made, so a module's making and
// freeing bound the compile. A shader whose variant count grows while the frames draw the same
// things is compiled again for a state that changed, or after its variant was dropped.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::FILE* compile_log() {
    static std::FILE* const log = [] {
        const char* path = std::getenv("KOVALI_COMPILE_LOG");
        return path != nullptr ? std::fopen(path, "w") : nullptr;
    }();
    return log;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The module being built and when its making began (the rasteriser compiles on one thread).
std::string building;
double began = 0.0;

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void* LLVMModuleCreateWithNameInContext(const char* name, void* context) {
    using Create = void* (*)(const char*, void*);
    static const auto real = next<Create>("LLVMModuleCreateWithNameInContext");
    building = name != nullptr ? name : "";
    began = now();
    return real(name, context);
}

extern "C" void LLVMDisposeExecutionEngine(void* engine) {
    using Dispose = void (*)(void*);
    static const auto real = next<Dispose>("LLVMDisposeExecutionEngine");
    real(engine);
    if (std::FILE* log = compile_log(); log != nullptr && !building.empty()) {
        const double t = now();
        std::fprintf(log, "%.3f %.3f %s\n", t, t - began, building.c_str());
        std::fflush(log);
        building.clear();
    }
}
