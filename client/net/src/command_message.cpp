/*
 * Translates a game command into the protocol message that goes to the server. A visitor picks the
 * overload for the command's kind, and most overloads fill the same generic client command through
 * one helper. There are three outcomes to keep apart: a message to send, an empty optional for
 * commands that need no message, and an error text when the message cannot be built.
 */
#include "kovali/network/command_message.hpp"

#include "kovali/network/travel_request.hpp"

namespace kovali::network {
namespace {

using Type = protocol::client_command::CommandType;
using Message = std::optional<protocol::ClientMessage>;

// Fields left out take neutral values: an empty request id, target 0 and no flags. Target 0 is
// therefore not the same as `kNoTarget`, which a caller has to pass explicitly.
protocol::ClientMessage command(std::int32_t type, std::string payload, std::string request_id = {},
                                std::uint32_t target_id = 0, std::uint32_t flags = 0) {
    protocol::ClientCommand c;
    c.type = type;
    c.payload = std::move(payload);
    c.request_id = std::move(request_id);
    c.target_id = target_id;
    c.flags = flags;
    return protocol::ClientMessage{c};
}

// Resident and companion requests carry no target of their own.
constexpr std::uint32_t kNoTarget = 0xFFFFFFFF;

// Overloads for one exact kind win over the template at the end, so the order of the members does
// not matter.
struct ToMessage {
    std::expected<Message, std::string> operator()(const Command::Home& c) const {
        return protocol::ClientMessage{protocol::HomeRequest{c.request_id, c.data_json}};
    }
    std::expected<Message, std::string> operator()(const Command::Arcade& c) const {
        return protocol::ClientMessage{c.action};
    }
    std::expected<Message, std::string> operator()(const Command::Unstuck&) const {
        // Has no command type of its own: it travels as a chat line holding the slash command.
        return command(Type::Chat, "/unstuck");
    }
    std::expected<Message, std::string> operator()(const Command::Mission& c) const {
        return command(Type::Mission, c.text);
    }
    std::expected<Message, std::string> operator()(const Command::Crew& c) const {
        return command(Type::Crew, c.text);
    }
    std::expected<Message, std::string> operator()(const Command::Air& c) const {
        return command(Type::Air, c.text);
    }
    std::expected<Message, std::string> operator()(const Command::Job& c) const {
        return command(Type::Job, c.text);
    }
    std::expected<Message, std::string> operator()(const Command::Buy& c) const {
        // The item is appended to a verb, so an item "rope" is sent as the payload "buy rope".
        return command(Type::Shop, "buy " + c.item, c.request_id);
    }
    std::expected<Message, std::string> operator()(const Command::Travel& c) const {
        return city_scheduler::travel_request(c.destination);
    }
    std::expected<Message, std::string> operator()(const Command::NpcSay& c) const {
        return command(Type::ChatNpc, c.line, c.request_id, c.target_id);
    }
    std::expected<Message, std::string> operator()(const Command::Muse& c) const {
        std::string text;
        try {
            // `dump` throws when a string in the JSON is not valid UTF-8. Caught here, the
            // exception becomes an error for this one command and does not unwind into the caller.
            text = c.value.dump();
        } catch (const nlohmann::json::exception& error) {
            return std::unexpected(std::string(error.what()));
        }
        return command(Type::Muse, std::move(text), c.request_id, kNoTarget);
    }
    std::expected<Message, std::string> operator()(const Command::Say& c) const {
        return command(Type::Say, c.line, c.request_id, c.target_id, c.flags);
    }
    std::expected<Message, std::string> operator()(const Command::Typing& c) const {
        // The state travels as text: "1" while typing, "0" when it stops.
        return command(Type::Typing, c.typing ? "1" : "0");
    }
    std::expected<Message, std::string> operator()(const Command::Social& c) const {
        return command(Type::Social, c.text, c.request_id);
    }
    std::expected<Message, std::string> operator()(const Command::VoiceClip& c) const {
        return protocol::ClientMessage{
            protocol::VoiceClip{c.request_id, c.audio, c.target_id, c.flags}};
    }
    // Carried out on the network thread; nothing to send.
    template <class Other>
    std::expected<Message, std::string> operator()(const Other&) const {
        // An empty message is a success, not an error. A new command kind without its own overload
        // also lands here: it compiles and sends nothing.
        return Message{};
    }
};

}  // namespace

std::expected<std::optional<protocol::ClientMessage>, std::string> client_message(
    const Command& command) {
    return std::visit(ToMessage{}, command.kind);
}

}  // namespace kovali::network
