// The reflection manifest is read from the asset folder, which players can edit: any bytes in
// its place must give a set, nothing or an error text, never a fault.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kovali/city/captures.hpp"
#include "kovali/testing/removed_at_exit.hpp"

namespace {

const std::filesystem::path& city_root() {
    static const RemovedAtExit root("kovali-reflections-fuzz-");
    static const bool made = std::filesystem::create_directories(root.path() / "reflections");
    (void)made;
    return root.path();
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
