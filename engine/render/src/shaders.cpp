// GLSL of the renderer's passes. The lit fragment shader takes a material extension where the
// marker line "//EXTENSION" stands.
#include "shaders.hpp"

#include "glsl_join.hpp"
#include "light_glsl.hpp"

namespace engine::render::shaders {

// Morph deltas are added first, then skinning, then the model matrix. With 100 vertices, vertex 7
// of target 1 finds its position delta at 2 * 1 * 100 + 7 = 207, its normal delta at 307 and its
// weight in `morph_weights[3]`. The two counts are read for every mesh, so one without targets
// still needs a bound buffer that starts with 0. The inverse transpose keeps normals perpendicular
// under uneven scale; tangents lie in the surface and take the plain matrix. Neither is normalised
// here, which the lit pass does. `v_model` includes the skinning. `v_view_depth` is positive in
// front of the camera.
const std::string_view mesh_vertex = R"(#version 430 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
layout(location = 5) in vec4 a_color;
layout(location = 6) in vec4 a_tangent;
layout(location = 8) in vec4 a_custom;
layout(std430, binding = 1) readonly buffer Joints { mat4 joints[]; };
// Model matrices of an instanced batch: many items that share a mesh and a material.
layout(std430, binding = 3) readonly buffer Models { mat4 models[]; };
// Morph targets: per target its position deltas, then its normal deltas, one per vertex.
layout(std430, binding = 4) readonly buffer Morphs { vec4 morphs[]; };
// Target count, vertex count, then one weight per target.
layout(std430, binding = 5) readonly buffer MorphWeights { float morph_weights[]; };
uniform int u_instanced;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_view_proj;
uniform int u_skinned;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out float v_view_depth;
out vec4 v_custom;
out vec4 v_color;
out vec4 v_tangent;
flat out mat4 v_model;
// Depth-only passes and the lit pass place every fragment at the same depth.
invariant gl_Position;
void main() {
    mat4 model = u_instanced != 0 ? models[gl_InstanceID] : u_model;
    if (u_skinned != 0) {
        model = model * (a_weights.x * joints[a_joints.x] + a_weights.y * joints[a_joints.y] +
                           a_weights.z * joints[a_joints.z] + a_weights.w * joints[a_joints.w]);
    }
    vec3 position = a_position;
    vec3 normal = a_normal;
    int targets = int(morph_weights[0]);
    int vertices = int(morph_weights[1]);
    for (int t = 0; t < targets; ++t) {
        float w = morph_weights[2 + t];
        position += w * morphs[2 * t * vertices + gl_VertexID].xyz;
        normal += w * morphs[(2 * t + 1) * vertices + gl_VertexID].xyz;
    }
    vec4 world = model * vec4(position, 1.0);
    v_model = model;
    v_world = world.xyz;
    v_normal = transpose(inverse(mat3(model))) * normal;
    v_tangent = vec4(mat3(model) * a_tangent.xyz, a_tangent.w);
    v_color = a_color;
    v_uv = a_uv;
    v_custom = a_custom;
    v_view_depth = -(u_view * world).z;
    gl_Position = u_view_proj * world;
}
)";

// Nothing is output or discarded: the depth is the one that the rasteriser interpolates from
// `gl_Position`, which `mesh_vertex` declares invariant so that a later pass over the same
// triangles meets equal depths. Writing `gl_FragDepth` here would break that match. There is no
// alpha test either, so whole triangles are laid.
const std::string_view depth_fragment = R"(#version 430 core
void main() {}
)";

// Which surface a fragment lies on, never 0: its item (the draw and the model's place) in the
// upper bits, its triangle in the lower twelve.
const std::string_view surface_fragment = R"(#version 430 core
flat in mat4 v_model;
uniform uint u_draw;
layout(location = 0) out uint o_surface;
void main() {
    uvec3 place = floatBitsToUint(v_model[3].xyz);
    uint item = (u_draw * 2654435761u) ^ (place.x * 2246822519u) ^ (place.y * 3266489917u) ^
                (place.z * 668265263u);
    o_surface = ((item | 1u) << 12u) | (uint(gl_PrimitiveID) & 4095u);
}
)";

// Stores the straight distance to the light as a share of its range, in place of the projected
// depth: a point 5 units away from a light of range 20 gets 0.25. The distance is the same
// whichever cube face sees the point, so `shade_light` in the lit pass compares it with its own
// `length(from_light) / range`, less the bias, without knowing the face. Both sides must keep the
// same measure. Since the depth is written by the shader, the depth test generally cannot run
// before it.
const std::string_view point_depth_fragment = R"(#version 430 core
in vec3 v_world;
uniform vec4 u_light_position_range;
void main() {
    gl_FragDepth = length(v_world - u_light_position_range.xyz) / u_light_position_range.w;
}
)";

