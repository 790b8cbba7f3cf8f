// assetgen ASSET_FOLDER [CITY_FOLDER [REGION_FOLDER]]: writes the default asset folder (the
// default avatars, the shared clips, the vehicle catalogue and the city models) and, when named,
// the demo city and the demo regional world the devserver serves. The output depends on nothing but
// this program.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovali/animation_data/clip_table.hpp"
#include "kovali/assetgen/humanoid.hpp"
#include "kovali/assetgen/world_files.hpp"

namespace {

namespace fs = std::filesystem;
using kovali::assetgen::File;

// Writes through a sibling and a rename, so a build that stops half-way leaves no torn file.
bool write(const fs::path& folder, const File& file) {
    const fs::path target = folder / file.path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", target.string().c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

std::vector<File> asset_files() {
    using namespace kovali::assetgen;
    std::vector<File> files;
    for (const auto& entry : kovali::animation_data::clip_table) {
        files.push_back(
            {"animations/" + std::string(entry.name) + ".glb", clip_builder(entry.name).glb()});
    }
    // Body, skin and hair colours (sRGB).
    const AvatarLook first{
        "Default 1", 1.0f, {0.82f, 0.52f, 0.62f}, {0.95f, 0.8f, 0.7f}, {0.3f, 0.13f, 0.24f}};
    const AvatarLook second{
        "Default 2", 0.96f, {0.45f, 0.62f, 0.85f}, {0.87f, 0.69f, 0.57f}, {0.1f, 0.13f, 0.27f}};
    files.push_back({"vrms/default_female.vrm", avatar_builder(first).glb()});
    files.push_back({"vrms/default_female1.vrm", avatar_builder(second).glb()});
    for (File& file : vehicle_files())
        files.push_back(std::move(file));
    for (File& file : city_models())
        files.push_back(std::move(file));
    for (File& file : overview_images())
        files.push_back(std::move(file));
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: assetgen ASSET_FOLDER [CITY_FOLDER [REGION_FOLDER]]\n");
        return 2;
    }
    for (const File& file : asset_files()) {
        if (!write(argv[1], file))
            return 1;
    }
    if (argc >= 3) {
        for (const File& file : kovali::assetgen::demo_city_documents()) {
            if (!write(argv[2], file))
                return 1;
        }
        for (const File& file : kovali::assetgen::tour_city_documents()) {
            if (!write(argv[2], file))
                return 1;
        }
    }
    if (argc == 4) {
        for (const File& file : kovali::assetgen::demo_region_documents()) {
            if (!write(argv[3], file))
                return 1;
        }
    }
    return 0;
}
