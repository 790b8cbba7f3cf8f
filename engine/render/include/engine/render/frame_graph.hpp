#pragma once
// What a camera's frame consists of, worked out before any GL call: the stages it runs in
// order, what is drawn from the laid depth before the lit pass shades, how many samples the
// lit pass takes, whether it keeps normals, and the post-process passes in order, each reading
// one texture of a pair and writing the other (bloom writes neither: its glow goes to tone
// mapping). The lit pass resolves into texture 0; tone mapping reads `final_texture`.
//
// Order: [shadow maps] -> lights and their lists -> [the air's tables] -> the view's draws ->
// laid depth -> [ambient occlusion, contact shadows] -> lit opaque (with aerial perspective;
// shading each pixel once: the laid surfaces at the pixels, sky, far blended layers, spread to
// the samples, then the rest) -> [sky] -> glass -> blended -> [resolve] -> [reflections ->
// volumetric fog -> custom passes -> temporal anti-aliasing -> bloom] -> [exposure histogram]
// -> tone mapping with bloom's glow and colour grading -> UI.

#include <cstdint>
#include <vector>

#include <engine/render/view_effects.hpp>

namespace engine::render {

enum class PassKind : std::uint8_t {
    Reflections,
    // Not a step of its own: the lit pass looks the air up for each surface.
    AerialPerspective,
    VolumetricFog,
    Custom,
    TemporalAntiAliasing,
    Bloom,
};

// The step's name in pass timings, such as "volumetric fog".
const char* pass_name(PassKind kind);

// The stages of a frame, in the order they run.
enum class Stage : std::uint8_t {
    // The directional lights' cascades; only for a view that shows something to receive them.
    ShadowMaps,
    // Point and spot lights, their cube shadow maps and the lists the lit pass walks.
    Lights,
    // The planet's air: its tables and the sky probe.
    Atmosphere,
    // The view's draw lists and what every lit draw reads.
    ViewDraws,
    LaidDepth,
    // Ambient occlusion and contact shadows, from the laid depth.
    ScreenShading,
    // Shading each pixel once: the opaque surfaces that laid their depth, at the pixels.
    OpaqueAtPixels,
    Sky,
    // Shading each pixel once: blended layers far behind everything else, at the pixels.
    FarBlended,
    SpreadToSamples,
    // The opaque surfaces (shading each pixel once: those that did not lay their depth).
    Opaque,
    Glass,
    Blended,
    Resolve,
    // The post-process steps of `FramePlan::steps`.
    PostSteps,
    Exposure,
    ToneMapping,
    // The UI over the window's picture (`Frame::interface`), after the views.
    Interface,
};

// The stage's name, such as "far blended".
const char* stage_name(Stage stage);

// What the plan needs to know of the frame besides the view's effects.
struct FrameFacts {
    // The frame has a planet to draw.
    bool atmosphere = false;
    // The camera has a sky of its own (drawn where the planet's air does not draw one).
    bool camera_sky = false;
    // Something in view receives shadows.
    bool shadow_receivers = true;
    // The renderer shades multisampled pixels once (see SampleShading).
    bool shade_pixels_once = false;
    // The frame carries the UI to draw over the window's picture.
    bool interface = false;
};

struct PassStep {
    PassKind kind = PassKind::Custom;
    // For Custom: the index into ViewEffects::custom_passes.
    std::uint32_t custom = 0;
    // The picture of the pair the step reads, and the one it writes: the same for the steps
    // that add to the picture in place (reflections) or write none of it (bloom).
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
    // The lit pass dims the surfaces and adds the light of the air before them.
    bool aerial_perspective = false;
    std::vector<PassStep> steps;
    std::uint8_t final_texture = 0;
    bool auto_exposure = false;
    // Multisampled without normals: each pixel is shaded once and spread to its samples.
    bool shades_pixels_once = false;
    std::vector<Stage> stages;
    bool runs(Stage stage) const;
};

// The plan for the effects; `atmosphere` tells whether the frame has a planet to draw.
// `disabled` passes (the driver could not build them) are left out.
FramePlan plan_frame(const ViewEffects& effects, bool atmosphere,
                     const std::vector<PassKind>& disabled = {});
FramePlan plan_frame(const ViewEffects& effects, const FrameFacts& facts,
                     const std::vector<PassKind>& disabled = {});

}  // namespace engine::render
