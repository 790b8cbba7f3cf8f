/*
 * Reads the spawn point from the regional atlas and falls back to the city document when the atlas
 * is absent or malformed.
 */
#include "content_spawn.hpp"

#include <cmath>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

namespace devserver {
namespace {

std::optional<std::pair<float, float>> spawn_in(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // With exceptions off, broken JSON yields a discarded value, which the object check below
    // turns away.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const nlohmann::json spawn = document.value("spawn", nlohmann::json());
    // The height in spawn[1] is never read, so its type does not matter.
    if (!spawn.is_array() || spawn.size() != 3 || !spawn[0].is_number() || !spawn[2].is_number())
        return std::nullopt;
    const auto x = spawn[0].get<float>();
    const auto z = spawn[2].get<float>();
    if (!std::isfinite(x) || !std::isfinite(z))
        return std::nullopt;
    return std::pair{x, z};
}

}  // namespace

std::pair<float, float> content_spawn(const std::filesystem::path& content) {
    if (auto spawn = spawn_in(content / "atlas.json"))
        return *spawn;
    return spawn_in(content / "city.json").value_or(std::pair{0.0f, 0.0f});
}

}  // namespace devserver
