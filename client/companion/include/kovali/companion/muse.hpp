#pragma once
// The client's record of the companion: its profile, status line, the panel's open and hidden
// state and the bookkeeping of its requests; and the markers of its widget and portrait.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "kovali/companion/profile.hpp"
#include "kovali/kernel/view_roles.hpp"

namespace kovali {

namespace network {
class Bridge;
}

// Resource; starts collapsed, with the default profile.
struct Muse {
    muse::Profile profile = muse::Profile::defaults();
    std::string status = "Connecting...";
    std::string last_region;
    std::optional<std::uint32_t> profile_for;  // the local player the profile was asked for
    std::uint64_t notes_page = 0;
    std::uint64_t matched_replies = 0;  // companion text replies the talk panel followed
    std::uint64_t requests = 0;
    double last_observe = -90.0;  // real seconds since start
    bool open = false;            // the companion chat panel is open
    // One-shot: asks the companion's controls to open the panel on their next run.
    bool open_request = false;
    bool just_opened = false;  // only in the frame the panel opened
    bool hidden = false;
    bool memories = false;
    bool has_profile = false;
    bool portrait_ready = false;
    bool greeted = false;

    struct Sent {
        std::string id;
        bool queued = false;
    };
    // Queues one action request under a new "muse-{ms}-{n}" id. A refusal (full or closed
    // queue, or no bridge) leaves "Network busy; try again" in the status.
    Sent send(const network::Bridge* bridge, nlohmann::json request);
};

namespace muse {

// The widget's clickable nodes, by what a click does.
enum class Control : std::uint8_t {
    Chat = 0,
    Face = 1,
    Voice = 2,
    Chatter = 3,
    Memories = 4,
    Notes = 5,
    Mute = 6,
};

}  // namespace muse

namespace muse {

// The portrait avatar's head node, with its rotation as it was when found.
struct Head {
    glm::quat rest{1.0F, 0.0F, 0.0F, 0.0F};
};
// On every node of the portrait avatar already put on the portrait's render layer.
struct Layered {};

// The widget's nodes: the panel's root, its title, the portrait image and the row of buttons;
// and the memory panel beside it.
struct Shell {};
struct Label {};
struct PortraitImage {};
struct ButtonRow {};
struct MemoryPanel {};

}  // namespace muse

}  // namespace kovali
