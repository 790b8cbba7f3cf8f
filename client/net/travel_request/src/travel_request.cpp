/*
 * Builds the travel command for the server, but only after the destination has passed a strict
 * check of length and characters.
 */
#include "kovali/network/travel_request.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace city_scheduler {
namespace {

// Spells out the ranges instead of using isalnum, so the locale has no influence and bytes outside
// ASCII fail.
bool allowed(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

bool valid_travel_destination(std::string_view destination) {
    return !destination.empty() && destination.size() <= max_travel_destination &&
           std::all_of(destination.begin(), destination.end(), allowed);
}

std::optional<protocol::ClientMessage> travel_request(std::string_view destination) {
    if (!valid_travel_destination(destination)) {
        return std::nullopt;
    }
    protocol::ClientCommand command;
    command.type = protocol::client_command::CommandType::Spawn;
    // The check lets no space or slash through, so the destination stays a single argument.
    command.payload = fmt::format("/travel {}", destination);
    command.target_id = 0;
    command.flags = 0;
    protocol::ClientMessage message;
    message.payload = std::move(command);
    return message;
}

}  // namespace city_scheduler
