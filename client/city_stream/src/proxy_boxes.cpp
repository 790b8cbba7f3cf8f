/*
 * Builds the coloured boxes that stand in for a city object, from its visual's LOD boxes or, if
 * there are none, from its bounds. Props are cut down to low slabs, while buildings gain roof
 * boxes whose sizes and places are drawn from a generator built from the object id. color_key
 * turns a colour into three bytes.
 */
#include "kovali/city/proxy_boxes.hpp"

#include <algorithm>
#include <cmath>

#include "world_vectors.hpp"

namespace city_stream {

using city_scheduler::ObjectKind;

namespace {

constexpr glm::vec3 default_building_color{0.5f, 0.55f, 0.58f};
constexpr glm::vec3 default_prop_color{0.3f, 0.5f, 0.3f};
constexpr glm::vec3 prop_slab_color{0.5f, 0.6f, 0.52f};
constexpr glm::vec3 plant_color{0.7f, 0.72f, 0.75f};
constexpr glm::vec3 tank_color{0.46f, 0.49f, 0.53f};
constexpr glm::vec3 mast_color{0.32f, 0.33f, 0.36f};

constexpr float dressing_min_top = 9.0f;
constexpr float dressing_min_half = 5.0f;
constexpr float mast_min_top = 40.0f;
constexpr float roof_margin = 1.2f;

float top_of(const ProxyBox& box) {
    return box.center.y + box.half_extents.y;
}

// A roof box of `half` on `top` of `base`, moved sideways by two draws within its margin.
ProxyBox placed(RoofDraws& draws, const ProxyBox& base, float top, glm::vec3 half,
                glm::vec3 color) {
    ProxyBox box;
    box.half_extents = half;
    box.color = color;
    box.roof = true;
    // Each draw advances the shared state, so x before z is part of the result; another order
    // would change the roofs.
    const float rx = draws.next();
    // The draw becomes a factor from -1 to just under 1 on the free room. With a base half of 10
    // and a box half of 2, the centre moves at most 10 - 2 - 1.2 = 6.8; a box too wide for the
    // margin stays centred.
    box.center.x = base.center.x +
                   (2.0f * rx - 1.0f) * std::max(base.half_extents.x - half.x - roof_margin, 0.0f);
    const float rz = draws.next();
    box.center.z = base.center.z +
                   (2.0f * rz - 1.0f) * std::max(base.half_extents.z - half.z - roof_margin, 0.0f);
    box.center.y = top + half.y;
    return box;
}

}  // namespace

// A xorshift step: zero maps to itself, so the sequence needs a nonzero state. The result runs
// from 0 to 0.9999.
float RoofDraws::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ % 10000u) / 10000.0f;
}

std::vector<ProxyBox> roof_dressing(std::uint32_t id, std::span<const ProxyBox> own) {
    std::vector<ProxyBox> out;
    const ProxyBox* top_box = nullptr;
    for (const ProxyBox& box : own) {
        // With >= the last of several equally high boxes wins.
        if (top_box == nullptr || top_of(box) >= top_of(*top_box)) {
            top_box = &box;
        }
    }
    if (top_box == nullptr) {
        return out;
    }
    const ProxyBox& base = *top_box;
    const float top = top_of(base);
    // Written as negations so that a NaN top is turned away as well.
    if (!(top >= dressing_min_top) ||
        !(std::min(base.half_extents.x, base.half_extents.z) >= dressing_min_half)) {
        return out;
    }
    RoofDraws draws(id);
    const float r1 = draws.next();
    const float r2 = draws.next();
    const float r3 = draws.next();
    // Halved because boxes store half extents: the full width runs from 3 to 5.5, the height from
    // 2.4 to 3.6.
    const glm::vec3 plant{(3.0f + 2.5f * r1) / 2.0f, (2.4f + 1.2f * r2) / 2.0f,
                          (3.0f + 2.0f * r3) / 2.0f};
    out.push_back(placed(draws, base, top, plant, plant_color));
    // This draw is spent either way, but a tank takes three more (size, x, z), so the mast's draws
    // depend on the outcome here.
    if (draws.next() < 0.7f) {
        const float s = 1.6f + 1.2f * draws.next();
        out.push_back(placed(draws, base, top, {s / 2.0f, 0.9f * s / 2.0f, s / 2.0f}, tank_color));
    }
    // The height is tested first, so a roof at 40 or lower spends no draw on a mast.
    if (top > mast_min_top && draws.next() < 0.6f) {
        const float h = 7.0f + 8.0f * draws.next();
        out.push_back(placed(draws, base, top, {0.175f, h / 2.0f, 0.175f}, mast_color));
    }
    return out;
}

std::vector<ProxyBox> proxy_boxes(const city_scheduler::CityObject& object,
                                  const kovali::world_contract::presentation::AssetVisual& visual) {
    std::vector<ProxyBox> boxes;
    const bool prop = object.kind == ObjectKind::Prop;
    for (const auto& box : visual.lod_boxes) {
        boxes.push_back({detail::to_glm(box.center), detail::to_glm(box.half_extents),
                         detail::to_glm(box.color), false});
    }
    if (boxes.empty()) {
        boxes.push_back({detail::to_glm(visual.bounds_center),
                         detail::to_glm(visual.bounds_half_extents),
                         prop ? default_prop_color : default_building_color, false});
    }
    if (prop) {
        for (ProxyBox& box : boxes) {
            if (box.half_extents.y > prop_slab_half_height) {
                // Lowering the centre by the half height removed keeps the bottom where it was; it
                // must happen before the old half height is overwritten.
                box.center.y -= box.half_extents.y - prop_slab_half_height;
                box.half_extents.y = prop_slab_half_height;
                box.color = prop_slab_color;
            }
        }
    }
    if (object.kind == ObjectKind::Building) {
        // Collected apart and then appended, since growing boxes could move the storage that the
        // span reads.
        const std::vector<ProxyBox> roof = roof_dressing(object.id, boxes);
        boxes.insert(boxes.end(), roof.begin(), roof.end());
    }
    return boxes;
}

std::array<std::uint8_t, 3> color_key(glm::vec3 color) {
    std::array<std::uint8_t, 3> key{};
    for (int i = 0; i < 3; ++i) {
        const float scaled = color[i] * 255.0f;
        // NaN fails both comparisons and stays 0.
        long value = 0;
        // Clamping first keeps huge and infinite values away from lround. 0.5 scales to 127.5 and
        // rounds to 128.
        if (scaled >= 255.0f) {
            value = 255;
        } else if (scaled > 0.0f) {
            value = std::lround(scaled);
        }
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    return key;
}

}  // namespace city_stream