namespace {

// The lit pass around the light records it shares with the cluster grid. Its optional paths
// stand between "#ifdef LIT_..." lines: each program holds the paths its variant uses.
constexpr std::string_view lit_head = R"(#version 430 core
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in float v_view_depth;
in vec4 v_custom;
in vec4 v_color;
in vec4 v_tangent;
flat in mat4 v_model;
layout(location = 0) out vec4 o_color;
// World normal and perceptual roughness, for passes that need them.
layout(location = 1) out vec4 o_normal;

uniform vec4 u_base_color;
uniform vec3 u_emissive;
uniform float u_emissive_weight;
uniform float u_metallic;
uniform float u_roughness;
uniform float u_reflectance;
uniform float u_alpha_cutoff;
uniform int u_alpha_mode;
uniform int u_unlit;
uniform int u_double_sided;
uniform int u_fog_enabled;
uniform int u_has_base_tex;
uniform int u_has_emissive_tex;
uniform sampler2D u_base_tex;
uniform sampler2D u_emissive_tex;
uniform mat3 u_uv_transform;
uniform int u_has_mr_tex;
uniform int u_has_normal_tex;
uniform int u_has_occlusion_tex;
uniform sampler2D u_mr_tex;
uniform sampler2D u_normal_tex;
uniform sampler2D u_occlusion_tex;
uniform float u_normal_scale;
uniform float u_occlusion_strength;
uniform float u_clearcoat;
uniform float u_clearcoat_roughness;

uniform vec3 u_camera_pos;
uniform float u_exposure;
// Seconds since the start, for material extensions that move.
uniform float u_time;
uniform vec3 u_ambient;
uniform int u_dir_count;
uniform vec3 u_dir_direction[4];
uniform vec3 u_dir_color[4];
// The material's own light in place of the first directional light.
uniform int u_own_light;
uniform vec3 u_own_light_color;
uniform vec3 u_own_light_towards;
// The screen's ambient occlusion and contact shadows at half resolution, each texel holding the
// four from it to the next on both axes (the screen packing pass): per channel the view
// distance as a half float, the occlusion in 12 bits and the contact bits of the lights marked
// (one a directional light, set where lit) in the top 4; then the turn of the soft-shadow kernel
// and the environment's cube map.
uniform usampler2D u_ao;
uniform int u_has_ao;
uniform int u_dir_contact[4];
uniform mat4 u_view_proj;
uniform mat4 u_view;
uniform float u_shadow_rotation;
uniform samplerCube u_environment;
uniform int u_has_environment;
uniform float u_environment_intensity;
uniform float u_environment_levels;
// Local reflection probes: world to their unit box, falloff (w: intensity), parallax box half
// size (w: specular mips) and their specular and diffuse cubes.
uniform int u_probe_count;
uniform mat4 u_probe_to_box[6];
uniform vec4 u_probe_falloff[6];
uniform vec4 u_probe_parallax[6];
uniform samplerCube u_probe_specular[6];
uniform samplerCube u_probe_diffuse[6];

// The environment with probe i's captures mixed in by its weight at this point: the reflected
// ray is looked up where it leaves the probe's parallax box, seen from the probe.
vec3 local_probe(vec3 env, int i, samplerCube specular, samplerCube diffuse_cube, vec3 n, vec3 r,
                 float rough, vec3 diffuse, vec3 fe) {
    vec3 p = (u_probe_to_box[i] * vec4(v_world, 1.0)).xyz;
    vec3 edge = clamp((vec3(0.5) - abs(p)) / max(u_probe_falloff[i].xyz, vec3(1e-4)), 0.0, 1.0);
    float w = edge.x * edge.y * edge.z;
    if (w <= 0.0) {
        return env;
    }
    mat3 to_box = mat3(u_probe_to_box[i]);
    vec3 rb = to_box * r;
    vec3 box = u_probe_parallax[i].xyz;
    vec3 dir = r;
    if (all(lessThan(abs(p), box))) {
        vec3 toward = mix(-box, box, step(vec3(0.0), rb));
        bvec3 moving = greaterThan(abs(rb), vec3(1e-6));
        vec3 t = mix(vec3(1e30), (toward - p) / mix(vec3(1.0), rb, moving), moving);
        dir = transpose(to_box) * (p + rb * min(min(t.x, t.y), t.z));
    }
    float top = u_probe_parallax[i].w - 1.0;
    vec3 around = textureLod(diffuse_cube, n, 0.0).rgb * diffuse;
    vec3 mirrored = textureLod(specular, dir, rough * top).rgb * fe;
    return mix(env, (around + mirrored) * u_probe_falloff[i].w, w);
}
// The directional lights with shadows (-1: none) and their cascades, four layers each.
uniform int u_shadow_light[2];
uniform int u_receive_shadows;
uniform sampler2DArrayShadow u_shadow_map;
// Cube depth maps of up to two point lights: distance from the light over its range.
uniform samplerCubeArrayShadow u_point_shadow_map;
uniform mat4 u_cascade_matrix[8];
uniform float u_cascade_far[8];
uniform float u_cascade_texel[8];
uniform int u_cascade_count[2];
// Depth bias, normal bias (texels), soft edge radius (texels).
uniform vec3 u_shadow_settings[2];
uniform int u_point_count;
uniform int u_spot_count;
uniform int u_fog_on;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
// Falloff (0 linear, 1 exponential, 2 exponential squared), density.
uniform vec2 u_fog_falloff;
uniform vec4 u_fog_light_color;
uniform float u_fog_light_exponent;
uniform vec3 u_fog_light_direction;

)";

