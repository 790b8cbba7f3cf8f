// GLSL of the passes around the lit pass. The atmosphere follows the usual lookup-table scheme:
// a transmittance table by height and zenith angle, a table of light scattered many times by
// height and sun angle, then per frame the sky by view direction and a volume of in-scattered
// light and transmittance along the camera's rays.
#include "pass_shaders.hpp"

namespace engine::render::shaders {

namespace {

const std::string atmosphere_common = R"(
uniform float u_bottom;
uniform float u_top;
uniform vec3 u_albedo;
uniform vec3 u_ray_scattering;
uniform float u_ray_height;
uniform vec3 u_mie_scattering;
uniform vec3 u_mie_absorption;
uniform float u_mie_height;
uniform float u_mie_g;
uniform vec3 u_ozone;
uniform float u_ozone_height;
uniform float u_ozone_width;
uniform sampler2D u_transmittance;
uniform sampler2D u_multiscattering;
// Towards each light, and its colour times illuminance.
uniform int u_light_count;
uniform vec3 u_light_dir[4];
uniform vec3 u_light_color[4];
const float PI = 3.14159265;

void medium_at(float h, out vec3 ray, out vec3 mie, out vec3 extinction) {
    h = max(h, 0.0);
    float dr = exp(-h / u_ray_height);
    float dm = exp(-h / u_mie_height);
    float dz = max(0.0, 1.0 - abs(h - u_ozone_height) / max(u_ozone_width * 0.5, 1.0));
    ray = u_ray_scattering * dr;
    mie = u_mie_scattering * dm;
    extinction = ray + mie + u_mie_absorption * dm + u_ozone * dz;
}
// Distance from radius r along zenith cosine mu to the sphere of radius R; -1 when missed.
float ray_sphere(float r, float mu, float R) {
    float disc = r * r * (mu * mu - 1.0) + R * R;
    if (disc < 0.0) {
        return -1.0;
    }
    float s = sqrt(disc);
    float near = -r * mu - s;
    if (near > 0.0) {
        return near;
    }
    float far = -r * mu + s;
    return far > 0.0 ? far : -1.0;
}
bool hits_ground(float r, float mu) {
    return mu < 0.0 && r * r * (mu * mu - 1.0) + u_bottom * u_bottom >= 0.0;
}
vec2 transmittance_uv(float r, float mu) {
    float H = sqrt(u_top * u_top - u_bottom * u_bottom);
    float rho = sqrt(max(r * r - u_bottom * u_bottom, 0.0));
    float d = max(-r * mu + sqrt(max(r * r * (mu * mu - 1.0) + u_top * u_top, 0.0)), 0.0);
    float d_min = u_top - r;
    float d_max = rho + H;
    return vec2((d - d_min) / max(d_max - d_min, 1e-3), rho / H);
}
vec3 transmittance_to_top(float r, float mu) {
    return hits_ground(r, mu) ? vec3(0.0) : texture(u_transmittance, transmittance_uv(r, mu)).rgb;
}
vec3 multiscattering(float r, float mu_sun) {
    vec2 uv = vec2(mu_sun * 0.5 + 0.5, (r - u_bottom) / (u_top - u_bottom));
    return texture(u_multiscattering, uv).rgb;
}
float rayleigh_phase(float c) {
    return 3.0 / (16.0 * PI) * (1.0 + c * c);
}
float mie_phase(float c) {
    float g = u_mie_g;
    float g2 = g * g;
    return (1.0 - g2) / (4.0 * PI * pow(max(1.0 + g2 - 2.0 * g * c, 1e-4), 1.5));
}
// Light of every light scattered towards the start of the ray p0 + d t, t up to t_max.
vec3 integrate_scattering(vec3 p0, vec3 d, float t_max, int samples, out vec3 transmittance) {
    vec3 L = vec3(0.0);
    vec3 T = vec3(1.0);
    float dt = t_max / float(max(samples, 1));
    for (int i = 0; i < samples; ++i) {
        vec3 p = p0 + d * ((float(i) + 0.5) * dt);
        float r = length(p);
        vec3 up = p / r;
        vec3 ray, mie, ext;
        medium_at(r - u_bottom, ray, mie, ext);
        vec3 step_t = exp(-ext * dt);
        vec3 s = vec3(0.0);
        for (int k = 0; k < u_light_count; ++k) {
            float mu_s = dot(up, u_light_dir[k]);
            float c = dot(d, u_light_dir[k]);
            s += u_light_color[k] *
                 ((ray * rayleigh_phase(c) + mie * mie_phase(c)) * transmittance_to_top(r, mu_s) +
                  (ray + mie) * multiscattering(r, mu_s));
        }
        L += T * (s - s * step_t) / max(ext, vec3(1e-12));
        T *= step_t;
    }
    transmittance = T;
    return L;
}
// How far a ray from p0 along d runs in the air: to the ground or to the top.
float ray_length(vec3 p0, vec3 d) {
    float r = length(p0);
    float mu = dot(p0 / r, d);
    float ground = hits_ground(r, mu) ? ray_sphere(r, mu, u_bottom) : -1.0;
    return ground > 0.0 ? ground : max(ray_sphere(r, mu, u_top), 0.0);
}
vec3 view_origin(vec3 camera) {
    return vec3(0.0, u_bottom + max(camera.y, 1.0), 0.0);
}
)";

}  // namespace

