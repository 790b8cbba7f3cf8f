#pragma once
// Small mission feed pieces built in code: sites, offers and mission view texts of a chosen
// length.

#include <cstddef>
#include <string>

#include <glm/vec3.hpp>

#include "kovali/protocol/velthorium.hpp"

namespace mission_test {

inline protocol::MissionSite site(std::string id, glm::vec3 terminal) {
    protocol::MissionSite s;
    s.mission_id = std::move(id);
    s.door_x = terminal.x;
    s.door_y = terminal.y;
    s.door_z = terminal.z;
    s.terminal_x = terminal.x;
    s.terminal_y = terminal.y;
    s.terminal_z = terminal.z;
    return s;
}

inline protocol::MissionSite site(std::string id, glm::vec3 terminal, glm::vec3 door) {
    protocol::MissionSite s = site(std::move(id), terminal);
    s.door_x = door.x;
    s.door_y = door.y;
    s.door_z = door.z;
    return s;
}

inline protocol::ShopOffer offer(std::string item, std::int64_t price, glm::vec3 at) {
    protocol::ShopOffer o;
    o.item_id = std::move(item);
    o.price = price;
    o.x = at.x;
    o.y = at.y;
    o.z = at.z;
    return o;
}

// A mission view object; with `bytes` given, its title is padded so the text is that long.
inline std::string view_json(bool city, std::size_t bytes = 0) {
    const std::string head = R"({"id":"rooftop_run","title":")";
    const std::string tail =
        std::string(R"(","duration_ms":150000,"remaining_ms":148800,"city":)") +
        (city ? "true" : "false") +
        R"(,"show":{"t":1200,"live":true,"origin":[1,2,3],"ground":0,"state":{"next":1},)"
        R"("pawns":[],"fx":[],"banner":""}})";
    const std::size_t bare = head.size() + tail.size() + 10;
    return head + std::string(bytes > bare ? bytes - head.size() - tail.size() : 10, 'a') + tail;
}

// The same view in the record's array form.
inline std::string array_view_json() {
    return R"(["rooftop_run","Paper Trail",150000,148800,false,)"
           R"({"t":1200,"live":true,"origin":[1,2,3],"ground":0,"state":{"next":1},)"
           R"("pawns":[],"fx":[],"banner":""}])";
}

}  // namespace mission_test