// The extension runs before the alpha cutoff and before roughness, `f0` and diffuse are derived,
// so its changes reach all of them. `screen_texels` must run before `screen_occlusion` or
// `contact_shadow`, which read what it fetched, and `main` must set `coat_a` and `coat_share`
// before `brdf` is called. Pixel (5, 4) fetches texel (2, 2) and, at equal distances, weighs that
// texel and its right neighbour by half each; the added 1e-3 keeps the sum above zero when no
// distance matches. Light records hold the points first, so spots start at `u_point_count`. Fog
// precedes the air, and the clamp comes last, to catch what each step produced.
constexpr std::string_view lit_body =
    R"(// Light lists per screen tile (the CPU's) or per cluster (the GPU's grid), in u_light_lists:
// per list its first index and count, then the lists. LIT_LIGHT_LISTS is 1 for screen tiles,
// 2 for the cluster grid; without it the pass looks at every light.
uniform int u_tile_size;
uniform int u_tiles_x;
uniform int u_tiles_y;
// The grid's near plane, slices per unit of log(depth / near) and slice count.
uniform vec3 u_cluster_depth;

const float PI = 3.14159265359;

// What a material extension sees and may change before lighting.
struct Surface {
    vec4 base_color;
    vec3 normal;
    vec3 emissive;
    float metallic;
    float roughness;
    vec3 world_position;
    vec2 uv;
    mat4 model;
    // Of a dielectric: its specular reflectance at normal incidence is 0.16 * reflectance^2.
    float reflectance;
};
// The extension's own values, set per material.
layout(std140, binding = 6) uniform ExtensionValues { vec4 values[16]; } extension;

//EXTENSION

// The clear coat of the fragment: its view-dependent share and its roughness squared.
float coat_share = 0.0;
float coat_a = 0.25;

float specular_lobe(float nl, float nv, float nh, float a) {
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * d * d);
    float vis = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2) + 1e-5);
    return D * vis;
}

vec3 base_brdf(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float a);

// The base layer under its clear coat, and the coat's own highlight (4 % reflectance).
vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float a) {
    vec3 under = base_brdf(n, v, l, diffuse, f0, a);
#ifndef LIT_CLEARCOAT
    return under;
#else
    if (u_clearcoat <= 0.0) {
        return under;
    }
    vec3 h = normalize(v + l);
    float nl = max(dot(n, l), 0.0);
    float nv = max(dot(n, v), 1e-4);
    float nh = max(dot(n, h), 0.0);
    float fc = 0.04 + 0.96 * pow(1.0 - max(dot(l, h), 0.0), 5.0);
    float coat = u_clearcoat * specular_lobe(nl, nv, nh, coat_a) * fc * nl;
    return under * (1.0 - coat_share) + vec3(coat);
#endif
}

vec3 base_brdf(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float a) {
    vec3 h = normalize(v + l);
    float nl = max(dot(n, l), 0.0);
    float nv = max(dot(n, v), 1e-4);
    float nh = max(dot(n, h), 0.0);
    float lh = max(dot(l, h), 0.0);
    vec3 F = f0 + (1.0 - f0) * pow(1.0 - lh, 5.0);
    return (diffuse / PI + specular_lobe(nl, nv, nh, a) * F) * nl;
}

float shadow_factor(int s, vec3 n, vec3 l) {
    int count = u_cascade_count[s];
    int first = s * 4;
    int c = 0;
    while (c < count - 1 && v_view_depth > u_cascade_far[first + c]) {
        ++c;
    }
    if (v_view_depth > u_cascade_far[first + count - 1]) {
        return 1.0;
    }
    vec3 settings = u_shadow_settings[s];
    // Normal offset scaled to the cascade's texel hides acne without detaching shadows.
    float slope = 1.0 - max(dot(n, l), 0.0);
    vec3 offset = n * u_cascade_texel[first + c] * settings.y * (1.0 + 2.0 * slope);
    vec4 p = u_cascade_matrix[first + c] * vec4(v_world + offset, 1.0);
    vec3 sc = p.xyz / p.w * 0.5 + 0.5;
    if (any(lessThan(sc.xy, vec2(0.0))) || any(greaterThan(sc.xy, vec2(1.0))) || sc.z > 1.0) {
        return 1.0;
    }
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0).xy) * settings.z;
    float layer = float(first + c);
    // A kernel under a twentieth of a texel reads what one filtered tap reads: the loop's
    // bound, the same for every pixel, lets the software rasteriser leave the other eight out.
    int reach = settings.z < 0.05 ? 0 : 1;
    float sum = 0.0;
    mat2 turn = mat2(cos(u_shadow_rotation), sin(u_shadow_rotation), -sin(u_shadow_rotation),
                     cos(u_shadow_rotation));
    for (int x = -reach; x <= reach; ++x) {
        for (int y = -reach; y <= reach; ++y) {
            vec2 at = sc.xy + turn * vec2(x, y) * texel;
            sum += texture(u_shadow_map, vec4(at, layer, sc.z - settings.x));
        }
    }
    return sum / float((2 * reach + 1) * (2 * reach + 1));
}