const std::string transmittance_fragment = std::string(R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform int u_samples;
)") + atmosphere_common + R"(
void main() {
    float H = sqrt(u_top * u_top - u_bottom * u_bottom);
    float rho = H * v_uv.y;
    float r = sqrt(rho * rho + u_bottom * u_bottom);
    float d_min = u_top - r;
    float d_max = rho + H;
    float d = d_min + v_uv.x * (d_max - d_min);
    float mu = d == 0.0 ? 1.0 : clamp((H * H - rho * rho - d * d) / (2.0 * r * d), -1.0, 1.0);
    float length = max(ray_sphere(r, mu, u_top), 0.0);
    float dt = length / float(u_samples);
    vec3 depth = vec3(0.0);
    for (int i = 0; i < u_samples; ++i) {
        float t = (float(i) + 0.5) * dt;
        float h = sqrt(r * r + t * t + 2.0 * r * mu * t) - u_bottom;
        vec3 ray, mie, ext;
        medium_at(h, ray, mie, ext);
        depth += ext * dt;
    }
    o_color = vec4(exp(-depth), 1.0);
}
)";

// Light scattered twice or more, as a share of the sun's: the second order by integration over
// the sphere of directions, the higher ones as its geometric series.
const std::string multiscattering_fragment = std::string(R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform int u_samples;
uniform int u_directions;
)") + atmosphere_common + R"(
void main() {
    float mu_s = v_uv.x * 2.0 - 1.0;
    float r = clamp(u_bottom + v_uv.y * (u_top - u_bottom), u_bottom + 1.0, u_top - 1.0);
    vec3 p0 = vec3(0.0, r, 0.0);
    vec3 l = vec3(sqrt(max(1.0 - mu_s * mu_s, 0.0)), mu_s, 0.0);
    vec3 second = vec3(0.0);
    vec3 transfer = vec3(0.0);
    for (int j = 0; j < u_directions; ++j) {
        // Even directions over the sphere (Fibonacci spiral).
        float z = 1.0 - 2.0 * (float(j) + 0.5) / float(u_directions);
        float phi = float(j) * 2.39996323;
        float s = sqrt(max(1.0 - z * z, 0.0));
        vec3 d = vec3(s * cos(phi), z, s * sin(phi));
        float t_max = ray_length(p0, d);
        float dt = t_max / float(u_samples);
        vec3 T = vec3(1.0);
        for (int i = 0; i < u_samples; ++i) {
            vec3 p = p0 + d * ((float(i) + 0.5) * dt);
            float ri = length(p);
            vec3 ray, mie, ext;
            medium_at(ri - u_bottom, ray, mie, ext);
            vec3 step_t = exp(-ext * dt);
            vec3 scattering = ray + mie;
            vec3 sun = scattering * transmittance_to_top(ri, dot(p / ri, l)) / (4.0 * PI);
            second += T * (sun - sun * step_t) / max(ext, vec3(1e-12));
            transfer += T * (scattering - scattering * step_t) / max(ext, vec3(1e-12));
            T *= step_t;
        }
        vec3 end = p0 + d * t_max;
        if (length(end) < u_bottom + 1.0) {
            vec3 n = normalize(end);
            second += T * transmittance_to_top(length(end), dot(n, l)) * max(dot(n, l), 0.0) *
                      u_albedo / PI;
        }
    }
    second /= float(u_directions);
    transfer /= float(u_directions);
    o_color = vec4(second / max(vec3(1.0) - transfer, vec3(1e-3)), 1.0);
}
)";

