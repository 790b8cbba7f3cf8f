// The reflection manifest is read from the asset folder, which players can edit: any bytes in
// its place must give a set, nothing or an error text, never a fault.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kovali/city/captures.hpp"

namespace {

const std::filesystem::path& city_root() {
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("kovali-reflections-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "reflections");
        return path;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(city_root() / kovali::city_reflections::manifest_path,
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)kovali::city_reflections::load_optional(city_root());
    return 0;
}
