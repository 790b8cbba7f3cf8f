// GLSL of volumetric fog and temporal anti-aliasing, post-process passes over the picture.
#include "pass_shaders.hpp"

namespace engine::render::shaders {

// Light scattered towards the camera inside fog volumes, marched from the camera to the
// surface (or the far plane).
// Volumetric fog at half resolution: the light scattered in along the ray of every other
// pixel of every other row (times exposure) and the share of what lies behind that comes
// through. The medium is even inside each box and the lights unshadowed, so what one step of a
// box adds is the same all along the ray: only the boxes' extents vary from step to step.
const std::string volumetric_fog_march_fragment = R"(#version 430 core
out vec4 o_color;
uniform sampler2D u_depth;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
uniform float u_far;
uniform int u_steps;
uniform float u_jitter;
uniform vec3 u_ambient;
uniform float u_exposure;
uniform int u_volume_count;
uniform mat4 u_world_to_box[4];
// density factor, absorption, scattering, asymmetry
uniform vec4 u_medium[4];
uniform vec3 u_fog_color[4];
// light tint times light intensity
uniform vec3 u_light_tint[4];
uniform int u_light_count;
uniform vec3 u_light_dir[4];
uniform vec3 u_light_color[4];
const float PI = 3.14159265;
float phase(float c, float g) {
    float g2 = g * g;
    return (1.0 - g2) / (4.0 * PI * pow(max(1.0 + g2 - 2.0 * g * c, 1e-4), 1.5));
}
void main() {
    ivec2 full = textureSize(u_depth, 0);
    ivec2 pixel = min(ivec2(gl_FragCoord.xy) * 2, full - 1);
    float z = texelFetch(u_depth, pixel, 0).r;
    vec2 uv = (vec2(pixel) + 0.5) / vec2(full);
    vec4 far_point = u_inverse_view_proj * vec4(uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec3 end = far_point.xyz / far_point.w;
    vec3 d = end - u_camera_pos;
    float length_to = min(length(d), u_far);
    d = normalize(d);
    float dt = length_to / float(max(u_steps, 1));
    // What one step inside each box adds and lets through.
    vec3 added[4];
    float through[4];
    for (int v = 0; v < u_volume_count; ++v) {
        vec4 m = u_medium[v];
        float scattering = m.x * m.z;
        float extinction = m.x * (m.y + m.z);
        vec3 in_light = u_ambient / (4.0 * PI);
        for (int k = 0; k < u_light_count; ++k) {
            in_light += u_light_color[k] * u_light_tint[v] * phase(dot(d, u_light_dir[k]), m.w);
        }
        vec3 s = in_light * scattering * u_fog_color[v];
        through[v] = exp(-extinction * dt);
        added[v] = (s - s * through[v]) / max(extinction, 1e-6);
    }
    vec3 light = vec3(0.0);
    float T = 1.0;
    if (u_volume_count == 1) {
        // One box: the steps inside it are a run, from where the ray enters the box to where
        // it leaves, and their sum a geometric series.
        vec3 o = (u_world_to_box[0] * vec4(u_camera_pos, 1.0)).xyz;
        vec3 r = (u_world_to_box[0] * vec4(d, 0.0)).xyz;
        float enter = -1e30;
        float leave = 1e30;
        for (int a = 0; a < 3; ++a) {
            if (abs(r[a]) > 1e-12) {
                float t0 = (-0.5 - o[a]) / r[a];
                float t1 = (0.5 - o[a]) / r[a];
                enter = max(enter, min(t0, t1));
                leave = min(leave, max(t0, t1));
            } else if (abs(o[a]) > 0.5) {
                leave = -1e30;
            }
        }
        float first = max(ceil(enter / dt - 0.5 - u_jitter), 0.0);
        float last = min(floor(leave / dt - 0.5 - u_jitter), float(u_steps - 1));
        float n = dt > 0.0 ? max(last - first + 1.0, 0.0) : 0.0;
        T = pow(through[0], n);
        light = through[0] < 1.0 ? added[0] * (1.0 - T) / (1.0 - through[0]) : added[0] * n;
    } else {
        for (int i = 0; i < u_steps; ++i) {
            vec3 p = u_camera_pos + d * ((float(i) + 0.5 + u_jitter) * dt);
            for (int v = 0; v < u_volume_count; ++v) {
                vec3 b = (u_world_to_box[v] * vec4(p, 1.0)).xyz;
                if (any(greaterThan(abs(b), vec3(0.5)))) {
                    continue;
                }
                light += T * added[v];
                T *= through[v];
            }
        }
    }
    o_color = vec4(light * u_exposure, T);
}
)";

// The half-resolution fog over the picture: of the four fog texels around a pixel, those whose
// depth is near the pixel's weigh most, so fog does not bleed across the edges of objects.
const std::string volumetric_fog_composite_fragment = R"(#version 430 core
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_depth;
uniform sampler2D u_fog;
uniform float u_near;
uniform float u_far;
float distance_at(ivec2 pixel) {
    float z = texelFetch(u_depth, pixel, 0).r * 2.0 - 1.0;
    return 2.0 * u_near * u_far / (u_far + u_near - z * (u_far - u_near));
}
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(u_source, pixel, 0);
    ivec2 full = textureSize(u_depth, 0);
    ivec2 last = textureSize(u_fog, 0) - 1;
    float here = distance_at(pixel);
    // Fog texel k holds the fog of pixel 2k.
    ivec2 first = pixel / 2;
    vec2 f = vec2(pixel - first * 2) * 0.5;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 k = min(first + ivec2(i, j), last);
            float bilinear = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            if (bilinear <= 0.0) {
                continue;
            }
            float there = distance_at(min(k * 2, full - 1));
            float w = bilinear / (0.01 + abs(here - there) / max(here, 1e-3));
            sum += texelFetch(u_fog, k, 0) * w;
            weights += w;
        }
    }
    vec4 fog = sum / weights;
    float T = fog.a;
    // Where nothing was drawn the fog covers the clear colour by its opacity.
    float cover = c.a > 0.0 ? c.a : 1.0 - T;
    o_color = vec4(c.rgb * T + fog.rgb * cover, max(c.a, cover));
}
)";

// The picture blended with its history, reprojected by the depth and clamped to the current
// neighbourhood against ghosting.
const std::string taa_fragment = R"(#version 430 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_history;
uniform sampler2D u_depth;
uniform mat4 u_inverse_view_proj;
uniform mat4 u_previous_view_proj;
uniform int u_use_history;
uniform vec2 u_texel;
void main() {
    vec4 c = texture(u_source, v_uv);
    if (u_use_history == 0) {
        o_color = c;
        return;
    }
    vec4 low = c;
    vec4 high = c;
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            vec4 n = texture(u_source, v_uv + vec2(x, y) * u_texel);
            low = min(low, n);
            high = max(high, n);
        }
    }
    float z = texture(u_depth, v_uv).r;
    vec4 world = u_inverse_view_proj * vec4(v_uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec4 before = u_previous_view_proj * vec4(world.xyz / world.w, 1.0);
    vec2 uv = before.xy / before.w * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
        o_color = c;
        return;
    }
    vec4 history = clamp(texture(u_history, uv), low, high);
    o_color = mix(history, c, 0.1);
}
)";

}  // namespace engine::render::shaders