// The sky by world azimuth (x) and elevation (y, denser near the horizon) from the camera.
const std::string sky_view_fragment = std::string(R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform int u_samples;
uniform vec3 u_camera_pos;
)") + atmosphere_common + R"(
void main() {
    float azimuth = v_uv.x * 2.0 * PI;
    float l = v_uv.y * 2.0 - 1.0;
    float elevation = sign(l) * l * l * 0.5 * PI;
    vec3 d = vec3(cos(elevation) * cos(azimuth), sin(elevation), cos(elevation) * sin(azimuth));
    vec3 p0 = view_origin(u_camera_pos);
    vec3 T;
    o_color = vec4(integrate_scattering(p0, d, ray_length(p0, d), u_samples, T), 1.0);
}
)";

// The aerial-view volume, one invocation a texel: light scattered in and the mean transmittance
// along the camera's rays up to the distance of the texel's slice.
const std::string aerial_view_compute = std::string(R"(#version 430 core
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba16f, binding = 0) uniform writeonly image3D u_volume;
uniform int u_samples;
uniform vec3 u_camera_pos;
// From clip space to world directions: the view's turn and projection without its place.
uniform mat4 u_inverse_directions;
uniform float u_max_distance;
)") + atmosphere_common + R"(
void main() {
    ivec3 size = imageSize(u_volume);
    ivec3 texel = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(texel, size))) {
        return;
    }
    vec2 uv = (vec2(texel.xy) + 0.5) / vec2(size.xy);
    float distance = (float(texel.z) + 0.5) / float(size.z) * u_max_distance;
    vec4 far_point = u_inverse_directions * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(far_point.xyz / far_point.w);
    vec3 p0 = view_origin(u_camera_pos);
    vec3 T;
    vec3 L = integrate_scattering(p0, d, min(distance, ray_length(p0, d)), u_samples, T);
    imageStore(u_volume, texel, vec4(L, dot(T, vec3(1.0 / 3.0))));
}
)";

const std::string sky_lookup = R"(
uniform sampler2D u_sky_view;
vec3 sky_luminance(vec3 d) {
    float azimuth = atan(d.z, d.x) / (2.0 * PI);
    float e = asin(clamp(d.y, -1.0, 1.0)) / (0.5 * PI);
    vec2 uv = vec2(fract(azimuth), 0.5 + 0.5 * sign(e) * sqrt(abs(e)));
    return texture(u_sky_view, uv).rgb;
}
)";

namespace {

// What the passes drawn at the far plane share: the camera's ray through the pixel.
const std::string far_plane_ray = R"(
in vec2 v_uv;
out vec4 o_color;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
uniform float u_exposure;
vec3 ray_direction() {
    vec4 far_point = u_inverse_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    return normalize(far_point.xyz / far_point.w - u_camera_pos);
}
)";

}  // namespace

// Drawn at the far plane after the opaque pass: the sky with the discs of the lights. The
// software rasteriser runs both sides of every branch, so the lit ground below the horizon is
// a pass of its own over that part of the screen only (atmosphere_ground_fragment).
const std::string atmosphere_sky_fragment = std::string(R"(#version 430 core
uniform float u_disc_cosine;
)") + far_plane_ray + atmosphere_common + sky_lookup +
                                            R"(
void main() {
    vec3 d = ray_direction();
    vec3 c = sky_luminance(d);
    float solid_angle = 2.0 * PI * (1.0 - u_disc_cosine);
    vec3 through = transmittance_to_top(view_origin(u_camera_pos).y, d.y);
    for (int k = 0; k < u_light_count; ++k) {
        if (dot(d, u_light_dir[k]) > u_disc_cosine) {
            c += u_light_color[k] / solid_angle * through;
        }
    }
    o_color = vec4(min(c * u_exposure, vec3(60000.0)), 1.0);
}
)";

