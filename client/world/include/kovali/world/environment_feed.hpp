#pragma once
// What `world::receive` hands the environment model: one message per start-over or observed
// snapshot, in the order it handled them, for the environment feature to apply in PreUpdate
// after the receive.

#include <memory>
#include <optional>

#include "kovali/protocol/velthorium.hpp"

namespace kovali {

struct EnvironmentFeed {
    // One world snapshot's three optional records, observed at the frame's real clock.
    struct Observe {
        std::optional<protocol::EnvironmentPresentationState> presentation;
        std::optional<protocol::WeatherState> weather;
        std::optional<protocol::WeatherPolicyState> policy;
        double clock = 0.0;
    };

    // None: a new city or atlas, an acknowledgement or a disconnect, and the environment starts
    // over. Shared, so the message moves through the queue without copying the records again.
    std::shared_ptr<const Observe> observe;
};

}  // namespace kovali
