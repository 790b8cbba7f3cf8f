/*
 * Saves the chat options, reports how loud a speaker is, makes request ids and sends social
 * messages over the bridge. The ids of request and social both come from next_id, which advances
 * one shared counter. barge_in builds on social to cut off the voices addressed to the local
 * player.
 */
#include "kovali/chat/chat_state.hpp"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include <engine/log/log.hpp>

#include "kovali/chat/chat_command.hpp"
#include "kovali/kernel/prefs.hpp"

namespace kovali {

namespace {

std::uint64_t unix_millis() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 gives 0 instead of wrapping to a huge number.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace

void Chat::save() const {
    if (!prefs_path)
        return;
    const std::string text = options.json();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!prefs::write_small(*prefs_path, {bytes, text.size()}))
        engine::log::warn("chat", "Chat preferences could not be saved");
}

std::optional<float> Chat::speaking(std::uint32_t speaker) const {
    const auto found = playing.find(speaker);
    if (found == playing.end())
        return std::nullopt;
    const chat::Playing& entry = found->second;
    // A level is given only once the entry is announced and has played something, and only while
    // samples remain buffered.
    if (!entry.announced || entry.stream.stats().played == 0 ||
        entry.stream.buffered_samples() == 0)
        return std::nullopt;
    return entry.stream.amplitude();
}

std::string Chat::hint() const {
    return fmt::format("Enter chat with people nearby{} | F1-F4 voice options",
                       options.mic && server.stt ? " | hold C to talk" : "");
}

// The counter rises on each call, so two ids made within one millisecond are still built from
// different numbers.
std::string Chat::next_id(std::string_view prefix) {
    ++requests;
    return chat_state::request_id(prefix, unix_millis(), requests);
}

std::string Chat::request() {
    return next_id("chat");
}

bool Chat::social(const network::Bridge& bridge, const nlohmann::json& value) {
    std::string id = next_id("social");
    return bridge.send(network::Command::Social{value.dump(), std::move(id)});
}

void Chat::barge_in(const network::Bridge& bridge, std::uint32_t local) {
    for (const auto& [speaker, utterance] : voices.addressed_to(local)) {
        voices.finish(speaker);
        (void)social(bridge, chat_state::interrupt(utterance));
        (void)bridge.send(network::Command::StopVoices{speaker});
        std::printf("CHAT_INTERRUPT speaker=%u\n", speaker);
    }
    std::fflush(stdout);
}

}  // namespace kovali