// The full-screen triangle cut to what lies below the camera's horizontal plane, which holds
// every ray that meets the ground: the world point of a clip position is linear in it before
// the division, and so is its height above the camera's.
const std::string below_horizon_vertex = R"(#version 430 core
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
    vec4 world = u_inverse_view_proj * gl_Position;
    gl_ClipDistance[0] = u_camera_pos.y * world.w - world.y;
}
)";

// Added over the sky below the horizon: the lit ground seen through the air, the transmittance
// of the reversed ray.
const std::string atmosphere_ground_fragment = std::string(R"(#version 430 core
)") + far_plane_ray + atmosphere_common + R"(
void main() {
    vec3 d = ray_direction();
    vec3 p0 = view_origin(u_camera_pos);
    float r = p0.y;
    vec3 c = vec3(0.0);
    if (hits_ground(r, d.y)) {
        vec3 ground = p0 + d * ray_sphere(r, d.y, u_bottom);
        vec3 n = normalize(ground);
        float rg = length(ground);
        vec3 through = transmittance_to_top(rg, -dot(n, d)) /
                       max(transmittance_to_top(r, -d.y), vec3(1e-6));
        vec3 lit = vec3(0.0);
        for (int k = 0; k < u_light_count; ++k) {
            float cosine = dot(n, u_light_dir[k]);
            lit += u_light_color[k] * transmittance_to_top(rg, cosine) * max(cosine, 0.0);
        }
        c = min(through, vec3(1.0)) * lit * u_albedo / PI;
    }
    o_color = vec4(min(c * u_exposure, vec3(60000.0)), 0.0);
}
)";

const std::string sky_probe_fragment = std::string(R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
// The face's axes: towards its centre, and along its u and v.
uniform vec3 u_forward;
uniform vec3 u_right;
uniform vec3 u_up;
)") + atmosphere_common + sky_lookup + R"(
void main() {
    vec2 p = v_uv * 2.0 - 1.0;
    vec3 d = normalize(u_forward + p.x * u_right + p.y * u_up);
    o_color = vec4(sky_luminance(d), 1.0);
}
)";

const std::string bloom_downsample_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform int u_first;
uniform vec2 u_threshold;
void main() {
    vec3 c = vec3(0.0);
    // Four bilinear taps cover the 4 x 4 texels under the target texel, plus the centre.
    c += texture(u_source, v_uv + u_texel * vec2(-1.0, -1.0)).rgb;
    c += texture(u_source, v_uv + u_texel * vec2(1.0, -1.0)).rgb;
    c += texture(u_source, v_uv + u_texel * vec2(-1.0, 1.0)).rgb;
    c += texture(u_source, v_uv + u_texel * vec2(1.0, 1.0)).rgb;
    c = c * 0.125 + texture(u_source, v_uv).rgb * 0.5;
    if (u_first != 0) {
        // Any pass may have left a colour that is infinite or no number; blurred, it would
        // cover most of the picture.
        c = any(isnan(c)) ? vec3(0.0) : min(c, vec3(60000.0));
        if (u_threshold.x > 0.0) {
            float brightness = max(max(c.r, c.g), c.b);
            float knee = u_threshold.x * u_threshold.y;
            float soft = clamp(brightness - u_threshold.x + knee, 0.0, 2.0 * knee);
            soft = soft * soft / (4.0 * knee + 1e-5);
            c *= max(soft, brightness - u_threshold.x) / max(brightness, 1e-5);
        }
    }
    o_color = vec4(c, 1.0);
}
)";

const std::string bloom_upsample_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform vec2 u_scale;
void main() {
    vec2 t = u_texel * u_scale;
    vec3 c = texture(u_source, v_uv).rgb * 4.0;
    c += (texture(u_source, v_uv + vec2(-t.x, 0.0)).rgb + texture(u_source, v_uv + vec2(t.x, 0.0)).rgb +
          texture(u_source, v_uv + vec2(0.0, -t.y)).rgb + texture(u_source, v_uv + vec2(0.0, t.y)).rgb) * 2.0;
    c += texture(u_source, v_uv + vec2(-t.x, -t.y)).rgb + texture(u_source, v_uv + vec2(t.x, -t.y)).rgb +
         texture(u_source, v_uv + vec2(-t.x, t.y)).rgb + texture(u_source, v_uv + vec2(t.x, t.y)).rgb;
    o_color = vec4(c / 16.0, 1.0);
}
)";

