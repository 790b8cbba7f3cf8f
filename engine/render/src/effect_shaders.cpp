// GLSL of volumetric fog and temporal anti-aliasing, post-process passes over the picture.
#include "pass_shaders.hpp"

namespace engine::render::shaders {

namespace {

// Volumetric fog at half resolution: the light scattered in along the ray of every other pixel of
// every other row (times exposure) and the share of what lies behind that comes through, and
// beside them the pixel's view depth for the composite. The medium is even inside each box and
// the lights unshadowed, so what one step of a box adds is the same all along the ray: only the
// boxes' extents vary from step to step.
const std::string fog_march_head = R"(
layout(location = 0) out vec4 o_color;
layout(location = 1) out float o_depth;
uniform sampler2D u_depth;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
uniform float u_near;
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
// What one step of length dt along d inside box v adds and lets through.
void box_step(int v, vec3 d, float dt, out vec3 added, out float through) {
    vec4 m = u_medium[v];
    float scattering = m.x * m.z;
    float extinction = m.x * (m.y + m.z);
    vec3 in_light = u_ambient / (4.0 * PI);
    for (int k = 0; k < u_light_count; ++k) {
        in_light += u_light_color[k] * u_light_tint[v] * phase(dot(d, u_light_dir[k]), m.w);
    }
    vec3 s = in_light * scattering * u_fog_color[v];
    through = exp(-extinction * dt);
    added = (s - s * through) / max(extinction, 1e-6);
}
// The ray of this texel's pixel: its direction, the length of each of its steps to the surface
// (or the far plane) and the pixel's window depth.
struct Ray {
    vec3 d;
    float dt;
    float z;
};
Ray pixel_ray() {
    ivec2 full = textureSize(u_depth, 0);
    ivec2 pixel = min(ivec2(gl_FragCoord.xy) * 2, full - 1);
    vec2 uv = (vec2(pixel) + 0.5) / vec2(full);
    // The depth filters nearest: read at the texel's centre it is that texel, in fewer
    // instructions of the software rasteriser than a fetch.
    float z = texture(u_depth, uv).r;
    vec4 far_point = u_inverse_view_proj * vec4(uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec3 d = far_point.xyz / far_point.w - u_camera_pos;
    return Ray(normalize(d), min(length(d), u_far) / float(max(u_steps, 1)), z);
}
void write_fog(vec3 light, float T, float z) {
    o_color = vec4(light * u_exposure, T);
    float ndc = z * 2.0 - 1.0;
    o_depth = 2.0 * u_near * u_far / (u_far + u_near - ndc * (u_far - u_near));
}
)";

}  // namespace

// One box: the steps inside it are a run, from where the ray enters the box to where it leaves,
// and their sum a geometric series.
const std::string volumetric_fog_one_box_fragment = std::string(R"(#version 430 core
)") + fog_march_head + R"(
void main() {
    Ray ray = pixel_ray();
    vec3 added;
    float through;
    box_step(0, ray.d, ray.dt, added, through);
    vec3 o = (u_world_to_box[0] * vec4(u_camera_pos, 1.0)).xyz;
    vec3 r = (u_world_to_box[0] * vec4(ray.d, 0.0)).xyz;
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
    float first = max(ceil(enter / ray.dt - 0.5 - u_jitter), 0.0);
    float last = min(floor(leave / ray.dt - 0.5 - u_jitter), float(u_steps - 1));
    float n = ray.dt > 0.0 ? max(last - first + 1.0, 0.0) : 0.0;
    float T = pow(through, n);
    vec3 light = through < 1.0 ? added * (1.0 - T) / (1.0 - through) : added * n;
    write_fog(light, T, ray.z);
}
)";

// Several boxes: marched from the camera to the surface (or the far plane).
const std::string volumetric_fog_march_fragment = std::string(R"(#version 430 core
)") + fog_march_head + R"(
void main() {
    Ray ray = pixel_ray();
    vec3 added[4];
    float through[4];
    for (int v = 0; v < u_volume_count; ++v) {
        box_step(v, ray.d, ray.dt, added[v], through[v]);
    }
    vec3 light = vec3(0.0);
    float T = 1.0;
    for (int i = 0; i < u_steps; ++i) {
        vec3 p = u_camera_pos + ray.d * ((float(i) + 0.5 + u_jitter) * ray.dt);
        for (int v = 0; v < u_volume_count; ++v) {
            vec3 b = (u_world_to_box[v] * vec4(p, 1.0)).xyz;
            if (any(greaterThan(abs(b), vec3(0.5)))) {
                continue;
            }
            light += T * added[v];
            T *= through[v];
        }
    }
    write_fog(light, T, ray.z);
}
)";

// The half-resolution fog over the picture: of the four fog texels around a pixel, those whose
// view depth is near the pixel's weigh most, so fog does not bleed across the edges of objects.
const std::string volumetric_fog_composite_body = R"(
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_depth;
uniform sampler2D u_fog;
// The view depth of each fog texel's pixel.
uniform sampler2D u_fog_depth;
uniform float u_near;
uniform float u_far;
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    // The pixel's own texels, read at their centres through nearest filtering (the pass binds
    // the picture a sampler that filters so; the depth filters so itself), which costs the
    // software rasteriser fewer instructions than fetches.
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(u_source, 0));
    vec4 c = texture(u_source, uv);
    float z = texture(u_depth, uv).r * 2.0 - 1.0;
    float here = 2.0 * u_near * u_far / (u_far + u_near - z * (u_far - u_near));
    ivec2 last = textureSize(u_fog, 0) - 1;
    // Fog texel k holds the fog of pixel 2k; the gather between texels k and k + 1 gives the
    // depths of (0, 1), (1, 1), (1, 0) and (0, 0) from k (clamped at the last texel).
    ivec2 first = pixel / 2;
    vec2 f = vec2(pixel - first * 2) * 0.5;
    vec4 there = textureGather(u_fog_depth, (vec2(first) + 1.0) / vec2(last + 1), 0);
    vec4 bilinear = vec4((1.0 - f.x) * f.y, f.x * f.y, f.x * (1.0 - f.y),
                         (1.0 - f.x) * (1.0 - f.y));
    vec4 apart = abs(vec4(here) - there) / max(here, 1e-3);
    // With all four within 0.2 % of the pixel's depth the filtered read blends them (their fog
    // differs by less than their depths); across an edge the texel nearest in depth is read
    // alone, so fog does not bleed from the other side. Either way it is one read.
    vec2 at = vec2(first) + f + 0.5;
    if (max(max(apart.x, apart.y), max(apart.z, apart.w)) >= 2e-3) {
        const vec2 corner[4] = vec2[4](vec2(0.0, 1.0), vec2(1.0), vec2(1.0, 0.0), vec2(0.0));
        vec4 far_off = apart + step(bilinear, vec4(0.0)) * 1e30;
        int best = 3;
        for (int i = 0; i < 3; ++i) {
            best = far_off[i] < far_off[best] ? i : best;
        }
        at = min(vec2(first) + corner[best], vec2(last)) + 0.5;
    }
    vec4 fog = texture(u_fog, at / vec2(last + 1));
    float T = fog.a;
    // Where nothing was drawn the fog covers the clear colour by its opacity.
    float cover = c.a > 0.0 ? c.a : 1.0 - T;
    o_color = vec4(c.rgb * T + fog.rgb * cover, max(c.a, cover));
}
)";

