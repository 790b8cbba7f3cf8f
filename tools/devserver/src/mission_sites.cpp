/*
 * Turns a city's "missions.json" into the list of sites a host can offer. The reader loads a
 * bounded amount of the file and hands the text to the parser, which works through the sites one
 * by one. A bad document is an error, while a bad site or route point is only left out, so one
 * wrong entry does not cost the city its others.
 */
#include "mission_sites.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/mission/registry.hpp"

namespace devserver {
namespace {

// A file larger than this is no site list.
constexpr std::size_t kMaxFileBytes = 65'536;

std::optional<Vec3> point(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3)
        return std::nullopt;
    for (const nlohmann::json& c : value)
        if (!c.is_number())
            return std::nullopt;
    // A JSON number can be too large for a float, such as 1e39, so the check for finite values
    // comes after the conversion.
    const Vec3 p{value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
    if (!p.finite())
        return std::nullopt;
    return p;
}

std::optional<Vec3> point_at(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : point(*it);
}

std::vector<Vec3> route_at(const nlohmann::json& object) {
    std::vector<Vec3> route;
    const auto it = object.find("route");
    if (it == object.end() || !it->is_array())
        return route;
    for (const nlohmann::json& value : *it) {
        // The cap counts points kept, so malformed ones before it do not use up places.
        if (route.size() == kMaxRoute)
            break;
        if (const auto p = point(value))
            route.push_back(*p);
    }
    return route;
}

}  // namespace

std::expected<MissionCity, std::string> parse_mission_city(std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::unexpected("missions.json: not a JSON object");
    const auto sites = document.find("sites");
    if (sites == document.end() || !sites->is_array())
        return std::unexpected("missions.json: \"sites\" is not a list");
    MissionCity city;
    city.route = route_at(document);
    for (const nlohmann::json& site : *sites) {
        if (city.sites.size() == kMaxSites)
            break;
        if (!site.is_object())
            continue;
        const auto id = site.find("mission_id");
        const auto door = point_at(site, "door");
        const auto terminal = point_at(site, "terminal");
        // The mission is created only to learn whether the registry knows the id, and is dropped
        // at once. The string test must come first, as get would throw on another type.
        if (id == site.end() || !id->is_string() || !door || !terminal ||
            !kovali_gameplay::mission::registry().create(id->get<std::string>(), 0))
            continue;
        city.sites.push_back(
            {id->get<std::string>(), *door, *terminal, point_at(site, "counter"), route_at(site)});
    }
    return city;
}

std::expected<std::optional<MissionCity>, std::string> read_mission_city(
    const std::filesystem::path& content) {
    const std::filesystem::path file = content / "missions.json";
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return std::optional<MissionCity>{};
    std::ifstream in(file, std::ios::binary);
    // One byte above the limit tells a full file from an oversized one: 65,536 bytes pass, 65,537
    // fill the buffer and are refused.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
        return std::unexpected("missions.json: larger than 64 KiB");
    auto city = parse_mission_city(text);
    if (!city)
        return std::unexpected(city.error());
    return std::optional<MissionCity>(std::move(*city));
}

}  // namespace devserver