// The four half-resolution texels of the screen's occlusion and contact shadows around this
// pixel (texel k stands for pixel 2k), read at once, and their weights: those at this
// fragment's distance count, so that neither spreads across the edges of objects.
uvec4 screen_taken;
void screen_texels() {
    screen_taken = texelFetch(u_ao, ivec2(gl_FragCoord.xy) / 2, 0);
}
vec4 screen_weights() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec2 f = vec2(pixel - pixel / 2 * 2) * 0.5;
    uvec4 taken = screen_taken;
    vec4 there = vec4(unpackHalf2x16(taken.x).x, unpackHalf2x16(taken.y).x,
                      unpackHalf2x16(taken.z).x, unpackHalf2x16(taken.w).x);
    vec4 near = clamp(1.0 - abs(there - v_view_depth) * (10.0 / v_view_depth), 0.0, 1.0);
    vec2 g = 1.0 - f;
    vec4 w = vec4(g.x * g.y, f.x * g.y, g.x * f.y, f.x * f.y) * (near + 1e-3);
    return w * (1.0 / dot(w, vec4(1.0)));
}
float screen_occlusion() {
    vec4 occlusion = vec4((screen_taken >> 16) & uvec4(0xfffu)) * (1.0 / 4095.0);
    return dot(occlusion, screen_weights());
}
// Of directional light i, 0 where the laid depth hides the way towards it within the marched
// length. Where the four texels agree (most pixels) that is theirs, and no weights are needed.
float contact_shadow(int i) {
    uvec4 bits = (screen_taken >> uint(28 + i)) & 1u;
    if (all(equal(bits, bits.xxxx))) {
        return float(bits.x);
    }
    return dot(vec4(bits), screen_weights());
}

float range_falloff(float dist, float range) {
    float r = dist / range;
    float w = clamp(1.0 - r * r * r * r, 0.0, 1.0);
    return w * w / max(dist * dist, 1e-4);
}

#ifdef LIT_AERIAL
// The air between the camera and the surface: the light it scatters towards the camera (before
// exposure) and the share of the surface's light that comes through, from the aerial-view volume
// by the direction of the surface and its distance.
uniform sampler3D u_aerial;
// From world directions to the volume's clip space, as the volume was drawn.
uniform mat4 u_aerial_directions;
uniform float u_aerial_max_distance;
uniform float u_aerial_slices;
vec3 through_air(vec3 color) {
    vec3 towards = v_world - u_camera_pos;
    float w = length(towards) / u_aerial_max_distance;
    vec4 at = u_aerial_directions * vec4(towards, 1.0);
    vec4 air = texture(u_aerial, vec3(at.xy / at.w * 0.5 + 0.5, w));
    // Before the first slice's centre the haze grows from nothing.
    air = mix(vec4(0.0, 0.0, 0.0, 1.0), air, clamp(w * u_aerial_slices * 2.0, 0.0, 1.0));
    // What an additive surface adds comes through dimmed; the air's own light is in the picture
    // behind it already.
    return color * air.a + (u_alpha_mode == 3 ? vec3(0.0) : air.rgb * u_exposure);
}
#endif

vec3 shade_light(int i, vec3 n, vec3 v, vec3 diffuse, vec3 f0, float a) {
    GpuLight light = light_record(i);
    vec3 to_light = light.position_range.xyz - v_world;
    float dist = length(to_light);
    // Its colour's fourth part is how far the light shows at the view's exposure.
    if (dist >= light.color.w) {
        return vec3(0.0);
    }
    vec3 l = to_light / max(dist, 1e-4);
    float k = range_falloff(dist, light.position_range.w);
#ifdef LIT_POINT_SHADOWS
    if (light.cos_outer.y >= 0.0 && u_receive_shadows != 0) {
        // The light's normal bias counts texels of the cube face at this distance (a 90 degree
        // face spans twice the distance); its depth bias is a share of the range.
        float texel = 2.0 * dist / float(textureSize(u_point_shadow_map, 0).x);
        float slope = 1.0 - max(dot(n, l), 0.0);
        vec3 offset = n * light.cos_outer.w * texel * (1.0 + 2.0 * slope);
        vec3 from_light = v_world + offset - light.position_range.xyz;
        float depth = length(from_light) / light.position_range.w;
        k *= texture(u_point_shadow_map, vec4(from_light, light.cos_outer.y),
                     depth - light.cos_outer.z);
    }
#endif
#ifdef LIT_SPOT_LIGHTS
    if (i >= u_point_count) {
        float cd = dot(-l, light.direction_cos_inner.xyz);
        k *= smoothstep(light.cos_outer.x, light.direction_cos_inner.w, cd);
    }
#endif
    return brdf(n, v, l, diffuse, f0, a) * light.color.rgb * k;
}

