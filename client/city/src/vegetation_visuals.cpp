/*
 * Limits each mesh of a loaded tree scene to the distance range of its detail level. When an
 * instance is ready, the observer walks its nodes from the root, reads levels from name prefixes
 * with `tree_level` and attaches the range from `level_range`.
 */
#include "kovali/city/vegetation_visuals.hpp"

#include <array>
#include <utility>
#include <vector>

namespace kovali::vegetation_visuals {

namespace {

namespace ecs = engine::ecs;

struct Level {
    std::string_view tag;
    float start;
    float end;
};
// Neighbouring levels meet without overlap; beyond the far level's end no level is drawn.
constexpr std::array<Level, 3> levels{{
    {"KOVALI_TREE_LOD0_", 0.0F, 40.0F},
    {"KOVALI_TREE_LOD1_", 40.0F, 95.0F},
    {"KOVALI_TREE_LOD2_", 95.0F, 250.0F},
}};

}  // namespace

// The closing underscore is part of the tag, so a name starting KOVALI_TREE_LOD10_ does not pass
// for level 1.
std::optional<int> tree_level(std::string_view name) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (name.starts_with(levels[i].tag)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Takes 0 to 2, as `tree_level` returns; `at` throws for anything else, including a negative
// level, which becomes a huge index.
engine::render::VisibilityRange level_range(int level) {
    const Level& l = levels.at(static_cast<std::size_t>(level));
    return {l.start, l.end};
}

void tree_instance_ready(ecs::Trigger<engine::scene::WorldInstanceReady> ready,
                         ecs::Query<ecs::Maybe<const ecs::Name&>, ecs::Maybe<const ecs::Children&>,
                                    ecs::Has<engine::mesh::Mesh3d>>
                             nodes,
                         ecs::Commands commands) {
    std::vector<std::pair<ecs::Entity, std::optional<int>>> stack{{ready.target(), std::nullopt}};
    while (!stack.empty()) {
        // Copied, not referenced: the pop removes the element, and later pushes may move the
        // storage.
        const auto [entity, inherited] = stack.back();
        stack.pop_back();
        const auto node = nodes.get(entity);
        if (!node) {
            continue;
        }
        const auto& [name, children, has_mesh] = *node;
        // A node's own tag beats the inherited level. An unnamed mesh under a KOVALI_TREE_LOD1_
        // node therefore gets 40 to 95, and a mesh with no tag above it gets no range.
        std::optional<int> level = inherited;
        if (name != nullptr) {
            if (const auto own = tree_level(name->as_str())) {
                level = own;
            }
        }
        if (has_mesh && level) {
            commands.entity(entity).insert(level_range(*level));
        }
        if (children != nullptr) {
            for (const ecs::Entity child : *children) {
                stack.emplace_back(child, level);
            }
        }
    }
}

void VegetationVisualsPlugin::build(engine::app::App& app) {
    app.add_observer(tree_instance_ready);
}

}  // namespace kovali::vegetation_visuals
