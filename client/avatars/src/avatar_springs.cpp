/*
 * Simulates spring joints on world transforms that propagation has already written. For each
 * avatar it decides whether the stored tails can carry on or must restart, then works through each
 * chain: centre motion, collider spheres, and the joints in stored order. A joint swings its tail,
 * turns that into a local rotation and at once moves the world transforms below it, because later
 * joints read them. Tails and centre matrices stay in the `Rig` between frames, in world space.
 */
#include "kovali/avatars/avatar_springs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <client_core/spring_step.hpp>

namespace kovali::avatar {
namespace {

namespace ecs = engine::ecs;
using engine::transform::GlobalTransform;
using engine::transform::Transform;

constexpr float tiny = 0.000001f;

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(glm::quat q) {
    return finite(glm::vec3(q.x, q.y, q.z)) && std::isfinite(q.w);
}

struct Split {
    glm::quat rotation{1, 0, 0, 0};
    float scale = 1.0f;  // largest absolute axis scale
};

// Rotation and largest scale of an affine matrix; the first axis carries a negative
// determinant.
Split split(const glm::mat4& m) {
    glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                glm::length(glm::vec3(m[2])));
    // A mirrored matrix is not a pure rotation, so a quaternion cannot hold it. Negating one axis
    // scale takes the mirroring out: for scale (-1, 1, 1) the divided axes give the identity
    // rotation, with scale 1.
    if (glm::determinant(glm::mat3(m)) < 0.0f)
        s.x = -s.x;
    const glm::mat3 r(glm::vec3(m[0]) / s.x, glm::vec3(m[1]) / s.y, glm::vec3(m[2]) / s.z);
    return {glm::quat_cast(r), std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)})};
}

// Moves the world transforms below `joint` by `change`, depth first.
void carry_descendants(ecs::Entity joint, const glm::mat4& change,
                       const ecs::Query<GlobalTransform&, ecs::Without<Rig>>& globals,
                       const ecs::Query<const ecs::Children&>& children,
                       std::vector<ecs::Entity>& stack) {
    stack.clear();
    stack.push_back(joint);
    while (!stack.empty()) {
        const ecs::Entity e = stack.back();
        stack.pop_back();
        if (const ecs::Children* list = children.get(e)) {
            for (ecs::Entity child : *list) {
                // A child without a world transform is still walked through, so what hangs below
                // it moves too.
                if (auto world = globals.get(child))
                    *world = GlobalTransform(change * world.read().matrix());
                stack.push_back(child);
            }
        }
    }
}

}  // namespace

