/*
 * Converts sRGB-encoded colour channels to linear light one by one; alpha is already linear and
 * passes through unchanged.
 */
#include <engine/mesh/standard_material.hpp>

#include <cmath>

namespace engine::mesh {
namespace {

float linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

glm::vec4 srgb(float red, float green, float blue, float alpha) {
    return {linear(red), linear(green), linear(blue), alpha};
}

}  // namespace engine::mesh
