#pragma once

// What the network thread hands to the game: the 12 kinds of `network::Event`, in their fixed
// order. Documents are carried as shared, immutable values; their types live in world_contract
// and the avatar modules, so they are only declared here.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kovali/network/chunk_request.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali::world_contract {
struct AssetCatalog;
struct CityManifest;
namespace presentation {
struct CityPresentation;
}
namespace regions {
struct WorldAtlas;
struct WorldChunk;
}  // namespace regions
}  // namespace kovali::world_contract

namespace kovali::network {

struct CustomAvatar;  // hash, avatar data and face of one loaded custom avatar

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using AudioResult = std::expected<SharedBytes, std::string>;

struct Event {
    struct Session {
        std::uint64_t generation = 0;  // the session's input epoch
    };
    struct CustomAvatar {
        std::shared_ptr<const network::CustomAvatar> avatar;
    };
    struct Bootstrap {
        std::shared_ptr<const world_contract::AssetCatalog> catalog;
        std::shared_ptr<const world_contract::CityManifest> manifest;
        std::shared_ptr<const world_contract::presentation::CityPresentation>
            presentation;  // may be null
    };
    struct Atlas {
        std::shared_ptr<const world_contract::presentation::CityPresentation>
            presentation;  // may be null
        std::shared_ptr<const world_contract::AssetCatalog> catalog;
        std::shared_ptr<const world_contract::regions::WorldAtlas> atlas;
    };
    struct Chunk {
        ChunkRequest request;
        std::expected<std::shared_ptr<const world_contract::regions::WorldChunk>, std::string>
            result;
    };
    struct Server {
        protocol::ServerMessage message;  // its payload may be absent
    };
    struct Status {
        std::string text;
    };
    struct Disconnected {};
    struct DialogueMode {
        std::string mode;
    };
    struct SpeechClip {
        AudioResult result;
        std::uint64_t utterance = 0;
        std::uint32_t speaker = 0;
        std::uint32_t clip = 0;
    };
    struct VoiceAudio {
        AudioResult result;
        std::uint64_t generation = 0;
        std::uint32_t stream = 0;
        std::uint32_t chunk = 0;
    };
    struct Announcement {
        std::string url;
        AudioResult result;
    };

    using Kind = std::variant<Session, CustomAvatar, Bootstrap, Atlas, Chunk, Server, Status,
                              Disconnected, DialogueMode, SpeechClip, VoiceAudio, Announcement>;

    template <class T>
    requires std::is_constructible_v<Kind, T&&> Event(T&& value) : kind(std::forward<T>(value)) {}

    Kind kind;
};

}  // namespace kovali::network
