#pragma once
// The effects a camera can ask for after (and around) its lit pass. Each is also a component on
// the camera entity: the render plugin copies the ones present into the camera of the frame.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/atmosphere.hpp>
#include <engine/render/exposure_curve.hpp>

namespace engine::render {

// The lit pass draws with this many samples per pixel (1: off); resolved before any pass
// reads it.
struct Msaa {
    std::uint32_t samples = 4;
};

// How the bloom is mixed into the picture: EnergyConserving blends (the picture loses what the
// glow gains), Additive adds the glow on top.
enum class BloomComposite : std::uint8_t { EnergyConserving, Additive };

struct Bloom {
    // Share of the glow in the picture (0 none).
    float intensity = 0.15F;
    // Extra weight of the wide, low-frequency glow, falling off with `..._curvature`.
    float low_frequency_boost = 0.7F;
    float low_frequency_boost_curvature = 0.95F;
    // 1 keeps every level of the glow; lower values drop the widest ones.
    float high_pass_frequency = 1.0F;
    // Only light above the threshold glows (0: everything), with a soft knee of this share.
    float prefilter_threshold = 0.0F;
    float prefilter_threshold_softness = 0.0F;
    // The largest side of the first glow level.
    std::uint32_t max_mip_dimension = 512;
    // Stretch of the glow along x and y.
    glm::vec2 scale{1.0F};
    BloomComposite composite = BloomComposite::EnergyConserving;
};

// The exposure follows the picture's brightness, on top of the camera's own exposure. A
// histogram of the exposed picture's log2 luminance gives its trimmed mean, so many EV above or
// below a correctly exposed picture's (the offset); the compensation curve maps the offset
// (input EV) to the EV the exposure takes back of it (output EV), and the picture is
// multiplied by 2^correction, the correction moving over time towards -compensation. A curve
// that is 0 around 0 leaves a picture near a correct exposure as the camera exposed it; the
// default curve, which has no points, takes back the whole offset.
struct AutoExposure {
    // Range (EV) of the histogram's log2 luminance and of the correction.
    float min_ev = -8.0F;
    float max_ev = 8.0F;
    // Shares of the histogram left out at the dark and at the bright end.
    glm::vec2 filter{0.10F, 0.90F};
    // EV per second towards a brighter and towards a darker picture.
    float speed_brighten = 3.0F;
    float speed_darken = 1.0F;
    // Within this many EV of the target the change slows down exponentially.
    float exponential_transition_distance = 1.5F;
    // The EV taken back of the picture's offset from a correct exposure, by that offset.
    ExposureCurve compensation{};
};

enum class SsaoQuality : std::uint8_t { Low, Medium, High, Ultra };

// Ambient light is darkened where the depth around a point closes in on it.
struct ScreenSpaceAmbientOcclusion {
    SsaoQuality quality = SsaoQuality::High;
    // Assumed depth of every surface, in metres.
    float constant_object_thickness = 0.25F;
};

// Directional lights that ask for contact shadows march the depth towards the light for small
// shadows the shadow maps miss.
struct ContactShadows {
    std::uint32_t linear_steps = 16;
    float thickness = 0.1F;
    // Metres marched.
    float length = 0.5F;
};

// Smooth surfaces reflect what the picture shows, found by marching the depth.
struct ScreenSpaceReflections {
    // Full reflection below the first range, none above the second, faded in between
    // (perceptual roughness).
    glm::vec2 min_perceptual_roughness{0.08F, 0.12F};
    glm::vec2 max_perceptual_roughness{0.55F, 0.6F};
    float thickness = 0.25F;
    std::uint32_t linear_steps = 16;
    // Steps grow along the ray with this exponent (1: even).
    float linear_march_exponent = 1.0F;
    // Reflections fade out towards the picture's edges over this range (0 to 0: no fade).
    glm::vec2 edge_fadeout{0.0F, 0.0F};
    std::uint32_t bisection_steps = 4;
    bool use_secant = true;
};

// The projection is jittered every frame and the picture blended with its history.
struct TemporalAntiAliasing {
    // Drop the history this frame (the render plugin clears it after one frame).
    bool reset = true;
};

struct ColorGradingSection {
    float saturation = 1.0F;
    float contrast = 1.0F;
    float gamma = 1.0F;
    float gain = 1.0F;
    float lift = 0.0F;
    friend bool operator==(const ColorGradingSection&, const ColorGradingSection&) = default;
};

struct ColorGradingGlobal {
    // EV added before tone mapping.
    float exposure = 0.0F;
    // White balance: warmer (positive) or cooler, greener (negative tint) or more magenta.
    float temperature = 0.0F;
    float tint = 0.0F;
    // Hue rotation in radians.
    float hue = 0.0F;
    // Saturation after tone mapping.
    float post_saturation = 1.0F;
    // Luminance where the midtones start and end (shadows below, highlights above).
    glm::vec2 midtones_range{0.2F, 0.7F};
    friend bool operator==(const ColorGradingGlobal&, const ColorGradingGlobal&) = default;
};

struct ColorGrading {
    ColorGradingGlobal global;
    ColorGradingSection shadows;
    ColorGradingSection midtones;
    ColorGradingSection highlights;
    friend bool operator==(const ColorGrading&, const ColorGrading&) = default;
};

// Light scattered by fog volumes (see FogVolume) from the directional lights marked volumetric.
struct VolumetricFog {
    glm::vec3 ambient_color{1.0F};
    float ambient_intensity = 0.1F;
    // Share of a step by which the march start moves each frame (0: fixed).
    float jitter = 0.0F;
    std::uint32_t step_count = 64;
};

// How shadow maps are filtered: Temporal turns the soft-shadow kernel a little every frame, for
// temporal anti-aliasing to average.
enum class ShadowFiltering : std::uint8_t { Hardware, Temporal };

// A post-process pass of a camera: a GLSL fragment body defining `vec4 pass_color(vec2 uv)`
// (uv from the bottom-left corner, as GL's textures). The camera's passes run in order, each
// reading the picture the one before wrote and writing the other texture of a pair. A pass may
// read `pass_source(uv)` (the picture so far, linear, alpha is coverage), `pass_depth(uv)`
// (linear depth in metres, the far plane where nothing is drawn), `pass_window_depth(pixel)`
// (the depth buffer's 0..1 value at a pixel clamped into the picture, 1 where nothing is drawn),
// `pass_normal(uv)` (world normal, zero where nothing is drawn), `u_values[i]` (the `values`),
// `u_near`, `u_far`, `u_projection`, `u_texel` (1 / size) and `u_time`. Sources compile once;
// one that does not is reported once and leaves the picture as it is.
struct CustomPass {
    std::string name{};
    std::string fragment_glsl{};
    std::vector<glm::vec4> values{};
    // False: the pass never calls pass_normal, so the lit pass need not keep the normals for it.
    bool reads_normals = true;
};

// Upper bound of CustomPass::values.
inline constexpr std::size_t max_custom_pass_values = 8;

// The atmosphere's sky captured into a cube map of `size` texels a side each frame, lighting
// the camera's surfaces as their environment (diffuse from the widest level, specular by
// roughness).
struct AtmosphereEnvironmentMap {
    std::uint32_t size = 128;
    float intensity = 1.0F;
};

enum class TransmissionQuality : std::uint8_t { Low, Medium, High, Ultra };

// A camera component: how many layers of transmissive surfaces (glass) the camera sees
// through, and how finely it blurs what lies behind them. Each step copies the picture once;
// 0 draws transmissive surfaces as ordinary ones.
struct ScreenSpaceTransmission {
    std::uint32_t steps = 1;
    TransmissionQuality quality = TransmissionQuality::Medium;
    friend bool operator==(const ScreenSpaceTransmission&,
                           const ScreenSpaceTransmission&) = default;
};

// Markers on a camera: draw the depth before the lit pass, and have the lit pass keep the
// surfaces' normals, for passes of its own. The effects that need them turn them on anyway.
struct DepthPrepass {};
struct NormalPrepass {};

// Also a component, placed by its entity's global transform: a box (-0.5 to 0.5 on each axis)
// of fog that scatters the light of volumetric lights towards cameras with VolumetricFog.
struct FogVolume {
    // Scales the absorption and scattering (per metre).
    float density_factor = 0.1F;
    float absorption = 0.3F;
    float scattering = 0.3F;
    // Henyey-Greenstein asymmetry: towards 1 the light scatters forward, around the light.
    float scattering_asymmetry = 0.5F;
    float light_intensity = 1.0F;
    // Linear RGB.
    glm::vec3 fog_color{1.0F};
    glm::vec3 light_tint{1.0F};
};

// What one camera asks for beyond its lit pass (each field a camera component).
struct ViewEffects {
    std::optional<Msaa> msaa{};
    std::optional<Bloom> bloom{};
    std::optional<AutoExposure> auto_exposure{};
    std::optional<ScreenSpaceAmbientOcclusion> ssao{};
    std::optional<ContactShadows> contact_shadows{};
    std::optional<ScreenSpaceReflections> ssr{};
    std::optional<TemporalAntiAliasing> taa{};
    std::optional<ColorGrading> color_grading{};
    std::optional<VolumetricFog> volumetric_fog{};
    std::optional<ScreenSpaceTransmission> transmission{};
    ShadowFiltering shadow_filtering = ShadowFiltering::Hardware;
    // Draws the planet's atmosphere (Frame::atmosphere) as the sky and over distant surfaces.
    std::optional<AtmosphereSettings> atmosphere{};
    std::optional<AtmosphereEnvironmentMap> environment_map{};
    bool depth_prepass = false;
    bool normal_prepass = false;
    // Run in this order after the built-in passes that work on the lit picture, before
    // temporal anti-aliasing and bloom.
    std::vector<CustomPass> custom_passes{};
};

}  // namespace engine::render
