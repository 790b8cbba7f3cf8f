/*
 * Thin conversions for a mission view: building a replica through the registry, reading the view
 * from JSON text and writing it back as a JSON value.
 */
#include "kovali/gameplay/mission/view.hpp"

namespace kovali_gameplay {

std::optional<show::Replica> MissionView::replica(const mission::Registry& registry) const {
    return show::Replica::mission(id, show, registry);
}

std::expected<MissionView, json::Error> read_mission_view(std::string_view text) {
    return json::read_view_text<MissionView>(text);
}

std::expected<nlohmann::json, std::string> write_mission_view(const MissionView& view) {
    return json::write(view);
}

}  // namespace kovali_gameplay