// Light through the surface (glass): its share (0 while nothing behind is shown), index of
// refraction and thickness; the copy of what was drawn behind it (exposed already), its mips
// and the blur's samples.
uniform float u_transmission;
uniform float u_ior;
uniform float u_thickness;
uniform sampler2D u_behind;
uniform float u_behind_levels;
uniform int u_behind_taps;

// What lies behind, seen along the view ray refracted into a volume of the surface's
// thickness, blurred over a disc that widens with the roughness.
vec3 transmitted(vec3 n, vec3 v, float rough) {
    vec3 ray = refract(-v, n, 1.0 / max(u_ior, 1.0));
    vec4 clip = u_view_proj * vec4(v_world + ray * u_thickness, 1.0);
    vec2 at = clip.xy / max(clip.w, 1e-4) * 0.5 + 0.5;
    vec2 size = vec2(textureSize(u_behind, 0));
    float radius = 0.1 * rough * rough;
    if (radius * size.y < 0.5) {
        return textureLod(u_behind, at, 0.0).rgb;
    }
    int taps = max(u_behind_taps, 1);
    // Each sample covers its share of the disc: read from the mip whose texels are that wide.
    float spread = radius * size.y / sqrt(float(taps));
    float lod = clamp(log2(max(spread, 1.0)), 0.0, u_behind_levels - 1.0);
    vec3 sum = vec3(0.0);
    for (int k = 0; k < taps; ++k) {
        float r = sqrt((float(k) + 0.5) / float(taps)) * radius;
        float turn = float(k) * 2.39996323;
        sum += textureLod(u_behind, at + vec2(cos(turn) * size.y / size.x, sin(turn)) * r, lod).rgb;
    }
    return sum / float(taps);
}

#ifdef LIT_SKIPS_HIDDEN
// The farthest depth laid at each pixel's samples.
uniform sampler2D u_laid_far;
#endif

#if defined(LIT_ENVIRONMENT) || defined(LIT_PROBES)
// The light the sky probe and the local probes bring to a surface.
vec3 environment_light(vec3 n, vec3 v, float rough, vec3 diffuse, vec3 f0) {
    vec3 fe = f0 + (max(vec3(1.0 - rough), f0) - f0) * pow(1.0 - max(dot(n, v), 0.0), 5.0);
    vec3 env = vec3(0.0);
#ifdef LIT_ENVIRONMENT
    if (u_has_environment != 0) {
        float top = u_environment_levels - 1.0;
        vec3 around = textureLod(u_environment, n, top).rgb * diffuse;
        vec3 mirrored = textureLod(u_environment, reflect(-v, n), rough * top).rgb * fe;
        env = (around + mirrored) * u_environment_intensity;
    }
#endif
#ifdef LIT_PROBES
    // Inside a probe's box its captures take over from the sky by the probe's weight.
    // Constant indices: each probe's samplers are picked without dynamic indexing.
    vec3 r = reflect(-v, n);
    if (u_probe_count > 0) env = local_probe(env, 0, u_probe_specular[0], u_probe_diffuse[0], n, r, rough, diffuse, fe);
    if (u_probe_count > 1) env = local_probe(env, 1, u_probe_specular[1], u_probe_diffuse[1], n, r, rough, diffuse, fe);
    if (u_probe_count > 2) env = local_probe(env, 2, u_probe_specular[2], u_probe_diffuse[2], n, r, rough, diffuse, fe);
    if (u_probe_count > 3) env = local_probe(env, 3, u_probe_specular[3], u_probe_diffuse[3], n, r, rough, diffuse, fe);
    if (u_probe_count > 4) env = local_probe(env, 4, u_probe_specular[4], u_probe_diffuse[4], n, r, rough, diffuse, fe);
    if (u_probe_count > 5) env = local_probe(env, 5, u_probe_specular[5], u_probe_diffuse[5], n, r, rough, diffuse, fe);
#endif
    return env;
}
#endif

