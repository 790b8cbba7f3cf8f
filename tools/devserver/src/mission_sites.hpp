#pragma once
// The mission sites of a served city: which mission each one starts, where its door stands and
// where its terminal is. The demo city lists them in "missions.json" beside its city document.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/vec3.hpp"

namespace devserver {

using kovali_gameplay::Vec3;

struct SiteSpot {
    std::string mission_id;
    Vec3 door;
    Vec3 terminal;
    std::optional<Vec3> counter;  // where the site's shop sells, if it has one
    std::vector<Vec3> route;      // the course of a mission in the open city started here
};

// What a city offers for missions and jobs.
struct MissionCity {
    std::vector<SiteSpot> sites;
    // The course of an open-city mission whose site names none, and the points job tasks lead to.
    std::vector<Vec3> route;
};

inline constexpr std::size_t kMaxRoute = 32;

inline constexpr std::size_t kMaxSites = 16;

// A "missions.json" text: {"sites": [{"mission_id", "door": [x, y, z], "terminal": [x, y, z],
// optional "counter": [x, y, z], optional "route": [[x, y, z], ...]}, ...], optional "route"}.
// Sites of a mission the rules library does not know, or with a door or terminal that is not
// three finite numbers, are skipped, as are route points that are not; at most `kMaxSites`
// sites and `kMaxRoute` points of each route are kept.
std::expected<MissionCity, std::string> parse_mission_city(std::string_view text);

// The missions of the city in `content`; none when it has no "missions.json", an error when the
// file does not read.
std::expected<std::optional<MissionCity>, std::string> read_mission_city(
    const std::filesystem::path& content);

}  // namespace devserver
