#pragma once
// What the layout keeps between frames about each text node: measured sizes per width and
// whether the placed glyphs are still good, so unchanged texts are not shaped again.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/ecs/world.hpp>
#include <engine/ui/text.hpp>

namespace engine::ui {

struct UiTextCache {
    struct Entry {
        Text text;
        float scale = 0.0f;
        std::uint64_t fonts_generation = 0;
        // Shapes at the widths asked for (none: unbounded), with the atlas generation their
        // glyph rectangles belong to.
        struct Shaped {
            std::optional<float> max_width;
            std::uint64_t atlas_generation = 0;
            TextLayoutInfo info;
        };
        std::vector<Shaped> shaped;
        std::optional<float> min_content_width;  // the widest word, once measured
        std::optional<float> shaped_width;       // width the TextLayoutInfo was shaped for
        std::uint64_t atlas_generation = 0;
    };
    struct EntityHash {
        std::size_t operator()(ecs::Entity e) const {
            return std::hash<std::uint64_t>{}(std::uint64_t{e.index} << 32 | e.generation);
        }
    };
    std::unordered_map<ecs::Entity, Entry, EntityHash> entries;

    // Drops entries of entities that are gone or no longer have a Text.
    void prune(const ecs::World& world) {
        std::erase_if(entries, [&](const auto& item) { return !world.has<Text>(item.first); });
    }
};

}  // namespace engine::ui
