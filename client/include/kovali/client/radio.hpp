#pragma once
// The city radio as other features use it: its panel flag and the connection record whose
// preference file names the per-server folder of the other features' preference files.

#include <filesystem>
#include <optional>
#include <string>

namespace kovali {

// Resource of the radio panel.
struct RadioUiState {
    bool open = false;
};

// Resource, built once at start-up.
struct RadioConnection {
    std::string origin;
    // "radio-preferences.json" in the server origin's cache folder; empty when the folder
    // cannot be named.
    std::filesystem::path preference_path;
    std::optional<std::filesystem::path> ca{};

    static RadioConnection make(std::string origin, std::optional<std::filesystem::path> ca);
};

}  // namespace kovali
