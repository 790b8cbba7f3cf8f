#pragma once
// The full CPU mip chain of a single-level RGBA8 image, built in place.

#include <expected>
#include <optional>
#include <string>

#include <engine/mesh/image.hpp>

namespace kovali::city_textures {

// true: the chain was built (level 0 then every smaller level down to 1 x 1, mip-major) and the
// image's sampler turned trilinear with anisotropy 8; its address modes stay what they were, or
// the texture reference's when the image had no sampler of its own, so tiling textures keep
// repeating. false: the image already had a chain and was left alone. On failure (a fixed
// message) the image is unchanged. Colour channels are averaged in linear light for sRGB images.
std::expected<bool, std::string> generate_mips(engine::mesh::Image& image);

// Why generate_mips would refuse a single-level image, short of running out of memory.
std::optional<std::string> mip_refusal(const engine::mesh::Image& image);

}  // namespace kovali::city_textures
