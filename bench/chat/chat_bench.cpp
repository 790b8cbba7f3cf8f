// One chat frame against the 16.7 ms of a 60 Hz frame: eight log lines, six bubbles over
// players in view, and six speakers whose voice clips arrive and are fed into their streams
// every frame (without an audio output, so the streams fill and are not played).
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window.hpp>

#include "kovali/chat/chat_plugin.hpp"
#include "kovali/network/bridge_double.hpp"

namespace {

namespace ecs = engine::ecs;

constexpr std::uint32_t kSpeakers = 6;
constexpr std::uint32_t kClipsPerUtterance = 100;

// Builds a silent WAV file in memory: a 44-byte header for 16-bit mono PCM at 24 kHz, then two
// zero bytes per sample.
std::vector<std::uint8_t> speech_wav(std::size_t samples) {
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    // Writes the low `bytes` bytes of v, least significant first, as WAV requires: 24,000 (0x5DC0)
    // in four bytes becomes C0 5D 00 00.
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 header bytes plus the data.
    // For 2,400 samples it is 4,836 in a file of 4,844 bytes.
    put(static_cast<std::uint32_t>(36 + samples * 2), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(24'000, 4);
    // The byte rate must agree with the other fields: 24,000 samples x 2 bytes, with a block size
    // of 2 and 16 bits per sample below.
    put(48'000, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(static_cast<std::uint32_t>(samples * 2), 4);
    out.resize(out.size() + samples * 2, 0);
    return out;
}

void BM_ChatFrame(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(kovali::chat::Keyboard{});
    app.add_message<engine::input::KeyboardInput>();
    app.add_message<kovali::NpcEvent>();
    app.insert_resource(engine::time::RealTime{});
    kovali::WorldState world;
    world.local_player = 1;
    world.connected = true;
    world.world_ready = true;
    app.insert_resource(std::move(world));
    auto [bridge, net] = kovali::network::BridgeDouble::make();
    app.insert_resource(std::move(bridge));
    app.insert_resource(kovali::NpcUi{});
    engine::window::Window window;
    window.focused = true;
    app.world().spawn(std::move(window), engine::window::PrimaryWindow{});
    app.add_plugins(kovali::ChatPlugin{});
    const glm::mat4 view =
        glm::lookAt(glm::vec3(0, 2, 5), glm::vec3(0, 1, -10), glm::vec3(0, 1, 0));
    // The entity's transform places the camera in the world, so it is the inverse of the view
    // matrix.
    app.world().spawn(engine::render::Camera{},
                      engine::transform::GlobalTransform(glm::inverse(view)));
    // Creates one player more than there are speakers, because id 1 is the local player. Ids 1 to
    // 7 stand at x = -5 to 7 in steps of 2, all at z = -10, ahead of the camera.
    for (std::uint32_t id = 1; id <= kSpeakers + 1; ++id) {
        kovali::Player player;
        player.id = id;
        app.world().spawn(std::move(player), engine::transform::Transform::from_xyz(
                                                 static_cast<float>(id) * 2 - 7, 0, -10));
    }
    // This first update runs start-up before the timed loop, and before the chat resource is
    // fetched and filled below.
    if (!app.update())
        state.SkipWithError("start-up failed");
    kovali::Chat& chat = app.world().resource_mut<kovali::Chat>();
    for (int i = 0; i < 8; ++i)
        chat.log.say("Speaker", "a line of chat that fills a row of the panel", 1e9);
    // 2,400 samples at 24 kHz are 100 ms of sound. The speakers share this one buffer through the
    // pointer.
    const auto clip = std::make_shared<const std::vector<std::uint8_t>>(speech_wav(2'400));

    std::uint32_t sequence = 0;
    std::uint64_t utterance = 0;
    auto& clock = app.world().resource_mut<engine::time::RealTime>();
    for (auto _ : state) {
        kovali::Chat& c = app.world().resource_mut<kovali::Chat>();
        // Sequence numbers 0 to 99 belong to one utterance. Then the count restarts under a new
        // id, so speaker 2 goes from "u2-0" to "u2-1".
        if (sequence == kClipsPerUtterance) {
            sequence = 0;
            ++utterance;
        }
        // Covers ids 2 to 7, leaving out the local player.
        for (std::uint32_t speaker = 2; speaker < 2 + kSpeakers; ++speaker) {
            const std::string id = "u" + std::to_string(speaker) + "-" + std::to_string(utterance);
            auto outcome = c.voices.chunk(speaker, id, 0, sequence, "/public/audio/a.wav");
            // When a fetch is requested, it is answered at once with the ready clip under the
            // serial it was given, so the loop never waits for a download.
            if (outcome.fetch)
                c.voices.resolve(speaker, outcome.fetch->serial, sequence,
                                 kovali::speech_queue::Clip{clip, clip->size()});
            c.bubbles.say(speaker, "Speaker", "hello there", 1e9);
        }
        ++sequence;
        // The clock advances 16 ms per frame while each speaker is handed 100 ms of sound, so
        // speech arrives faster than the clock runs.
        clock.advance_by(std::chrono::milliseconds(16));
        if (!app.update())
            state.SkipWithError("frame failed");
        (void)net.take_sent();
    }
}
BENCHMARK(BM_ChatFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
