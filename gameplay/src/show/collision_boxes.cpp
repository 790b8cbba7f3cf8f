/*
 * Copies the solid props of a scene into box objects, adding the origin to each centre while half
 * sizes and yaw carry over unchanged.
 */
#include "collision_boxes.hpp"

#include <utility>

#include <fmt/format.h>

namespace kovali_gameplay::show {

ArenaView collision_boxes(const Scene& scene, Vec3 origin, char prefix) {
    ArenaView view;
    for (const Prop& p : scene.props) {
        // A scene without solid props gives a view with no objects.
        if (!p.solid)
            continue;
        ArenaObject o;
        o.id = fmt::format("{}{}", prefix, p.id);
        o.shape = "box";
        o.center = origin + p.center;
        o.half = p.half;
        o.yaw = p.yaw;
        o.solid = true;
        o.active = true;
        view.objects.push_back(std::move(o));
    }
    return view;
}

}  // namespace kovali_gameplay::show