// The same tent a texel wide (scale 1) in four filtered taps: along each axis the three taps
// at -1, 0 and +1 texel, each between two texels, weigh the four texels from i - 1 to i + 2
// (with f the sample's place past texel i) by (1 - f, 2 - f, 1 + f, f) / 4, which two taps
// give, one between the first two texels and one between the last two.
const std::string bloom_upsample_texel_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;
void main() {
    vec2 x = v_uv / u_texel - 0.5;
    vec2 i = floor(x);
    vec2 f = x - i;
    vec2 low_weight = (3.0 - 2.0 * f) * 0.25;
    vec2 high_weight = (1.0 + 2.0 * f) * 0.25;
    vec2 low = (i - 0.5 + (2.0 - f) / (3.0 - 2.0 * f)) * u_texel;
    vec2 high = (i + 1.5 + f / (1.0 + 2.0 * f)) * u_texel;
    vec3 c = texture(u_source, low).rgb * (low_weight.x * low_weight.y) +
             texture(u_source, vec2(high.x, low.y)).rgb * (high_weight.x * low_weight.y) +
             texture(u_source, vec2(low.x, high.y)).rgb * (low_weight.x * high_weight.y) +
             texture(u_source, high).rgb * (high_weight.x * high_weight.y);
    o_color = vec4(c, 1.0);
}
)";

// Counts every other pixel of every other row into the luminance histogram, as tone mapping
// shows them: with bloom's glow of the given weight (0 without bloom).
const std::string histogram_compute = R"(#version 430 core
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 8) buffer Histogram { uint bins[64]; };
uniform sampler2D u_color;
uniform float u_min_ev;
uniform float u_max_ev;
uniform sampler2D u_glow;
uniform float u_glow_weight;
uniform int u_glow_conserving;
// The group counts into its own bins first and adds them to the histogram once: the threads
// of the software rasteriser then seldom contend for the same bins.
shared uint group_bins[64];
void main() {
    uint index = gl_LocalInvocationIndex;
    if (index < 64u) {
        group_bins[index] = 0u;
    }
    barrier();
    ivec2 size = textureSize(u_color, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy) * 2;
    bool inside = p.x < size.x && p.y < size.y;
    ivec2 at = min(p, size - 1);
    vec4 c = texelFetch(u_color, at, 0);
    vec3 glow = textureLod(u_glow, (vec2(at) + 0.5) / vec2(size), 0.0).rgb;
    c.rgb = u_glow_conserving != 0 ? mix(c.rgb, glow, u_glow_weight) : c.rgb + glow * u_glow_weight;
    float lum = dot(c.rgb / max(c.a, 1e-30), vec3(0.2126, 0.7152, 0.0722));
    uint bin = 0u;
    if (lum > 0.0) {
        float width = max(u_max_ev - u_min_ev, 1e-3) / 64.0;
        bin = uint(clamp((log2(lum) - u_min_ev) / width, 0.0, 63.0));
    }
    // Outside the picture, or where nothing was drawn, nothing is counted.
    if (inside && c.a > 0.0) {
        atomicAdd(group_bins[bin], 1u);
    }
    barrier();
    if (index < 64u && group_bins[index] != 0u) {
        atomicAdd(bins[index], group_bins[index]);
    }
}
)";

// The farthest of a pixel's samples of a multisampled depth.
const std::string farthest_depth_fragment = R"(#version 430 core
out float o_depth;
uniform sampler2DMS u_depth;
uniform int u_samples;
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    float farthest = 0.0;
    for (int s = 0; s < u_samples; ++s) {
        farthest = max(farthest, texelFetch(u_depth, at, s).r);
    }
    o_depth = farthest;
}
)";

