#pragma once
// What one camera draws in a frame: the view, the lights and the meshes.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/atmosphere.hpp>
#include <engine/render/handles.hpp>
#include <engine/render/view_effects.hpp>

namespace engine::render {

enum class Tonemapping : std::uint8_t { None, Reinhard, AcesFitted };

// How fog thickens with the distance d from the camera: Linear from `start` to `end`;
// Exponential 1 - e^(-density d); ExponentialSquared 1 - e^(-(density d)^2).
enum class FogFalloff : std::uint8_t { Linear, Exponential, ExponentialSquared };

struct DistanceFog {
    bool enabled = false;
    // Linear RGB.
    glm::vec3 color{0.5F};
    FogFalloff falloff = FogFalloff::Linear;
    // Linear: no fog up to `start`, full fog from `end` (metres from the camera).
    float start = 0.0F;
    float end = 100.0F;
    // Exponential falloffs: per metre.
    float density = 0.05F;
    // Towards the first directional light the fog turns to this colour (linear RGB), weighted by
    // its alpha and by the cosine between the view ray and the way to the light raised to
    // `directional_light_exponent`. Alpha 0: no tint.
    glm::vec4 directional_light_color{0.0F};
    float directional_light_exponent = 8.0F;
};

// A sky drawn behind everything instead of the clear colour: a gradient from the horizon up to
// the zenith and down to the ground, with the disc of the first directional light. Linear RGB.
struct Sky {
    glm::vec3 zenith{0.15F, 0.35F, 0.85F};
    glm::vec3 horizon{0.7F, 0.8F, 0.95F};
    glm::vec3 ground{0.3F, 0.28F, 0.25F};
    float sun_size = 0.9995F;  // cosine of the disc's angular radius
};

// What a camera's target shows where the camera draws nothing: the app's ClearColor resource
// (the render plugin fills it in; drawn directly, `clear_color`), the camera's own
// `clear_color`, or what earlier cameras drew there.
enum class ClearColorConfig : std::uint8_t { Default, Custom, None };

// Also a component: the entity's global transform places the camera (its inverse is `view`).
struct Camera {
    // World to view.
    glm::mat4 view{1.0F};
    float fov_y = 0.785398F;
    float near_plane = 0.1F;
    float far_plane = 1000.0F;
    // sRGB; shows unchanged where nothing is drawn.
    glm::vec4 clear_color{0.0F, 0.0F, 0.0F, 1.0F};
    ClearColorConfig clear = ClearColorConfig::Default;
    // Cameras draw in increasing order (texture targets before the window); inactive ones not.
    std::int32_t order = 0;
    bool active = true;
    // Bit mask: the camera draws meshes that share a bit with it.
    std::uint32_t render_layers = 1;
    // None draws to the window.
    RenderTargetHandle target;
    // Multiplier of the light reaching the camera (an Exposure component on the camera entity
    // sets it from EV100); emissive light follows it by the material's exposure weight.
    float exposure = 1.0F;
    Tonemapping tonemapping = Tonemapping::AcesFitted;
    DistanceFog fog;
    // Drawn where the camera has no atmosphere (ViewEffects::atmosphere) to draw.
    std::optional<Sky> sky{};
    ViewEffects effects{};
    // Names the view across frames for effects with history (temporal anti-aliasing,
    // automatic exposure); the render plugin gives each camera entity its own. Views without
    // one share theirs by target and order.
    std::uint64_t view_key = 0;
};

// The lights are also components: the entity's global transform then places them (position:
// its translation; direction: its -Z axis), whatever the fields say.
struct DirectionalLight {
    // The direction the light travels.
    glm::vec3 direction{0.0F, -1.0F, 0.0F};
    glm::vec3 color{1.0F};
    // Lux.
    float illuminance = 3.0F;
    // The first two lights that ask for shadows get them.
    bool shadows = false;
    // Cascades split the view distance from `minimum_distance` (at least the camera's near
    // plane) up to `shadow_distance`; 1 to 4.
    std::uint32_t cascades = 3;
    float shadow_distance = 60.0F;
    float minimum_distance = 0.0F;
    // Where the first cascade ends; 0: split like the others.
    float first_cascade_far_bound = 0.0F;
    // Each cascade reaches back into the one before by this share of that one's depth range.
    float cascade_overlap = 0.2F;
    // Against shadow acne: along the light in depth-map units, along the normal in texels.
    float shadow_depth_bias = 0.0005F;
    float shadow_normal_bias = 1.0F;
    // Radius of the soft shadow edge in texels (0: hard).
    float soft_shadow_size = 1.0F;
    // Also marches the depth towards the light, for cameras with ContactShadows.
    bool contact_shadows = false;
    // Lights fog volumes for cameras with VolumetricFog.
    bool volumetric = false;
};

// Intensities are luminous power in lumens, sent evenly in every direction (a spot light's
// cone cuts it, it does not focus it).
struct PointLight {
    glm::vec3 position{0.0F};
    glm::vec3 color{1.0F};
    float intensity = 125.0F;
    float range = 10.0F;
    // The first two point lights that ask for shadows get them (cube maps).
    bool shadows = false;
    // Where the shadow cube map's depth starts, in metres from the light.
    float shadow_near = 0.02F;
    // Against shadow acne: along the light in metres, along the normal in cube-map texels.
    float shadow_depth_bias = 0.02F;
    float shadow_normal_bias = 0.6F;
    // The emitting sphere's radius in metres, soft shadow edges and contact shadows; kept as
    // data for renderers that draw them.
    float radius = 0.0F;
    bool soft_shadows = false;
    bool contact_shadows = false;
};

struct SpotLight {
    glm::vec3 position{0.0F};
    glm::vec3 direction{0.0F, -1.0F, 0.0F};
    glm::vec3 color{1.0F};
    float intensity = 125.0F;
    float range = 10.0F;
    // Half angles in radians.
    float inner_angle = 0.4F;
    float outer_angle = 0.6F;
    // The emitting sphere's radius in metres and whether the light asks for shadows; kept as
    // data for renderers that draw them.
    float radius = 0.0F;
    bool shadows = false;
};

// Also a resource of the app: the ambient light of every camera; as a component on a camera
// entity, the ambient light of that camera alone.
struct AmbientLight {
    glm::vec3 color{1.0F};
    float brightness = 0.1F;
};

// A local reflection probe as the lit pass sees it: `world_to_box` maps its box of influence to
// -0.5..0.5 on each axis; inside it the probe's cube maps take over from the sky's environment
// by a weight that falls to 0 towards the faces over `falloff` of the box on each axis.
struct ReflectionProbe {
    glm::mat4 world_to_box{1.0F};
    glm::vec3 falloff{0.2F};
    // Reflections are looked up on this box (half size in box units) around the probe.
    glm::vec3 parallax_half_size{0.5F};
    float intensity = 1.0F;
    TextureHandle diffuse;
    TextureHandle specular;
    // Mips of the specular cube, sampled by roughness.
    std::uint32_t specular_levels = 1;
};

// Probes beyond this many are not drawn.
inline constexpr std::size_t max_reflection_probes = 6;

struct DrawItem {
    DrawItem() = default;
    DrawItem(MeshHandle mesh_handle, MaterialHandle material_handle,
             glm::mat4 model_matrix = glm::mat4(1.0F), std::uint32_t layers = 1)
        : mesh(mesh_handle),
          material(material_handle),
          model(model_matrix),
          render_layers(layers) {}