// The lights' own light added to `lit`: the directional lights with their shadows, then the
// point and spot lights of the pixel's list.
vec3 add_direct_light(vec3 lit, vec3 n, vec3 v, vec3 diffuse, vec3 f0, float a) {
    int directional = u_own_light != 0 ? max(u_dir_count, 1) : u_dir_count;
#ifdef LIT_SHADOW_LIGHTS
    // Each shadow map is read once, before the loop over the lights: inside it, its taps
    // would run for every light.
    float shadow_of[2] = float[2](1.0, 1.0);
    if (u_receive_shadows != 0) {
        for (int s = 0; s < LIT_SHADOW_LIGHTS; ++s) {
            int i = u_shadow_light[s];
            if (i >= 0 && i < directional) {
                bool own = i == 0 && u_own_light != 0;
                vec3 l = own ? normalize(u_own_light_towards) : -normalize(u_dir_direction[i]);
                shadow_of[s] = shadow_factor(s, n, l);
            }
        }
    }
#endif
    for (int i = 0; i < directional; ++i) {
        bool own = i == 0 && u_own_light != 0;
        vec3 l = own ? normalize(u_own_light_towards) : -normalize(u_dir_direction[i]);
        vec3 light_color = own ? u_own_light_color : u_dir_color[i];
        float shadow = 1.0;
#ifdef LIT_SHADOW_LIGHTS
        for (int s = 0; s < LIT_SHADOW_LIGHTS; ++s) {
            if (u_shadow_light[s] == i) {
                shadow = shadow_of[s];
            }
        }
#endif
#ifdef LIT_CONTACT_SHADOWS
        if (u_dir_contact[i] != 0 && shadow > 0.0) {
            shadow *= contact_shadow(i);
        }
#endif
        lit += brdf(n, v, l, diffuse, f0, a) * light_color * shadow;
    }
#ifdef LIT_LIGHTS
#ifdef LIT_LIGHT_LISTS
    {
        ivec2 t = ivec2(gl_FragCoord.xy) / u_tile_size;
        uint tile = uint(t.y * u_tiles_x + t.x);
#if LIT_LIGHT_LISTS == 2
        float d = max(v_view_depth / u_cluster_depth.x, 1.0);
        float slice = floor(log(d) * u_cluster_depth.y);
        tile += uint(min(slice, u_cluster_depth.z - 1.0)) * uint(u_tiles_x * u_tiles_y);
#endif
        uint first = light_list_word(tile * 2u);
        uint count = light_list_word(tile * 2u + 1u);
        for (uint k = 0u; k < count; ++k) {
            lit += shade_light(int(light_list_word(first + k)), n, v, diffuse, f0, a);
        }
    }
#else
    for (int i = 0; i < u_point_count + u_spot_count; ++i) {
        lit += shade_light(i, n, v, diffuse, f0, a);
    }
#endif
#endif
    return lit;
}

#ifdef LIT_FOG
// The camera's distance fog over a surface's colour.
vec3 through_fog(vec3 color) {
    if (u_fog_on == 0 || u_fog_enabled == 0) {
        return color;
    }
    float d = length(u_camera_pos - v_world);
    float f = clamp((d - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 1e-4), 0.0, 1.0);
    if (u_fog_falloff.x > 0.5) {
        float k = u_fog_falloff.y * d;
        f = 1.0 - exp(u_fog_falloff.x > 1.5 ? -k * k : -k);
    }
    vec3 fog = u_fog_color;
    if (u_fog_light_color.a > 0.0) {
        float along = max(dot(normalize(v_world - u_camera_pos), u_fog_light_direction), 0.0);
        fog = mix(fog, u_fog_light_color.rgb,
                  u_fog_light_color.a * pow(along, u_fog_light_exponent));
    }
    return mix(color, fog, f);
}
#endif

void main() {
#ifdef LIT_SKIPS_HIDDEN
    {
        // Multisampled, the software rasteriser tests depth only after shading: a fragment
        // behind the laid depth at every sample of its pixel is left unshaded, as the depth
        // test drops it. Its surface is flat across the pixel: its nearest point there lies
        // within half a pixel's change of depth either way of the centre.
        float z = gl_FragCoord.z;
        float reach = 0.5 * (abs(dFdx(z)) + abs(dFdy(z)));
        if (z - reach - 1e-6 > texelFetch(u_laid_far, ivec2(gl_FragCoord.xy), 0).r) {
            o_color = vec4(0.0);
            o_normal = vec4(0.0);
            return;
        }
    }
#endif
    vec2 uv = (u_uv_transform * vec3(v_uv, 1.0)).xy;
    vec4 base = u_base_color * v_color;
#ifdef LIT_BASE_TEXTURE
    if (u_has_base_tex != 0) {
        base *= texture(u_base_tex, uv);
    }
#endif
    vec3 emissive = u_emissive;
#ifdef LIT_EMISSIVE_TEXTURE
    if (u_has_emissive_tex != 0) {
        emissive *= texture(u_emissive_tex, uv).rgb;
    }
#endif
    vec3 n = normalize(v_normal);
    float facing = 1.0;
    if (u_double_sided != 0 && !gl_FrontFacing) {
        n = -n;
        facing = -1.0;
    }
#ifdef LIT_NORMAL_TEXTURE
    vec3 tangent = v_tangent.xyz - n * dot(n, v_tangent.xyz);
    if (u_has_normal_tex != 0 && dot(tangent, tangent) > 1e-12) {
        vec3 t = normalize(tangent);
        vec3 b = cross(n, t) * v_tangent.w * facing;
        vec3 m = texture(u_normal_tex, uv).xyz * 2.0 - 1.0;
        m.xy *= u_normal_scale;
        n = normalize(mat3(t, b, n) * m);
    }
#endif
    float roughness = u_roughness;
    float metallic = u_metallic;
    float reflectance = u_reflectance;
#ifdef LIT_METALLIC_ROUGHNESS_TEXTURE
    if (u_has_mr_tex != 0) {
        vec4 mr = texture(u_mr_tex, uv);
        roughness *= mr.g;
        metallic *= mr.b;
    }
#endif
#ifdef EXTENSION_BEFORE_LIGHTING
    Surface surface =
        Surface(base, n, emissive, metallic, roughness, v_world, uv, v_model, reflectance);
    extend_surface(surface);
    base = surface.base_color;
    n = normalize(surface.normal);
    emissive = surface.emissive;
    metallic = surface.metallic;
    roughness = surface.roughness;
    reflectance = surface.reflectance;
#endif
#ifdef LIT_ALPHA_CUTOFF
    if (u_alpha_mode == 1 && base.a < u_alpha_cutoff) {
        discard;
    }
#endif
    if (u_alpha_mode != 2 && u_alpha_mode != 3) {
        base.a = 1.0;
    }
    vec3 color;
#ifdef LIT_UNLIT
    color = base.rgb;
#else
    {
        vec3 v = normalize(u_camera_pos - v_world);
        float occlusion = 1.0;
#ifdef LIT_OCCLUSION_TEXTURE
        if (u_has_occlusion_tex != 0) {
            occlusion = 1.0 + u_occlusion_strength * (texture(u_occlusion_tex, uv).r - 1.0);
        }
#endif
        float rough = clamp(roughness, 0.089, 1.0);
        float a = rough * rough;
        float coat_rough = clamp(u_clearcoat_roughness, 0.089, 1.0);
        coat_a = coat_rough * coat_rough;
        coat_share = u_clearcoat * (0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0));
        vec3 f0 = mix(vec3(0.16 * reflectance * reflectance), base.rgb, metallic);
        // What passes through is taken from the diffuse light.
        float through = u_transmission * (1.0 - metallic);
        vec3 diffuse = base.rgb * (1.0 - metallic) * (1.0 - through);
#if defined(LIT_AMBIENT_OCCLUSION) || defined(LIT_CONTACT_SHADOWS)
        screen_texels();
#endif
#ifdef LIT_AMBIENT_OCCLUSION
        if (u_has_ao != 0) {
            occlusion *= screen_occlusion();
        }
#endif
        vec3 lit = u_ambient * (diffuse + f0) * occlusion;
#if defined(LIT_ENVIRONMENT) || defined(LIT_PROBES)
        if (u_has_environment != 0 || u_probe_count > 0) {
            lit += environment_light(n, v, rough, diffuse, f0) * occlusion;
        }
#endif
        lit = add_direct_light(lit, n, v, diffuse, f0, a);
        color = lit * u_exposure + emissive * mix(1.0, u_exposure, u_emissive_weight);
#ifdef LIT_TRANSMISSION
        if (through > 0.0) {
            color += through * base.rgb * transmitted(n, v, rough);
        }
#endif
    }
