#include "kovali/platform/arguments.hpp"

namespace kovali::platform {

std::vector<std::string> arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::filesystem::path path_from_argument(const std::string& argument) {
    return argument;
}

}  // namespace kovali::platform
