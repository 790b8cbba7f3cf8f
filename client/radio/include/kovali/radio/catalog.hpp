#pragma once
// The music catalogue the game server publishes, the thirteen stations and the rules that pick a
// station's next track and name its audio file. Plain records and pure functions: the worker
// thread and the panel share them.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::radio {

struct Station {
    std::string_view id;     // stored in the preferences, compared with Track::station_id
    std::string_view name;   // the button's left text
    std::string_view genre;  // the button's right text
};

inline constexpr std::array<Station, 13> kStations{{
    {"glitchhop", "Bitcrush Boulevard", "Glitchhop"},
    {"dubstep", "Subway Voltage", "Dubstep"},
    {"tokyo-night-pop", "Midnight Mirai", "Tokyo night pop"},
    {"pop", "Prism FM", "Pop"},
    {"soft-rock", "Velvet Overpass", "Soft rock"},
    {"trap", "Chrome Alley", "Trap"},
    {"light-hiphop", "Pocket Groove", "Light hip-hop"},
    {"nu-disco", "Disco Satellite", "Nu-disco"},
    {"anime-jpop", "Starlight Express", "Anime / J-pop"},
    {"city-pop", "Aquamarine 84", "City pop"},
    {"jrock", "Sakura Drive", "J-rock"},
    {"kawaii-future-bass", "Candy Comet", "Kawaii future bass"},
    {"lofi-anime", "Paper Lantern", "Lo-fi anime"},
}};

// Whether the id is exactly one of the stations (case-sensitive).
bool known_station(std::string_view id);

// The media delivery bases a catalogue may name instead of the game server, compared byte for
// byte: each host without a port and with ":443", no trailing slash.
extern const std::array<std::string_view, 4> kAudioBaseUrls;

// 64 bytes, each a digit or a lower-case "a" to "f".
bool valid_hash(std::string_view text);

struct Track {
    std::string id;
    std::string title;
    std::string station_id;
    std::string sha256;
    double duration_seconds = 0.0;
    friend bool operator==(const Track&, const Track&) = default;
};

// Playable on the station: same id, a valid hash and 25 s <= duration < 600 s.
bool playable(const Track& track, std::string_view station);

struct Catalog {
    std::vector<Track> tracks;
    std::optional<std::string> audio_base_url;

    // The playable track numbered `number` modulo the station's count of playable tracks, in
    // catalogue order; nothing when the station has none.
    std::optional<Track> pick(std::string_view station, std::uint64_t number) const;
    // Where the track's audio is served: base + "/" + hash + ".mp3", or the origin (trailing
    // slashes removed) + "/music/audio/" + hash. Errors: "Radio track hash is invalid", "Radio
    // audio delivery URL is invalid".
    std::expected<std::string, std::string> audio_url(std::string_view origin,
                                                      std::string_view hash) const;
};

inline constexpr std::string_view kInvalidHash = "Radio track hash is invalid";
inline constexpr std::string_view kInvalidAudioBase = "Radio audio delivery URL is invalid";

// Reads the catalogue document (an object, or an array of its values in order). A base URL that
// is not one of kAudioBaseUrls, null included, refuses the whole catalogue with
// kInvalidAudioBase; other failures carry the JSON reader's message.
std::expected<Catalog, std::string> read_catalog(std::span<const std::uint8_t> body);
std::expected<Catalog, std::string> read_catalog(std::string_view body);

// The origin without its trailing slashes.
std::string_view trim_origin(std::string_view origin);

}  // namespace kovali::radio
