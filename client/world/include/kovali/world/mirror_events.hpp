#pragma once
// What `world::receive` hands on to the games, homes and missions mirrors and to the narration
// voice: one message per event, written in the order the events arrived, so that each
// feature's intake, which runs after `WorldReceiveSet` in the same PreUpdate, applies them as
// they came.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "kovali/network/event.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali::world {

struct MirrorEvent {
    // The connection was acknowledged for this player.
    struct Connected {
        std::uint32_t player_id = 0;
    };
    // A world snapshot's round, venue and game view, with the local player as it stood then.
    struct Snapshot {
        std::optional<protocol::RoundState> round_state;
        std::optional<protocol::ArcadeVenue> arcade;
        std::string game_state_json;
        std::optional<std::uint32_t> local_player;
    };
    // A committed round result that carried a result.
    struct RoundResult {
        protocol::RoundResult result;
    };
    struct ArcadeFeedback {
        protocol::ArcadeFeedback feedback;
    };
    struct HomeFeedback {
        protocol::HomeFeedback feedback;
    };
    // A mission update addressed to the local player.
    struct MissionUpdate {
        protocol::MissionUpdate update;
    };
    // A finished announcement audio download.
    struct Announcement {
        std::string url;
        network::AudioResult result;
    };
    // The connection was lost: the mirrors start over.
    struct Disconnected {};

    using Kind = std::variant<Connected, Snapshot, RoundResult, ArcadeFeedback, HomeFeedback,
                              MissionUpdate, Announcement, Disconnected>;
    Kind kind;
};

}  // namespace kovali::world
