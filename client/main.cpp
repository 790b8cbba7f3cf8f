// The kovali executable. For now it parses and resolves the command line; the launcher and game
// roles build on it.
#include <cstdio>
#include <string>
#include <vector>

#include "kovali/client/config.hpp"
#include "kovali/platform/arguments.hpp"
#include "kovali/platform/executable_path.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args = kovali::platform::arguments(argc, argv);
    auto config = kovali::Config::parse(args);
    if (!config) {
        std::FILE* stream = config.error().exit_code == 0 ? stdout : stderr;
        std::fputs(config.error().text.c_str(), stream);
        return config.error().exit_code;
    }

    const auto executable = kovali::platform::executable_path();
    if (!executable) {
        std::fprintf(stderr, "executable path: %s\n", executable.error().message().c_str());
        return 70;
    }
    auto resolved = kovali::Config::resolve_for_executable(std::move(*config), *executable);
    if (!resolved) {
        std::fprintf(stderr, "Cannot start Kovali: %s\n", resolved.error().c_str());
        return 2;
    }
    return 0;
}