const std::string volumetric_fog_composite_fragment =
    "#version 430 core\n" + volumetric_fog_composite_body;

// The picture blended with its history, reprojected by the depth and clamped to the current
// neighbourhood (the pixel and the four beside it) against ghosting. It is drawn into the next
// frame's history, which the passes after read as the picture.
const std::string taa_fragment = R"(#version 430 core
#extension GL_ARB_derivative_control : require
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_history;
uniform sampler2D u_depth;
// From this frame's clip space to the previous frame's.
uniform mat4 u_reprojection;
uniform int u_use_history;
void main() {
    // Each pixel and its neighbours are read whole through nearest filtering (the pass binds
    // the source a sampler that filters so), which costs the software rasteriser less than
    // fetches; at the picture's border the nearest texel within it stands in (clamped to the
    // edge). Of the pixels beside this one, the one in the same 2 x 2 block on each axis is
    // that pixel's own read (through the fine derivative), the one on the other side is read.
    vec2 texel = 1.0 / vec2(textureSize(u_source, 0));
    vec4 c = texture(u_source, v_uv);
    // 1 where the block's other pixel on the axis lies after this one, else -1.
    vec2 toward = 1.0 - 2.0 * vec2(ivec2(gl_FragCoord.xy) & 1);
    vec4 beside_x = c + dFdxFine(c) * toward.x;
    vec4 beside_y = c + dFdyFine(c) * toward.y;
    if (u_use_history == 0) {
        o_color = c;
        return;
    }
    vec4 other_x = texture(u_source, v_uv - vec2(toward.x * texel.x, 0.0));
    vec4 other_y = texture(u_source, v_uv - vec2(0.0, toward.y * texel.y));
    vec4 low = min(min(c, beside_x), min(beside_y, min(other_x, other_y)));
    vec4 high = max(max(c, beside_x), max(beside_y, max(other_x, other_y)));
    float z = texture(u_depth, v_uv).r;
    vec4 before = u_reprojection * vec4(v_uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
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