#endif
    vec4 result = vec4(color, base.a);
#ifdef EXTENSION_AFTER_LIGHTING
    result = extend_material(result, v_world, uv);
#endif
#ifdef LIT_FOG
    result.rgb = through_fog(result.rgb);
#endif
#ifdef LIT_AERIAL
    result.rgb = through_air(result.rgb);
#endif
    // The half-float target turns what it cannot hold into infinity, and the blur passes would
    // spread one such pixel (or one that is no number) over most of the picture: such a
    // colour is held at the largest safe value, or dropped.
    result.rgb = any(isnan(result.rgb)) ? vec3(0.0) : min(result.rgb, vec3(60000.0));
    o_color = result;
    o_normal = vec4(n, roughness);
}
)";

}  // namespace

// The order of the three parts is fixed. The head opens with `#version`, which GLSL wants before
// everything else. The middle part declares `GpuLight`, `light_record` and `light_list_word`,
// which the body calls and GLSL needs declared before their use. The body holds the extension's
// marker after the uniforms, `Surface` and the `ExtensionValues` block, so an extension can use
// those, but not functions such as `brdf` that are first declared below the marker. The variant's
// `LIT_` defines have to stand after the version line and ahead of the body's first `#ifdef`.
const std::string_view lit_fragment = glsl_join<lit_head, gpu_light_texels, lit_body>;

// Makes one triangle larger than the screen from the vertex number alone, for a draw of three
// vertices without attributes. Vertices 0, 1 and 2 get `p` = (0, 0), (2, 0) and (0, 2), so they
// land at (-1, -1), (3, -1) and (-1, 3); the part inside the screen has `v_uv` from 0 to 1, with
// no diagonal seam. `u_flip` mirrors the positions but not `v_uv`, which turns the picture upside
// down and also reverses the winding, which matters if faces are culled. With z equal to w the
// depth is 1, the far plane: a depth test against a buffer cleared to 1 must accept equal values.
const std::string_view fullscreen_vertex = R"(#version 430 core
uniform int u_flip;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p.x * 2.0 - 1.0, (u_flip != 0 ? -1.0 : 1.0) * (p.y * 2.0 - 1.0), 1.0, 1.0);
}
)";

// Alpha of the colour target is coverage: 0 where nothing was drawn, so the clear colour shows
// there unchanged by tone mapping. The curve, grading, glow and what happens where nothing was
// drawn are chosen by the defines of the program's variant, not by uniforms.
const std::string_view tonemap_fragment = R"(in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_color;
// Automatic exposure's multiplier.
uniform float u_exposure_scale;
uniform vec4 u_clear;

