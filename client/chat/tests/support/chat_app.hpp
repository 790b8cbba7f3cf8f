/*
 * Wraps a chat application so that a test can drive it through input and read the results straight
 * from its world. Construction takes a network bridge and its double as a pair: the bridge moves
 * into the application and the double stays behind to show what was sent. Changes made through the
 * accessors or by injecting events go into the world, and the next frame() lets the systems act on
 * them. The held key is the one piece of input that lasts between frames, shared by hold(),
 * frame() and let_go().
 */
#pragma once
// A headless application with the chat plugin, stepped frame by frame: the test presses and
// holds keys (with the text SDL pairs with them), injects network events, places players and
// the camera, and reads what the bridge double recorded.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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
#include "kovali/companion/npc.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/key_presses.hpp"
#include "support/talk_app.hpp"

namespace chat_test {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace network = kovali::network;
namespace protocol = ::protocol;
using engine::input::KeyCode;

using key_presses::Press;
using key_presses::typing;

class ChatApp {
  public:
    // The id given to talk_app::start as the local player's; tests that need that player's entity
    // spawn it themselves with player().
    static constexpr std::uint32_t kLocal = 1;

    // Delegates so that both halves of the bridge pair reach the private constructor together.
    // Pass false to change the world before the first update, then call start().
    explicit ChatApp(bool start_now = true) : ChatApp(network::BridgeDouble::make(), start_now) {}

    // A separate method because gtest's ASSERT macros return from the function, which a
    // constructor doesn't allow.
    void start() { ASSERT_TRUE(app_.update()); }

    // One frame of `seconds` with these keys pressed in it (and let go after it, unless held).
    void frame(const std::vector<Press>& presses = {}, double seconds = 1.0 / 60.0) {
        key_presses::frame<kovali::chat::Keyboard>(app_, window_, presses, seconds, held_);
    }
    void frames(int count, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < count; ++i)
            frame({}, seconds);
    }
    // KeyC-style holding: pressed now, down until let_go.
    void hold(KeyCode key) {
        // Set before the frame, or the key would be let go at its end. There is one slot, so
        // holding a second key replaces the first.
        held_ = key;
        frame({{key}});
    }
    void let_go() {
        // Needs a hold() before it, since held_ is dereferenced. No frame runs here: the chat
        // learns of the release in the next one.
        world().resource_mut<kovali::chat::Keyboard>().release(*held_);
        held_.reset();
    }

    void event(kovali::NpcEvent::Kind kind) {
        world().resource_mut<ecs::Messages<kovali::NpcEvent>>().write({std::move(kind)});
    }
    // The parameter hides the method of the same name, hence this->.
    void chat_event(protocol::ChatEvent event) { this->event(kovali::NpcEvent::Chat{event}); }

    ecs::Entity player(std::uint32_t id, glm::vec3 at, std::string name = "Player") {
        kovali::Player player;
        player.id = id;
        player.name = std::move(name);
        return world().spawn(std::move(player), engine::transform::Transform::from_translation(at));
    }
    // The camera at `eye`, looking at `target`.
    ecs::Entity camera(glm::vec3 eye, glm::vec3 target) {
        // lookAt maps the world into the camera's view, while the entity needs the camera's place
        // in the world, so the matrix is inverted. Up is +Y, so eye and target must not lie on one
        // vertical line.
        const glm::mat4 view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
        return world().spawn(engine::render::Camera{},
                             engine::transform::GlobalTransform(glm::inverse(view)));
    }

    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }

    kovali::Chat& chat() { return world().resource_mut<kovali::Chat>(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    const network::BridgeDouble& net() const { return net_; }
    ecs::World& world() { return app_.world(); }
    app::App& application() { return app_; }

  private:
    ChatApp(std::pair<network::Bridge, network::BridgeDouble> made, bool start_now)
        : net_(made.second) {
        // The order counts: the base application comes first, then NpcUi and the chat plugin, and
        // the first update last, so that it already runs with the plugin. The double was copied
        // out of the pair before the bridge is moved.
        window_ = talk_app::start<kovali::chat::Keyboard>(app_, kLocal, std::move(made.first));
        app_.insert_resource(kovali::NpcUi{});
        app_.add_plugins(kovali::ChatPlugin{});
        if (start_now)
            start();
    }

    app::App app_;
    network::BridgeDouble net_;
    ecs::Entity window_;
    std::optional<KeyCode> held_;
};

}  // namespace chat_test
