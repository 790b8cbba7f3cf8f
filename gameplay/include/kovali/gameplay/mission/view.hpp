// The mission view: one running story mission as the server sends it in the mission feed, with
// the show view of its run (the mission's saved state inside), and the client's road from it to
// a drawable replica.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/view.hpp"

namespace kovali_gameplay {

struct MissionView {
    std::string id;
    std::string title;
    std::uint64_t duration_ms = 0;
    std::uint64_t remaining_ms = 0;
    bool city = false;  // played in the open city rather than in a room
    ShowView show;

    // The mission's rules restored from the show view's state, with a copy of the show view;
    // none when the id is not a mission or the state does not read.
    std::optional<show::Replica> replica(
        const mission::Registry& registry = mission::registry()) const;

    friend bool operator==(const MissionView&, const MissionView&) = default;
};

// Reads a whole mission view text: the view or the reader's positioned error, nothing partial.
std::expected<MissionView, json::Error> read_mission_view(std::string_view text);

// The view's JSON form, or why it cannot be written (a non-finite float).
std::expected<nlohmann::json, std::string> write_mission_view(const MissionView& view);

}  // namespace kovali_gameplay

namespace kovali_gameplay::json {

// "city" may be absent from an object; the array form always has all six elements.
template <>
struct Record<MissionView> {
    static constexpr std::string_view name = "MissionView";
    static constexpr auto fields = std::make_tuple(
        field("id", &MissionView::id), field("title", &MissionView::title),
        field("duration_ms", &MissionView::duration_ms),
        field("remaining_ms", &MissionView::remaining_ms),
        field("city", &MissionView::city, defaulted), field("show", &MissionView::show));
};

}  // namespace kovali_gameplay::json