// The fitted ACES curve, per channel. The fit was made to scene values scaled by 0.6 (the
// reference rendering's own exposure); without that scale midtones come out twice as bright.
vec3 aces(vec3 x) {
    x *= 0.6;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 encode_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
float luminance(vec3 c) {
    return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
#ifdef TONEMAP_GRADING
// Colour grading: exposure, temperature, tint, hue, post-saturation; the midtones' luminance
// range; per section (shadows, midtones, highlights) saturation, contrast, gamma, gain and lift.
uniform vec4 u_grade_global;
uniform float u_post_saturation;
uniform vec2 u_midtones;
uniform vec4 u_sections[3];
uniform float u_lifts[3];
// `powered` is a constant of the variant: a section whose contrast and gamma are 1 leaves the
// power out (it would give c back).
vec3 grade_section(vec3 c, int i, bool powered) {
    vec4 s = u_sections[i];
    c = max(mix(vec3(luminance(c)), c, s.x), 0.0);
    if (powered) {
        // Contrast around middle grey, ((c / 0.18)^contrast * 0.18)^(1 / gamma), in one power.
        float inverse_gamma = 1.0 / max(s.z, 1e-3);
        c = pow(c / 0.18, vec3(s.y * inverse_gamma)) * pow(0.18, inverse_gamma);
    }
    return c * s.w + vec3(u_lifts[i]);
}
vec3 grade(vec3 c) {
    c *= exp2(u_grade_global.x);
    // White balance: temperature trades red against blue, tint green against magenta.
    c *= vec3(1.0 + 0.1 * u_grade_global.y, 1.0 - 0.1 * u_grade_global.z,
              1.0 - 0.1 * u_grade_global.y);
#ifdef TONEMAP_HUE
    // Hue turns about the grey axis.
    vec3 k = vec3(0.57735);
    float a = u_grade_global.w;
    c = c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
#endif
    float l = luminance(c);
    float shadows = 1.0 - smoothstep(u_midtones.x - 0.1, u_midtones.x + 0.1, l);
    float highlights = smoothstep(u_midtones.y - 0.1, u_midtones.y + 0.1, l);
    float midtones = max(1.0 - shadows - highlights, 0.0);
    // Most pixels lie in one section: the others, weighing nothing, are not graded.
    vec3 graded = vec3(0.0);
    if (shadows > 0.0) {
        graded += grade_section(c, 0, TONEMAP_SECTION_0_POWERED) * shadows;
    }
    if (midtones > 0.0) {
        graded += grade_section(c, 1, TONEMAP_SECTION_1_POWERED) * midtones;
    }
    if (highlights > 0.0) {
        graded += grade_section(c, 2, TONEMAP_SECTION_2_POWERED) * highlights;
    }
    return graded;
}
#endif
#ifdef TONEMAP_GLOW
// Bloom's glow, its weight and whether it takes its share from the picture (energy conserving)
// or adds to it.
uniform sampler2D u_glow;
uniform float u_glow_weight;
uniform int u_glow_conserving;
#endif
void main() {
    vec4 hdr = texture(u_color, v_uv);
#ifdef TONEMAP_GLOW
    vec3 glow = texture(u_glow, v_uv).rgb;
    hdr.rgb = u_glow_conserving != 0 ? mix(hdr.rgb, glow, u_glow_weight)
                                     : hdr.rgb + glow * u_glow_weight;
#endif
    float coverage = clamp(hdr.a, 0.0, 1.0);
#ifdef TONEMAP_KEEPS_UNCOVERED
    // Where nothing was drawn, the target keeps what it holds.
    if (coverage == 0.0) {
        discard;
    }
#endif
    vec3 c = coverage > 0.0 ? hdr.rgb / coverage * u_exposure_scale : vec3(0.0);
    // Infinity would come out of the curve as no number, and that shows black.
    c = any(isnan(c)) ? vec3(0.0) : min(c, vec3(60000.0));
#ifdef TONEMAP_GRADING
    c = grade(c);
#endif
#if TONEMAP_CURVE == 1
    c = c / (1.0 + dot(c, vec3(0.2126, 0.7152, 0.0722)));
#elif TONEMAP_CURVE == 2
    c = aces(c);
#endif
#ifdef TONEMAP_GRADING
    c = max(mix(vec3(luminance(c)), c, u_post_saturation), 0.0);
#endif
    o_color = vec4(mix(u_clear.rgb, encode_srgb(c), coverage), mix(u_clear.a, 1.0, coverage));
}
)";

// Drawn at the far plane after the opaque pass: it fills only what nothing else covers.
const std::string_view sky_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform float u_sun_size;
uniform float u_exposure;
void main() {
    vec4 far_point = u_inverse_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(far_point.xyz / far_point.w - u_camera_pos);
    vec3 c = d.y >= 0.0 ? mix(u_horizon, u_zenith, sqrt(d.y)) : mix(u_horizon, u_ground, sqrt(-d.y));
    if (dot(d, -u_sun_direction) > u_sun_size) {
        c += u_sun_color;
    }
    o_color = vec4(c * u_exposure, 1.0);
}
)";

}  // namespace engine::render::shaders
