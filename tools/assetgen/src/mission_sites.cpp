#include "kovali/assetgen/mission_sites.hpp"

#include <string_view>

namespace kovali::assetgen {
namespace {

Json point(glm::vec3 p) {
    return Json::array({p.x, p.y, p.z});
}

Json points(std::initializer_list<glm::vec3> list) {
    Json out = Json::array();
    for (const glm::vec3 p : list)
        out.push_back(point(p));
    return out;
}

}  // namespace

File demo_missions_document() {
    Json sites = Json::array();
    for (const DemoSite& site : demo_sites) {
        Json entry = {{"mission_id", site.mission_id},
                      {"door", point(site.door)},
                      {"terminal", point(site.terminal)}};
        const std::string_view id = site.mission_id;
        if (id == "drone_nest") {
            // The camera shop sells at its window up the street, beyond the reach of every
            // site's hint (which the game shows before a shop's offer).
            entry["counter"] = point(site.terminal + glm::vec3(0.0f, 0.0f, 11.0f));
        } else if (id == "rooftop_run") {
            // Beacons down the street and back, clear of the lamps and trees.
            entry["route"] = points({{2.0f, 0.0f, -14.0f},
                                     {-2.0f, 0.0f, -2.0f},
                                     {2.0f, 0.0f, 10.0f},
                                     {-2.0f, 0.0f, 22.0f},
                                     {2.0f, 0.0f, 32.0f},
                                     {-2.0f, 0.0f, 16.0f},
                                     {2.0f, 0.0f, 0.0f},
                                     {-2.0f, 0.0f, -16.0f},
                                     {0.0f, 0.0f, -30.0f}});
        } else if (id == "hot_delivery") {
            // The order goes to the kiosk at the far end of the street.
            entry["route"] = points({{0.0f, 0.0f, -46.5f}});
        } else if (id == "street_race") {
            // A lap up the main street and back: the gates at its two ends, clear of the cars
            // parked by the spawn.
            entry["route"] = points({{0.0f, 0.0f, -26.0f}, {0.0f, 0.0f, 26.0f}});
        }
        sites.push_back(std::move(entry));
    }
    const Json document = {{"schema_version", 1},
                           {"sites", sites},
                           // Job tasks lead along the street.
                           {"route", points({{-2.0f, 0.0f, -30.0f},
                                             {2.0f, 0.0f, -10.0f},
                                             {-2.0f, 0.0f, 18.0f},
                                             {2.0f, 0.0f, 30.0f}})}};
    const std::string text = document.dump(2);
    return {"missions.json", Bytes(text.begin(), text.end())};
}

}  // namespace kovali::assetgen
