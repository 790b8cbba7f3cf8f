/*
 * Turns an action request into an id-tagged command on the network bridge and tells the caller at
 * once whether it was queued, without waiting for a reply.
 */
#include "kovali/companion/muse.hpp"

#include <chrono>

#include <fmt/format.h>

#include "kovali/network/bridge.hpp"

namespace kovali {

namespace {

std::uint64_t epoch_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace

Muse::Sent Muse::send(const network::Bridge* bridge, nlohmann::json request) {
    // Refused requests count too, so ids stay distinct within one millisecond.
    ++requests;
    Sent sent{fmt::format("muse-{}-{}", epoch_ms(), requests), false};
    sent.queued =
        bridge != nullptr && bridge->send(network::Command::Muse{sent.id, std::move(request)});
    if (!sent.queued)
        status = "Network busy; try again";
    return sent;
}

}  // namespace kovali