namespace {

// The pixel whose shading a sample at `position` within pixel `at` takes, among its own and
// the three pixels towards the sample's corner of it. A pixel on the same triangle is best, then
// one on the same item, each at the nearest depth; its own pixel wins a tie, so inside a surface
// every sample keeps its pixel's. A sample with nothing laid takes a pixel with nothing laid:
// the sky, drawn there.
const std::string sample_source = R"(
uniform sampler2DMS u_sample_depth;
uniform usampler2DMS u_sample_surface;
uniform sampler2D u_pixel_depth;
uniform usampler2D u_pixel_surface;
uniform sampler2D u_pixel_color;
ivec2 source_of(ivec2 at, vec2 position, float depth, uint surface) {
    // The 2 x 2 pixels around the pixel's corner nearest the sample, gathered in the order
    // (0, 1), (1, 1), (1, 0), (0, 0) from the block's lower left pixel.
    ivec2 low = at + min(ivec2(step(0.5, position)) * 2 - 1, ivec2(0));
    vec2 corner = (vec2(low) + 1.0) / vec2(textureSize(u_pixel_depth, 0));
    vec4 depths = textureGather(u_pixel_depth, corner);
    uvec4 surfaces = textureGather(u_pixel_surface, corner);
    // Depths lie within 0..1: whole steps rank the triangle over the item over the rest.
    uvec4 items = uvec4(surface >> 12u) ^ (surfaces >> 12u);
    vec4 rank = abs(depths - depth) + vec4(notEqual(surfaces, uvec4(surface))) +
                vec4(notEqual(items, uvec4(0u)));
    ivec2 own = at - low;
    int best = own.y == 1 ? own.x : 3 - own.x;
    float best_rank = rank[best];
    const ivec2 offsets[4] = ivec2[4](ivec2(0, 1), ivec2(1, 1), ivec2(1, 0), ivec2(0, 0));
    for (int i = 0; i < 4; ++i) {
        if (rank[i] < best_rank) {
            best_rank = rank[i];
            best = i;
        }
    }
    return clamp(low + offsets[best], ivec2(0), textureSize(u_pixel_depth, 0) - 1);
}
)";

}  // namespace

// Per sample (it reads gl_SampleID): the shading of the pixel its surface takes.
const std::string spread_to_samples_fragment = R"(#version 430 core
out vec4 o_color;
)" + sample_source + R"(
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    float depth = texelFetch(u_sample_depth, at, gl_SampleID).r;
    uint surface = texelFetch(u_sample_surface, at, gl_SampleID).r;
    o_color = texelFetch(u_pixel_color, source_of(at, gl_SamplePosition, depth, surface), 0);
}
)";

// Per pixel, when nothing is drawn at the samples after the spread: the mean of what its samples
// take, as the resolve would give. A pixel whose samples all show its own surface is inside it
// and keeps its own shading; only pixels on edges look for each sample's source.
const std::string spread_and_resolve_fragment = R"(#version 430 core
out vec4 o_color;
uniform int u_samples;
uniform vec2 u_sample_positions[8];
)" + sample_source + R"(
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    uint own = texelFetch(u_pixel_surface, at, 0).r;
    bool inside = true;
    for (int s = 0; s < u_samples; ++s) {
        inside = inside && texelFetch(u_sample_surface, at, s).r == own;
    }
    if (inside) {
        o_color = texelFetch(u_pixel_color, at, 0);
        return;
    }
    vec4 sum = vec4(0.0);
    for (int s = 0; s < u_samples; ++s) {
        float depth = texelFetch(u_sample_depth, at, s).r;
        uint surface = texelFetch(u_sample_surface, at, s).r;
        sum += texelFetch(u_pixel_color, source_of(at, u_sample_positions[s], depth, surface), 0);
    }
    o_color = sum / float(u_samples);
}
)";

const std::string copy_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
void main() {
    o_color = texture(u_source, v_uv);
}
)";

std::string custom_pass_fragment(std::string_view body) {
    std::string source = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_depth_texture;
uniform sampler2D u_normal_texture;
uniform vec4 u_values[8];
uniform float u_near;
uniform float u_far;
uniform mat4 u_projection;
uniform vec2 u_texel;
uniform float u_time;
vec4 pass_source(vec2 uv) {
    return texture(u_source, uv);
}
float pass_depth(vec2 uv) {
    float z = texture(u_depth_texture, uv).r * 2.0 - 1.0;
    return 2.0 * u_near * u_far / (u_far + u_near - z * (u_far - u_near));
}
float pass_window_depth(ivec2 pixel) {
    ivec2 last = textureSize(u_depth_texture, 0) - 1;
    return texelFetch(u_depth_texture, clamp(pixel, ivec2(0), last), 0).r;
}
vec3 pass_normal(vec2 uv) {
    return texture(u_normal_texture, uv).xyz;
}
#line 1
)";
    source += body;
    source += R"(
void main() {
    o_color = pass_color(v_uv);
}
)";
    return source;
}

}  // namespace engine::render::shaders
