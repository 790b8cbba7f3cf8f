/*
 * Reads the default avatar into a byte vector, rebuilds it around a changed JSON chunk and writes
 * the result to disk, so a test can derive an altered or broken model from one good file. `edited`
 * takes the bytes apart and reassembles them with `u32_at` and `put_u32`, and `write_file` stores
 * them where an asset source can find them. `mtoon` and `vrm_of` serve the edit callback: one
 * builds a material entry, the other finds the place to put it.
 */
#pragma once
// The default avatar as assetgen writes it, and copies of it with an edited JSON chunk.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine::vrm::testing {

using Bytes = std::vector<std::uint8_t>;

inline const std::filesystem::path default_assets{KOVALI_DEFAULT_ASSETS};

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes default_avatar() {
    return read_file(default_assets / "vrms" / "default_female.vrm");
}

// Copies four bytes in host order, which reads GLB's little-endian numbers on a little-endian
// machine. The caller makes sure that `at + 4` lies within the bytes.
inline std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

inline void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Low byte first on any host: 0x01020304 is appended as 04 03 02 01.
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// The GLB with its JSON chunk passed through `edit`; the binary chunk stays as it is.
inline Bytes edited(const Bytes& glb, const std::function<void(nlohmann::json&)>& edit) {
    // The 12-byte file header comes first, then the JSON chunk's length at 12, its type at 16 and
    // its text from 20.
    const std::uint32_t length = u32_at(glb, 12);
    nlohmann::json doc = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + length);
    edit(doc);
    std::string text = doc.dump();
    // GLB chunks end on a 4-byte boundary and JSON is padded with spaces: 101 bytes of text grow
    // to 104.
    while (text.size() % 4 != 0) {
        text += ' ';
    }
    const Bytes rest(glb.begin() + 20 + length, glb.end());
    Bytes out{'g', 'l', 'T', 'F'};
    put_u32(out, 2);
    // The total counts itself and all headers up to the text: 12 bytes of file header and 8 of
    // chunk header make the 20.
    put_u32(out, static_cast<std::uint32_t>(20 + text.size() + rest.size()));
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// An MToon entry of "materialProperties" for the avatar's one material.
inline nlohmann::json mtoon(std::string shader = "VRM/MToon") {
    return {{"name", "Body"},
            {"shader", std::move(shader)},
            {"renderQueue", 2450},
            {"floatProperties",
             {{"_BlendMode", 1}, {"_Cutoff", 0.3}, {"_CullMode", 0}, {"_BumpScale", 0.5}}},
            {"vectorProperties",
             {{"_Color", {1.0, 0.5, 0.25, 0.8}},
              {"_ShadeColor", {0.3, 0.2, 0.2, 1.0}},
              {"_EmissionColor", {0.2, 0.1, 0.0, 1.0}},
              {"_MainTex", {0.5, 0.25, 2.0, 2.0}}}},
            {"textureProperties", {{"_MainTex", 0}, {"_EmissionMap", 0}}},
            {"keywordMap", {{"_ALPHATEST_ON", true}}},
            {"tagMap", {{"RenderType", "TransparentCutout"}}}};
}

inline nlohmann::json& vrm_of(nlohmann::json& doc) {
    return doc["extensions"]["VRM"];
}

}  // namespace engine::vrm::testing
