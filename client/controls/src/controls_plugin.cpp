/*
 * Registers the orbit and camera rig and chains input, pointer and camera in that order, so the
 * camera uses the orbit chosen in the same frame and the pointer step sees current controls_live.
 */
#include "kovali/controls/controls_plugin.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/controls/camera.hpp"
#include "kovali/controls/controls.hpp"
#include "kovali/controls/mouse_look.hpp"

namespace kovali {

void ControlsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.insert_resource(Orbit{});
    app.init_resource<CameraRig>();
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&controls>(), ecs::system<&mouse_look_pointer>(),
                               ecs::system<&camera>())
                        .in_set<ControlsSet>());
}

}  // namespace kovali
