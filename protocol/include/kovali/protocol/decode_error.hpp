#pragma once

#include <string>
#include <vector>

namespace protocol {

// Why a message could not be decoded: the reason ("buffer underflow", "invalid varint", ...) and
// the field at every nesting level, innermost first ("RoundZone.center_x", ...,
// "ServerMessage.payload"). A failure in the outermost message's own keys has no entries.
struct DecodeError {
    std::string reason;
    std::vector<std::string> path;

    // "failed to decode Protobuf message: " followed by "Message.field: " per entry and the reason.
    std::string text() const;
};

}  // namespace protocol