glm::quat shortest_arc(glm::vec3 from, glm::vec3 to) {
    const float d = glm::dot(from, to);
    // For opposite vectors the general formula below would yield a zero quaternion. The
    // perpendicular axis is built from X, or from Y when `from` itself lies along X.
    if (d < -1.0f + 1e-6f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), from);
        if (glm::length(axis) < 1e-3f)
            axis = glm::cross(glm::vec3(0, 1, 0), from);
        return glm::angleAxis(std::numbers::pi_v<float>, glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(from, to);
    // From +Y to +X, `d` is 0 and `c` is (0, 0, -1), which normalises to a turn of -90 degrees
    // about Z. A zero `to` gives the identity, and `springs` relies on that.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

void springs(ecs::Res<engine::time::RealTime> clock, ecs::Res<Library> library,
             ecs::Query<ecs::Entity, const Avatar&, const GlobalTransform&, Rig&> avatars,
             ecs::Query<Transform&, ecs::Without<Rig>> locals,
             ecs::Query<GlobalTransform&, ecs::Without<Rig>> globals,
             ecs::Query<const ecs::Children&> children) {
    const float dt = clock->delta_secs();
    const bool clock_ok = std::isfinite(dt) && dt <= spring_max_frame;
    std::vector<spring::Sphere> spheres;
    std::vector<ecs::Entity> stack;
    for (auto [entity, avatar, avatar_world, rig_mut] : avatars) {
        if (avatar.variant >= library->avatars.size())
            continue;
        const animation_data::AvatarData& data = library->avatars[avatar.variant];
        Rig& rig = *rig_mut;
        const glm::vec3 root = avatar_world.translation();
        const float jump = glm::length(root - rig.last_root);
        rig.last_root = root;
        // A frame of 0.3 s or a teleport of 20 units restarts the joints at rest; a NaN jump fails
        // the comparison and does the same.
        const bool step_ok = clock_ok && jump <= spring_max_jump;
        auto world_of = [&](std::size_t node) -> std::optional<glm::mat4> {
            const auto it = rig.node_entities.find(node);
            if (it == rig.node_entities.end())
                return std::nullopt;
            auto world = globals.get(it->second);
            if (!world)
                return std::nullopt;
            return world.read().matrix();
        };
        for (SpringChain& chain : rig.chains) {
            if (chain.group >= data.springs.size())
                continue;
            const animation_data::Spring& group = data.springs[chain.group];
            glm::mat4 centre(1.0f);
            if (group.center)
                if (auto m = world_of(*group.center))
                    centre = *m;
            // Motion of the centre node since the last pass. The joints apply it to both stored
            // tails, so that the centre's own movement causes no swing: if it travels 2 units
            // along X, the tails travel with it.
            const glm::mat4 delta = centre * glm::inverse(chain.center);
            chain.center = centre;
            spheres.clear();
            for (std::size_t index : group.colliders) {
                if (index >= data.colliders.size())
                    continue;
                const animation_data::Collider& collider = data.colliders[index];
                const auto w = world_of(collider.node);
                if (!w)
                    continue;
                // The radius grows with the largest axis scale: 0.1 under a scale of 2 collides at
                // 0.2.
                const float axis_scale =
                    std::max({glm::length(glm::vec3((*w)[0])), glm::length(glm::vec3((*w)[1])),
                              glm::length(glm::vec3((*w)[2]))});
                spheres.push_back({glm::vec3(*w * glm::vec4(collider.offset, 1.0f)),
                                   collider.radius * axis_scale});
            }
            for (SpringJoint& joint : chain.joints) {
                if (joint.node >= data.nodes.size())
                    continue;
                auto joint_world = globals.get(joint.entity);
                if (!joint_world)
                    continue;
                const glm::mat4 j = joint_world.read().matrix();
                const glm::vec3 head(j[3]);
                const animation_data::Node& node = data.nodes[joint.node];
                // Root nodes, and nodes whose parent has no world transform to read, hang from the
                // avatar itself.
                glm::mat4 p = avatar_world.matrix();
                if (node.parent)
                    if (auto pw = world_of(*node.parent))
                        p = *pw;
                const Split ps = split(p);
                // World direction of the joint without swing. It is built on the data's rest
                // rotation, so a clip's own rotation of a spring joint gets replaced, while the
                // parent's animated rotation still counts.
                const glm::vec3 rest = ps.rotation * node.rotation * joint.axis;
                const float length = joint.length * ps.scale;
                if (!joint.initialized || !step_ok) {
                    joint.tail = joint.previous_tail = head + rest * length;
                    joint.initialized = true;
                } else if (group.center) {
                    joint.tail = glm::vec3(delta * glm::vec4(joint.tail, 1.0f));
                    joint.previous_tail = glm::vec3(delta * glm::vec4(joint.previous_tail, 1.0f));
                }
                const glm::vec3 next = spring::tail_step(
                    head, rest, length, joint.tail, joint.previous_tail, group.drag_force,
                    group.stiffness, group.gravity, dt, group.hit_radius * ps.scale, spheres);
                joint.previous_tail = joint.tail;
                joint.tail = next;
                glm::vec3 dir(0.0f);
                const glm::vec3 towards = next - head;
                // With no usable direction `dir` stays zero, and `shortest_arc` then leaves the
                // joint at its rest rotation.
                if (const float len = glm::length(towards); std::isfinite(len) && len > tiny)
                    dir = glm::inverse(ps.rotation) * (towards / len);
                const glm::vec3 rest_axis = node.rotation * joint.axis;
                const glm::quat rotation = shortest_arc(rest_axis, dir) * node.rotation;
                // Checking the rotation alone is not enough: a non-finite tail leaves `dir` at
                // zero and so still gives a finite rotation.
                if (!finite(rotation) || !finite(next)) {
                    // Counted once; the next pass starts the joint again from rest rather than
                    // from tails that can no longer be integrated.
                    ++rig.invalid_springs;
                    joint.initialized = false;
                    continue;
                }
                auto local = locals.get(joint.entity);
                if (!local)
                    continue;
                local->rotation = rotation;
                const glm::mat4 moved = p * local.read().to_matrix();
                *joint_world = GlobalTransform(moved);
                // `moved * inverse(j)` takes the joint's old world transform to its new one, so
                // everything below keeps its place relative to the joint.
                carry_descendants(joint.entity, moved * glm::inverse(j), globals, children, stack);
                ++rig.spring_steps;
            }
        }
    }
}

}  // namespace kovali::avatar
