#include "warm_key.hpp"

namespace engine::render {

namespace {

bool power_of_two(std::uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

std::size_t WarmKeyHash::operator()(const WarmKey& key) const noexcept {
    // FNV-1a over the fields.
    std::uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](std::uint64_t value) {
        h ^= value;
        h *= 1099511628211ULL;
    };
    mix(key.variant);
    mix(key.extension);
    for (const std::uint16_t t : key.textures) {
        mix(t);
    }
    mix(key.list);
    mix((key.additive ? 1U : 0U) | (key.depth_bias ? 2U : 0U) | (key.laid_first ? 4U : 0U));
    mix(key.vertex_arrays);
    mix(key.samples);
    return static_cast<std::size_t>(h);
}

std::uint16_t texture_sampling(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               bool srgb, const ImageSampler& sampler) {
    std::uint32_t bits = 1;
    const auto put = [&bits](std::uint32_t value, int at) { bits |= value << at; };
    put(srgb ? 1 : 0, 1);
    put(power_of_two(width) ? 1 : 0, 2);
    put(power_of_two(height) ? 1 : 0, 3);
    put(static_cast<std::uint32_t>(sampler.mag_filter), 4);
    put(static_cast<std::uint32_t>(sampler.min_filter), 5);
    put(static_cast<std::uint32_t>(sampler.mipmap_filter), 6);
    put(static_cast<std::uint32_t>(sampler.address_u), 7);
    put(static_cast<std::uint32_t>(sampler.address_v), 9);
    put(sampler.anisotropy > 1 ? 1 : 0, 11);
    // A texture of one level is sampled without choosing levels at all; so is one whose level
    // range is a single level, and the range's clamps are applied only where they cut the
    // driver's largest chain (15 levels) or start above the first level.
    put(levels == 1 ? 1 : 0, 12);
    put(sampler.lod_min_clamp > 0.0F ? 1 : 0, 13);
    put(sampler.lod_max_clamp < 15.0F ? 1 : 0, 14);
    put(sampler.lod_min_clamp == sampler.lod_max_clamp ? 1 : 0, 15);
    return static_cast<std::uint16_t>(bits);
}

}  // namespace engine::render