    MeshHandle mesh;
    MaterialHandle material;
    glm::mat4 model{1.0F};
    std::uint32_t render_layers = 1;
    // False: not drawn. The shader warm-up still readies its draw state, wherever it lies: a
    // hidden item stands for draws to come (see ShaderWarmupDraws).
    bool visible = true;
    bool casts_shadows = true;
    bool receives_shadows = true;
    // False: drawn even where its bounds lie outside the view.
    bool frustum_culling = true;
    // Drawn only while the camera's distance to the bounds' centre is in [start, end).
    float range_start = 0.0F;
    float range_end = std::numeric_limits<float>::infinity();
    // Joint matrices (joint space to model space times inverse bind) for skinned meshes.
    std::vector<glm::mat4> joints;
    // One weight per morph target of the mesh (missing ones count as 0).
    std::vector<float> morph_weights;
};

// A fog volume with the inverse of its placement (world to the unit box).
struct PlacedFogVolume {
    FogVolume volume{};
    glm::mat4 world_to_box{1.0F};
};

struct Frame {
    Camera camera;
    // The planet's air, drawn by cameras with ViewEffects::atmosphere.
    std::optional<Atmosphere> atmosphere{};
    std::vector<PlacedFogVolume> fog_volumes{};
    // Seconds since the last frame (automatic exposure moves by them) and since the start.
    float delta_seconds = 1.0F / 60.0F;
    float time_seconds = 0.0F;
    AmbientLight ambient;
    std::vector<DirectionalLight> directional_lights;
    std::vector<PointLight> point_lights;
    std::vector<SpotLight> spot_lights;
    std::vector<ReflectionProbe> reflection_probes;
    std::vector<DrawItem> items;
    // The UI: GL draws over the window's picture (whatever target the camera has), as the
    // frame's last stage. Given to the last view of each window frame.
    std::function<void()> interface {};
};

}  // namespace engine::render
