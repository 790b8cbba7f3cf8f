#pragma once

// The radio's music routes: the catalogue and ranged audio files of the music folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/server.hpp"

namespace devserver {

struct MusicReply {
    unsigned status = 200;
    std::string content_type = "application/json";
    std::optional<std::string> content_range;
    std::string body;
};

// The reply for "/music/catalog" or "/music/audio/HASH"; none for other paths.
std::optional<MusicReply> music_reply(const std::filesystem::path& folder,
                                      const MusicFaults& faults, std::string_view path,
                                      std::string_view range);

}  // namespace devserver
