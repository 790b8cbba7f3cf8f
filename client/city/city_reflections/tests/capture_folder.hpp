/*
 * Builds a throwaway city folder that loader tests can damage in one place at a time. The
 * constructor writes the map files but no manifest, so a folder counts as having captures only
 * after write_manifest or write_manifest_text has run. Tests edit the public JSON member or
 * overwrite files through file and bytes, then write the manifest last, since later edits to the
 * member do not reach the disk.
 */
#pragma once
// A city folder with a capture set written by the test: two cubes ("day", "night") of zero
// halves (128 px, 8 mips specular; 16 px diffuse) and one probe, with the manifest as JSON the
// test may change before writing it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kovali/testing/scratch_folder.hpp"

namespace capture_folder {

// Eight bytes a texel, six faces, and 128^2 + 64^2 + ... + 1 = 21845 texels a face: 8 x 6 x 21845.
inline constexpr std::size_t specular_128 = 1048560;
// One level: 8 x 6 x 16^2.
inline constexpr std::size_t diffuse_16 = 12288;

class CaptureFolder {
  public:
    CaptureFolder() {
        std::filesystem::create_directories(root() / "reflections");
        for (const char* cube : {"day", "night"}) {
            file(std::string("reflections/") + cube + ".rgba16f", specular_128);
            file(std::string("reflections/") + cube + "_diffuse.rgba16f", diffuse_16);
        }
    }

    // The city sits one level below the scratch folder, so outside() can hold files that are
    // beyond the city root but still belong to this fixture.
    std::filesystem::path root() const { return scratch_.path() / "city"; }
    std::filesystem::path outside() const { return scratch_.path(); }

    // A file of `size` zero bytes under the city folder.
    void file(const std::string& path, std::size_t size) {
        bytes(path, std::vector<std::uint8_t>(size, 0));
    }
    // Truncation lets a test replace a map with a shorter one. The stream is a temporary, so it is
    // flushed and closed before the function returns.
    void bytes(const std::string& path, const std::vector<std::uint8_t>& content) {
        const auto at = root() / path;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }

    // The paths follow from the id, but no file is made here: an id other than "day" or "night"
    // names maps that do not exist until a test writes them.
    static nlohmann::ordered_json cube(const std::string& id) {
        return {{"id", id},
                {"specular",
                 {{"path", "reflections/" + id + ".rgba16f"}, {"size", 128}, {"mip_levels", 8}}},
                {"diffuse",
                 {{"path", "reflections/" + id + "_diffuse.rgba16f"},
                  {"size", 16},
                  {"mip_levels", 1}}}};
    }
    static nlohmann::ordered_json probe(const std::string& id) {
        return {{"id", id},
                {"center", {10.0, 2.0, -5.0}},
                {"half_extents", {20.0, 8.0, 20.0}},
                {"day_cube", "day"},
                {"night_cube", "night"}};
    }

    nlohmann::ordered_json manifest = {{"schema_version", 1},
                                       {"world_id", "mvp-city"},
                                       {"cubes", {cube("day"), cube("night")}},
                                       {"probes", {probe("street")}}};

    void write_manifest() { write_manifest_text(manifest.dump()); }
    void write_manifest_text(const std::string& text) {
        bytes("reflections/manifest.v1.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    }

  private:
    ScratchFolder scratch_;
};

}  // namespace capture_folder
