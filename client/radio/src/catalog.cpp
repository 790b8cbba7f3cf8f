/*
 * Reads the station catalogue from JSON, then answers which track a station plays and at which
 * address its audio lies. Parsing checks the base address but lets odd tracks through; pick()
 * passes over those by testing each with playable(). audio_url() checks the hash and base itself,
 * so it does not depend on how the Catalog was built.
 */
#include "kovali/radio/catalog.hpp"

#include <algorithm>
#include <cmath>

#include "kovali/text/json_bind.hpp"

namespace kovali::radio {

// The deployment's two media hosts.
const std::array<std::string_view, 4> kAudioBaseUrls{
    "https://cdn.kovali.city/public/music/audio",
    "https://cdn.kovali.city:443/public/music/audio",
    "https://media.kovali.city/public/music/audio",
    "https://media.kovali.city:443/public/music/audio",
};

namespace {

bool allowed_base(std::string_view base) {
    return std::ranges::find(kAudioBaseUrls, base) != kAudioBaseUrls.end();
}

// Present means a string naming one of the allowed bases; null is a wrong type.
json::Status read_base(json::Value value, std::optional<std::string>& out) {
    std::string text;
    if (json::Status s = json::read_string(value, text); !s)
        return s;
    // read_catalog() compares this message with kInvalidAudioBase, so it must stay exactly that
    // text.
    if (!allowed_base(text))
        return std::unexpected(json::Error{std::string(kInvalidAudioBase), value.offset()});
    out = std::move(text);
    return {};
}

}  // namespace

constexpr auto json_record(json::Tag<Track>) {
    return json::record<Track>(
               "Track", json::field<&Track::id>("id"), json::field<&Track::title>("title"),
               json::field<&Track::station_id>("station_id"), json::field<&Track::sha256>("sha256"),
               json::field<&Track::duration_seconds>("duration_seconds"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

constexpr auto json_record(json::Tag<Catalog>) {
    return json::record<Catalog>(
               "Catalog", json::field<&Catalog::tracks>("tracks"),
               json::field_with<&Catalog::audio_base_url, read_base>("audio_base_url"))
        .skip_unknown()
        .forms(json::Forms::object_or_array)
        .with_min_elements(1);
}

bool known_station(std::string_view id) {
    return std::ranges::any_of(kStations, [&](const Station& s) { return s.id == id; });
}

// Upper-case digits fail too. audio_url() puts the hash into the address unescaped, which works
// because only these characters get through.
bool valid_hash(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The length range is half open: 25.0 seconds passes, 600.0 does not.
bool playable(const Track& track, std::string_view station) {
    return track.station_id == station && valid_hash(track.sha256) &&
           std::isfinite(track.duration_seconds) && track.duration_seconds >= 25.0 &&
           track.duration_seconds < 600.0;
}

// Counts the station's playable tracks, then walks to the chosen one in catalogue order. With
// three playable tracks and number 7, k is 7 % 3 = 1, so the second is returned. Any number is
// valid, and a growing index wraps round.
std::optional<Track> Catalog::pick(std::string_view station, std::uint64_t number) const {
    const auto count = static_cast<std::uint64_t>(
        std::ranges::count_if(tracks, [&](const Track& t) { return playable(t, station); }));
    // Must come before the remainder below, which is undefined for a zero count.
    if (count == 0)
        return std::nullopt;
    std::uint64_t k = number % count;
    for (const Track& track : tracks) {
        if (!playable(track, station))
            continue;
        if (k == 0)
            return track;
        --k;
    }
    // Both passes use the same test and k is below count, so the loop returns first.
    return std::nullopt;
}

std::string_view trim_origin(std::string_view origin) {
    while (!origin.empty() && origin.back() == '/')
        origin.remove_suffix(1);
    return origin;
}

// A catalogue base wins over the origin and takes an ".mp3" ending; the fallback under the origin
// has none.
std::expected<std::string, std::string> Catalog::audio_url(std::string_view origin,
                                                           std::string_view hash) const {
    if (!valid_hash(hash))
        return std::unexpected(std::string(kInvalidHash));
    if (audio_base_url) {
        // Checked again: a catalogue need not have come through the reader.
        if (!allowed_base(*audio_base_url))
            return std::unexpected(std::string(kInvalidAudioBase));
        return *audio_base_url + "/" + std::string(hash) + ".mp3";
    }
    return std::string(trim_origin(origin)) + "/music/audio/" + std::string(hash);
}

std::expected<Catalog, std::string> read_catalog(std::string_view body) {
    auto catalog = json::read<Catalog>(body);
    // A refused base is returned as the bare constant, so callers can match on it; other errors
    // carry the parser's full text.
    if (!catalog)
        return std::unexpected(catalog.error().message == kInvalidAudioBase
                                   ? std::string(kInvalidAudioBase)
                                   : catalog.error().text());
    return std::move(*catalog);
}

std::expected<Catalog, std::string> read_catalog(std::span<const std::uint8_t> body) {
    return read_catalog(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

}  // namespace kovali::radio
