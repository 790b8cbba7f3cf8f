#pragma once

// The wire message of each command that is one. Commands handled on the network thread itself
// (chunks, reconnect, speech, announcements, voice downloads) and travel requests to an invalid
// destination give no message.

#include <expected>
#include <optional>
#include <string>

#include "kovali/network/command.hpp"

namespace kovali::network {

// Error: the command's JSON value cannot be written (invalid UTF-8 in a text).
std::expected<std::optional<protocol::ClientMessage>, std::string> client_message(
    const Command& command);

}  // namespace kovali::network
