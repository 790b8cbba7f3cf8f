#pragma once
// What a camera's frame consists of, worked out before any GL call: what is drawn from the
// laid depth before the lit pass shades, how many samples the lit pass takes, whether it keeps
// normals, and the post-process passes in order, each reading one texture of a pair and
// writing the other (bloom writes neither: its glow goes to tone mapping). The lit pass
// resolves into texture 0; tone mapping reads `final_texture`.
//
// Order: laid depth -> [ambient occlusion] [contact shadows] lit pass (with aerial perspective
// on the opaque surfaces; sky) -> resolve -> reflections -> volumetric fog -> custom passes ->
// temporal anti-aliasing -> bloom -> (exposure histogram) -> tone mapping with bloom's glow and
// colour grading -> UI.

#include <cstdint>
#include <vector>

#include <engine/render/view_effects.hpp>

namespace engine::render {

enum class PassKind : std::uint8_t {
    Reflections,
    // Not a step of its own: the lit pass looks the air up for each opaque surface.
    AerialPerspective,
    VolumetricFog,
    Custom,
    TemporalAntiAliasing,
    Bloom,
};

// The step's name in pass timings, such as "volumetric fog".
const char* pass_name(PassKind kind);

struct PassStep {
    PassKind kind = PassKind::Custom;
    // For Custom: the index into ViewEffects::custom_passes.
    std::uint32_t custom = 0;
    std::uint8_t read = 0;
    std::uint8_t write = 1;
    friend bool operator==(const PassStep&, const PassStep&) = default;
};

struct FramePlan {
    bool ambient_occlusion = false;
    bool contact_shadows = false;
    // The lit pass writes world normals and perceptual roughness beside the colour.
    bool normals = false;
    std::uint32_t samples = 1;
    bool sky_from_atmosphere = false;
    // The lit pass dims the opaque surfaces and adds the light of the air before them.
    bool aerial_perspective = false;
    std::vector<PassStep> steps;
    std::uint8_t final_texture = 0;
    bool auto_exposure = false;
};

// The plan for the effects; `atmosphere` tells whether the frame has a planet to draw.
// `disabled` passes (the driver could not build them) are left out.
FramePlan plan_frame(const ViewEffects& effects, bool atmosphere,
                     const std::vector<PassKind>& disabled = {});

}  // namespace engine::render
