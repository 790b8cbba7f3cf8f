// The texts that the recorded rule and announcer clips must say, and the two manifests that list
// those clips. A manifest whose clip was recorded from stale text is refused whole.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kovali/gameplay/kind.hpp"

namespace kovali_gameplay {

// A kind's rules as spoken: its title, ". ", then its instructions with the digit-joining typos
// of the catalogue spaced out.
std::string spoken_text(Kind kind);

// The line of an announcer cue key ("attention", "count_5" .. "no_winner"); none for any other.
std::optional<std::string_view> announcer_text(std::string_view key);

// "The winner is {name}." for a cleaned player name that holds a letter; none otherwise.
std::optional<std::string> winner_text(std::string_view name);

struct RuleClip {
    std::string text;
    std::uint64_t duration_ms = 0;
    std::string sha256;
    std::uint64_t bytes = 0;
    friend bool operator==(const RuleClip&, const RuleClip&) = default;
};

// The form of both manifests: the voice model and its clips by key (byte order).
struct RulesManifest {
    static constexpr std::size_t kMaxRulesBytes = 262144;
    static constexpr std::size_t kMaxAnnouncerBytes = 65536;

    std::uint32_t schema_version = 0;
    std::string model;
    std::map<std::string, RuleClip> clips;

    // The rules manifest: one clip per minigame id.
    static std::expected<RulesManifest, std::string> parse(std::string_view text);
    // The announcer manifest: one clip per cue key.
    static std::expected<RulesManifest, std::string> parse_announcer(std::string_view text);

    // The countdown before a round whose rules are spoken: the clip's length + 7 s, at most
    // 61.5 s; 18 s without a clip.
    std::uint64_t countdown_ms(Kind kind) const;

    friend bool operator==(const RulesManifest&, const RulesManifest&) = default;
};

}  // namespace kovali_gameplay
