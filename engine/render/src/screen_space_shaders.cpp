// GLSL of the screen-space effects. The view's projection is a perspective one: clip w is the
// distance along the view axis, so a ray's clip coordinates change evenly along it and the
// march steps through them with one addition per step.
#include "screen_space_shaders.hpp"

#include "pass_shaders.hpp"
#include "screen_space_targets.hpp"

namespace engine::render::shaders {

namespace {

const std::string lens = R"(
// A texel of the smaller textures stands for TEXEL_SPAN x TEXEL_SPAN full-resolution pixels.
#ifndef TEXEL_SPAN
#define TEXEL_SPAN 2
#endif
// The projection P as (P[0][0], P[1][1], P[2][0], P[2][1]) and (P[2][2], P[3][2]).
uniform vec4 u_lens;
uniform vec2 u_depth_terms;
// Where nothing was drawn the view distance is this or more.
const float nothing_drawn = 1e29;
// The distance along the view axis of a depth-buffer value is u_depth_terms.y over this, which
// is negative for every depth: comparisons with it need no division.
float depth_divisor(float z) {
    return z * 2.0 - 1.0 + u_depth_terms.x;
}
float view_distance(float z) {
    return u_depth_terms.y / depth_divisor(z);
}
// The view-space point at texture coordinates uv, d along the view axis.
vec3 view_point(vec2 uv, float d) {
    return vec3(d * (uv * 2.0 - 1.0 + u_lens.zw) / u_lens.xy, -d);
}
// The numerator of the screen place of p, before its division by the distance -p.z.
vec2 projected(vec3 p) {
    return vec2(u_lens.x * p.x, u_lens.y * p.y) + u_lens.zw * p.z;
}
// The full-resolution pixel that texel k stands for.
ivec2 pixel_of(ivec2 k, ivec2 full) {
    return min(k * TEXEL_SPAN, full - 1);
}
vec2 uv_of(ivec2 pixel, ivec2 full) {
    return (vec2(pixel) + 0.5) / vec2(full);
}
// The view distance at a pixel of a depth texture (of size full), huge where nothing was drawn.
// Read at the pixel's centre through nearest filtering, which costs the software rasteriser
// less than a fetch.
float distance_at(sampler2D depth, ivec2 pixel, ivec2 full) {
    float z = texture(depth, uv_of(pixel, full)).r;
    return z >= 1.0 ? 1e30 : view_distance(z);
}
// The view-space point of half-resolution texel k from the laid depth at its pixel.
vec3 texel_point(sampler2D depth, ivec2 k, ivec2 full) {
    ivec2 pixel = pixel_of(k, full);
    return view_point(uv_of(pixel, full), distance_at(depth, pixel, full));
}
// How a value steps towards the neighbours along x and y: of the two sides the one that
// changes less, so that a step at an edge does not count. (The inverse distance changes evenly
// across a plane on the screen.)
vec2 least_steps(float here, float left, float right, float down, float up) {
    float r = right - here;
    float l = here - left;
    float u = up - here;
    float d = here - down;
    return vec2(abs(r) < abs(l) ? r : l, abs(u) < abs(d) ? u : d);
}
// 1 for a sample `offset` away whose inverse distance `there` lies on the plane through this
// point, falling to 0 at 5 % off it: another surface.
float plane_weight(float here, vec2 steps, vec2 offset, float there) {
    float off = abs(there - (here + dot(steps, offset))) / here;
    return clamp(1.0 - off * 20.0, 0.0, 1.0);
}
)";

// The normal of a half-resolution texel's surface, for shaders that declare
// GL_ARB_derivative_control: every texel of a 2 x 2 quad computes its point p, and the
// differences across the quad give the point beside it on each axis without a read.
const std::string texel_normal_part = R"(
struct QuadSides {
    vec3 across;
    vec3 along;
};
// The point of the next texel minus that of the previous one within the quad, on x and y: to
// be taken before any texel of the quad is discarded.
QuadSides quad_sides(vec3 p) {
    return QuadSides(dFdxFine(p), dFdyFine(p));
}
// The normal, towards the camera, at point p of texel k from the neighbouring texels' points:
// on each axis the side whose distance is closer gives the cleaner normal at edges; at the
// picture's border the side within it. The side within the quad comes from `sides`, the other
// is read.
vec3 texel_normal(sampler2D depth, ivec2 k, ivec2 full, vec3 p, QuadSides sides) {
    ivec2 last = (full + TEXEL_SPAN - 1) / TEXEL_SPAN - 1;
    bool first_x = (k.x & 1) == 0;
    bool first_y = (k.y & 1) == 0;
    vec3 beside_x = texel_point(depth, first_x ? max(k - ivec2(1, 0), ivec2(0))
                                               : min(k + ivec2(1, 0), last), full);
    vec3 beside_y = texel_point(depth, first_y ? max(k - ivec2(0, 1), ivec2(0))
                                               : min(k + ivec2(0, 1), last), full);
    vec3 r = first_x ? sides.across : beside_x - p;
    vec3 l = first_x ? p - beside_x : sides.across;
    vec3 t = first_y ? sides.along : beside_y - p;
    vec3 b = first_y ? p - beside_y : sides.along;
    vec3 dx = k.x < last.x && (k.x == 0 || abs(r.z) < abs(l.z)) ? r : l;
    vec3 dy = k.y < last.y && (k.y == 0 || abs(t.z) < abs(b.z)) ? t : b;
    vec3 c = cross(dx, dy);
    float length2 = dot(c, c);
    vec3 n = length2 > 1e-30 && length2 < 1e30 ? c * inversesqrt(length2) : -normalize(p);
    return dot(n, p) > 0.0 ? -n : n;
}
)";

// What a pixel's surface reflects of the traced texels (before its coverage), for the pass that
// lays reflections over the picture, which declares `u_depth` itself.
const std::string reflected_light_part = R"(
#define TEXEL_SPAN 4
uniform sampler2D u_normals;
uniform sampler2D u_traced;
uniform mat4 u_view;
uniform vec2 u_max_roughness;
)" + lens + R"(
// Surfaces alone have normals; past the roughness range nothing is reflected.
bool reflects(vec4 normal_and_roughness) {
    vec4 nr = normal_and_roughness;
    return dot(nr.xyz, nr.xyz) >= 0.5 && nr.w < u_max_roughness.y;
}
// The four traced texels around a full-resolution pixel (each with its distance in alpha, 0
// where its surface does not reflect) and their bilinear weights there.
struct Traced {
    vec4 texel[4];
    vec4 bilinear;
};
Traced traced_around(ivec2 pixel) {
    ivec2 first = pixel / TEXEL_SPAN;
    vec2 f = vec2(pixel - first * TEXEL_SPAN) / float(TEXEL_SPAN);
    // Read at the texels' centres through nearest filtering, which costs the software
    // rasteriser less than fetches: past the last texel it gives the last (clamped to the edge).
    vec2 texel = 1.0 / vec2(textureSize(u_traced, 0));
    vec2 at = (vec2(first) + 0.5) * texel;
    Traced t;
    t.texel[0] = texture(u_traced, at);
    t.texel[1] = texture(u_traced, at + vec2(texel.x, 0.0));
    t.texel[2] = texture(u_traced, at + vec2(0.0, texel.y));
    t.texel[3] = texture(u_traced, at + texel);
    t.bilinear = vec4((1.0 - f.x) * (1.0 - f.y), f.x * (1.0 - f.y), (1.0 - f.x) * f.y, f.x * f.y);
    return t;
}
// Whether any of them met something lit: where none did, the pixel reflects nothing.
bool holds_light(Traced t) {
    vec3 sum = t.texel[0].rgb + t.texel[1].rgb + t.texel[2].rgb + t.texel[3].rgb;
    return dot(sum, vec3(1.0)) > 0.0;
}
// Their light at a pixel d away: each texel weighs by its bilinear weight times 1 where its
// distance is the pixel's, falling to 0 at 10 % off it (another surface), plus a little, so that
// a pixel unlike all four takes them evenly.
vec3 upsampled(Traced t, float d) {
    vec4 there = vec4(t.texel[0].a, t.texel[1].a, t.texel[2].a, t.texel[3].a);
    vec4 near = clamp(1.0 - abs(there - d) * (10.0 / d), 0.0, 1.0) + 1e-3;
    vec4 w = mix(vec4(0.0), t.bilinear * near, greaterThan(there, vec4(0.0)));
    vec3 sum = t.texel[0].rgb * w.x + t.texel[1].rgb * w.y + t.texel[2].rgb * w.z +
               t.texel[3].rgb * w.w;
    float weights = dot(w, vec4(1.0));
    return weights > 0.0 ? sum / weights : vec3(0.0);
}
// What the pixel's surface (normal and roughness nr, which reflects) reflects of them.
vec3 reflected_light(sampler2D depth, ivec2 pixel, vec4 nr, Traced traced) {
    ivec2 full = textureSize(depth, 0);
    float d = view_distance(texture(depth, uv_of(pixel, full)).r);
    vec3 seen = upsampled(traced, d);
    // The normals are laid of unit length, and the view turns them without changing that.
    vec3 n = mat3(u_view) * nr.xyz;
    vec3 towards_eye = -view_point(uv_of(pixel, full), d);
    float nv = clamp(dot(n, towards_eye) * inversesqrt(dot(towards_eye, towards_eye)), 0.0, 1.0);
    // (1 - nv)^5 in products, cheaper than a power.
    float x = 1.0 - nv;
    float x2 = x * x;
    float fresnel = 0.04 + 0.96 * (x2 * x2 * x);
    float smooth_share = 1.0 - smoothstep(u_max_roughness.x, u_max_roughness.y, nr.w);
    return seen * fresnel * smooth_share;
})";

}  // namespace

// The texel's distance and normal come from the laid depth at its pixel and its neighbours'
// (no pass of the distances first); the samples (in the tangent frame, scaled to the radius)
// turn per texel and the smoothing evens that out. They are compared with the full-resolution
// depth: half resolution would put a steep surface a pixel off in front of itself.
const std::string occlusion_fragment = R"(
#extension GL_ARB_derivative_control : require
out vec4 o_color;
uniform sampler2D u_depth;
uniform vec3 u_kernel[OCCLUSION_SAMPLES];
uniform float u_radius;
uniform float u_thickness;
)" + lens + texel_normal_part + R"(
void main() {
    ivec2 full = textureSize(u_depth, 0);
    ivec2 k = ivec2(gl_FragCoord.xy);
    float d = distance_at(u_depth, pixel_of(k, full), full);
    vec3 p = view_point(uv_of(pixel_of(k, full), full), d);
    QuadSides sides = quad_sides(p);
    // Where nothing was drawn the target keeps what it was cleared to: open, far away.
    if (d >= nothing_drawn) {
        discard;
    }
    vec3 n = texel_normal(u_depth, k, full, p, sides);
    vec3 helper = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    // The kernel turns by a quarter turn from texel to texel of each 2 x 2 block: the smoothing
    // over such a block takes all four turns.
    float turn = (float((k.x & 1) * 2 + ((k.x ^ k.y) & 1)) + 0.5) * 0.25;
    float angle = turn * 6.2831853;
    vec3 tangent = normalize(cross(helper, n));
    vec3 bitangent = cross(n, tangent);
    tangent = tangent * cos(angle) + bitangent * sin(angle);
    bitangent = cross(n, tangent);
    // A sample's place in pixels is its projection's numerator over its distance plus half the
    // picture, both linear in the sample's point: each is the point's plus the frame's axes'
    // weighed by the kernel.
    vec2 half_full = 0.5 * vec2(full);
    mat3x2 towards = mat3x2(projected(tangent) * half_full, projected(bitangent) * half_full,
                            projected(n) * half_full);
    vec3 away = -vec3(tangent.z, bitangent.z, n.z);
    vec2 at = projected(p) * half_full;
    float d_at = -p.z;
    // In front of the sample by more than `near`, but not by `far` or more: then it is another,
    // thin object. With the depth's distance there = u_depth_terms.y / divisor (the divisor is
    // negative), each test times the divisor needs no division.
    float near = 0.02 * u_radius;
    float far = u_thickness + u_radius;
    vec2 texel = 1.0 / vec2(full);
    float occluded = 0.0;
    for (int i = 0; i < OCCLUSION_SAMPLES; ++i) {
        vec3 k = u_kernel[i];
        float distance = d_at + dot(away, k);
        vec2 place = (at + towards * k) * (1.0 / distance) + half_full;
        bool inside = all(greaterThanEqual(place, vec2(0.0))) &&
                      all(lessThanEqual(place, vec2(full)));
        // The depth is read whole from the pixel that covers the place, at its centre through
        // nearest filtering (clamped to the edge), which costs less than a fetch. Outside the
        // picture what is read does not count.
        float z = texture(u_depth, (floor(place) + 0.5) * texel).r;
        float divisor = depth_divisor(z);
        bool in_front = (distance - near) * divisor < u_depth_terms.y &&
                        (distance - far) * divisor > u_depth_terms.y;
        occluded += inside && in_front ? 1.0 : 0.0;
    }
    o_color = vec4(1.0 - occluded / float(OCCLUSION_SAMPLES), d, 0.0, 0.0);
}
)";

// Over the 2 x 2 texels that end at this one, those on the plane of this one (its steps towards
// the texels beside it, of the two sides on each axis the one that changes less); occlusion and
// distance in, and out. With CARRY_CONTACT the texel's contact shadows go out beside them, one
// bit a light (light i adds 2^i where lit).
const std::string occlusion_smooth_body = R"(
out vec4 o_color;
uniform sampler2D u_source;
#ifdef CARRY_CONTACT
uniform sampler2D u_contact;
#endif
)" + lens + R"(
// The texel `offset` from this one, read at its centre through nearest filtering: past the
// edges it gives the last (clamped to the edge), for less work than a fetch.
vec2 taken_at(vec2 offset, vec2 texel) {
    return texture(u_source, (gl_FragCoord.xy + offset) * texel).rg;
}
void main() {
    vec2 texel = 1.0 / vec2(textureSize(u_source, 0));
    const vec2 block[4] = vec2[4](vec2(0.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, -1.0),
                                  vec2(-1.0, -1.0));
    vec2 taken[4];
    float inverse[4];
    for (int i = 0; i < 4; ++i) {
        taken[i] = taken_at(block[i], texel);
        inverse[i] = 1.0 / taken[i].y;
    }
    float here = inverse[0];
    float right = 1.0 / taken_at(vec2(1.0, 0.0), texel).y;
    float up = 1.0 / taken_at(vec2(0.0, 1.0), texel).y;
    vec2 steps = least_steps(here, inverse[1], right, inverse[2], up);
    float sum = 0.0;
    float weights = 0.0;
    for (int i = 0; i < 4; ++i) {
        float w = plane_weight(here, steps, block[i], inverse[i]);
        sum += taken[i].x * w;
        weights += w;
    }
    float contact = 0.0;
#ifdef CARRY_CONTACT
    contact = texture(u_contact, gl_FragCoord.xy * texel).z;
#endif
    o_color = vec4(weights > 0.0 ? sum / weights : 1.0, taken[0].y, contact, 0.0);
}
)";

const std::string occlusion_smooth_fragment = "#version 430 core\n" + occlusion_smooth_body;
const std::string occlusion_smooth_contact_fragment =
    "#version 430 core\n#define CARRY_CONTACT\n" + occlusion_smooth_body;

// Each texel's four from it to the next on both axes (clamped to the last), each as its distance
// in half precision (low 16 bits), its occlusion in 12 bits and its contact bits in the top 4.
const std::string screen_pack_fragment = R"(#version 430 core
out uvec4 o_packed;
uniform sampler2D u_source;
// The texel `offset` from this one, read at its centre through nearest filtering: past the
// last it gives the last (clamped to the edge), for less work than a fetch.
uint pack_texel(vec2 offset, vec2 texel) {
    vec4 t = texture(u_source, (gl_FragCoord.xy + offset) * texel);
    uint occlusion = uint(clamp(t.x, 0.0, 1.0) * 4095.0 + 0.5);
    return (packHalf2x16(vec2(t.y, 0.0)) & 0xffffu) | (occlusion << 16) | (uint(t.z) << 28);
}
void main() {
    vec2 texel = 1.0 / vec2(textureSize(u_source, 0));
    o_packed = uvec4(pack_texel(vec2(0.0), texel), pack_texel(vec2(1.0, 0.0), texel),
                     pack_texel(vec2(0.0, 1.0), texel), pack_texel(vec2(1.0), texel));
}
)";

// Marched from the point towards each light through the laid depth, one bit a light set where
// lit, beside the texel's distance as the occlusion has it; the texel's distance and normal come
// from the laid depth too. The march runs in pixels times the distance (the screen place is
// their first two over the third) and compares inverse distances, which need no division.
const std::string contact_shadows_fragment = R"(#version 430 core
#extension GL_ARB_derivative_control : require
out vec4 o_color;
uniform sampler2D u_depth;
uniform mat4 u_projection;
uniform int u_lights;
// In view space, one step towards each light, and the light's bit.
uniform vec3 u_step[4];
uniform float u_bit[4];
uniform int u_steps;
uniform float u_thickness;
)" + lens + texel_normal_part + R"(
void main() {
    ivec2 k = ivec2(gl_FragCoord.xy);
    ivec2 full = textureSize(u_depth, 0);
    float d = distance_at(u_depth, pixel_of(k, full), full);
    vec3 p = view_point(uv_of(pixel_of(k, full), full), d);
    QuadSides sides = quad_sides(p);
    // Where nothing was drawn the target keeps what it was cleared to: lit.
    if (d >= nothing_drawn) {
        discard;
    }
    float bits = 15.0;
    // The depth is read at the nearest pixel: on a surface seen at a slant, the point's own
    // surface there lies in front of the point marched. What lies on the point's plane at that
    // pixel's centre is that surface and stands in nobody's way.
    vec3 n = texel_normal(u_depth, k, full, p, sides);
    // The inverse distance of the laid depth z is z * inverse_depth.x + inverse_depth.y.
    vec2 inverse_depth = vec2(2.0, u_depth_terms.x - 1.0) / u_depth_terms.y;
    // The plane's inverse distance along the ray of a pixel's centre: n . view_point(uv, 1)
    // over the plane's n . p, linear in the pixel's index. Negative where that ray meets the
    // plane behind the camera, where no laid depth lies on it.
    float plane = dot(n, p);
    vec2 plane_per_pixel = 2.0 * n.xy / (u_lens.xy * vec2(full) * plane);
    float plane_at_0 = (dot(n.xy, (u_lens.zw - 1.0) / u_lens.xy) - n.z) / plane +
                       dot(plane_per_pixel, vec2(0.5));
    vec2 half_full = 0.5 * vec2(full);
    vec4 from = u_projection * vec4(p, 1.0);
    vec3 start = vec3((from.xy + from.w) * half_full, from.w);
    vec2 texel = 1.0 / vec2(full);
    for (int i = 0; i < u_lights; ++i) {
        vec4 towards = u_projection * vec4(u_step[i], 0.0);
        vec3 step = vec3((towards.xy + towards.w) * half_full, towards.w);
        vec3 c = start;
        for (int s = 0; s < u_steps; ++s) {
            c += step;
            // The pixel that covers the screen place (its index rounded towards zero): past the
            // picture's edges the march ends, lit. The depth is read whole from it, at its
            // centre through nearest filtering, for less work than a fetch.
            vec2 at = trunc(c.xy * (1.0 / c.z));
            if (!all(greaterThanEqual(at, vec2(0.0))) || !all(lessThan(at, vec2(full)))) {
                break;
            }
            // The laid depth's inverse distance there.
            float there = texture(u_depth, (at + 0.5) * texel).r * inverse_depth.x +
                          inverse_depth.y;
            float on_plane = dot(plane_per_pixel, at) + plane_at_0;
            bool own = abs(on_plane - there) <= 0.01 * on_plane;
            // Behind the laid depth by more than 0.01 and less than the thickness.
            if ((c.z - 0.01) * there > 1.0 && (c.z - u_thickness) * there < 1.0 && !own) {
                bits -= u_bit[i];
                break;
            }
        }
    }
    o_color = vec4(1.0, d, bits, 0.0);
}
)";

// A march along the reflected ray in view space (through its clip coordinates), then bisection
// between the last point in front of the depth and the first behind it. A texel whose surface
// reflects keeps its distance in alpha (0 for the others) and what the ray meets in colour
// (none where it meets nothing).
const std::string reflections_trace_fragment = R"(#version 430 core
#define TEXEL_SPAN 4
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_depth;
uniform sampler2D u_normals;
uniform mat4 u_projection;
uniform mat4 u_view;
uniform vec2 u_min_roughness;
uniform vec2 u_max_roughness;
uniform float u_thickness;
uniform int u_steps;
// Step i ends at this share of the reach.
uniform float u_march[256];
uniform vec2 u_edge_fadeout;
uniform int u_bisections;
uniform int u_secant;
)" + lens + R"(
vec4 from;
vec4 along;
vec2 screen_at(float t) {
    vec4 c = from + along * t;
    return c.xy / c.w * 0.5 + 0.5;
}
ivec2 full;
// The depth at screen place uv, of the texel that covers it (the laid depth is filtered
// nearest, which costs the software rasteriser less than a fetch).
float depth_at(vec2 uv) {
    return texture(u_depth, uv).r;
}
// How far behind the picture's depth the ray lies at t (positive: behind).
float behind(float t) {
    vec4 c = from + along * t;
    return c.w - view_distance(depth_at(c.xy / c.w * 0.5 + 0.5));
}
void main() {
    full = textureSize(u_depth, 0);
    ivec2 pixel = pixel_of(ivec2(gl_FragCoord.xy), full);
    vec4 c = texelFetch(u_source, pixel, 0);
    vec2 here = uv_of(pixel, full);
    vec4 nr = texture(u_normals, here);
    float roughness = nr.w;
    // A texel that does not reflect keeps what the target was cleared to: nothing.
    if (c.a <= 0.0 || dot(nr.xyz, nr.xyz) < 0.5 || roughness >= u_max_roughness.y) {
        discard;
    }
    float distance = view_distance(texture(u_depth, here).r);
    vec3 p = view_point(here, distance);
    vec3 n = normalize(mat3(u_view) * nr.xyz);
    vec3 r = reflect(normalize(p), n);
    from = u_projection * vec4(p, 1.0);
    along = u_projection * vec4(r, 0.0);
    // Rays reach as far as the point is from the camera.
    float reach = max(-p.z, 1.0);
    float front = 0.0;
    float back = 0.0;
    // How far behind the depth the ray lies at front and back (the point itself is on it),
    // kept as the march has it, times the depth's divisor, with that divisor.
    vec2 front_scaled = vec2(0.0, -1.0);
    float behind_back = 0.0;
    bool found = false;
    for (int i = 0; i < u_steps; ++i) {
        float t = u_march[i] * reach;
        vec4 q = from + along * t;
        vec2 uv = q.xy / q.w * 0.5 + 0.5;
        if (q.w < 0.01 || any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
            break;
        }
        // Behind the depth by no more than the surface's thickness and what the ray went in
        // depth over the step: it may have passed into the surface anywhere along the step,
        // and the refinement below finds where.
        // How far behind the depth, times the depth's (negative) divisor.
        float divisor = depth_divisor(depth_at(uv));
        float d = q.w * divisor - u_depth_terms.y;
        if (d < 0.0 && d > (u_thickness + abs(along.w) * (t - front)) * divisor) {
            back = t;
            behind_back = d / divisor;
            found = true;
            break;
        }
        front = t;
        front_scaled = vec2(d, divisor);
    }
    // A texel whose ray meets nothing keeps its distance alone.
    vec4 none = vec4(0.0, 0.0, 0.0, distance);
    if (!found) {
        o_color = none;
        return;
    }
    float behind_front = front_scaled.x / front_scaled.y;
    for (int k = 0; k < u_bisections; ++k) {
        float m = (front + back) * 0.5;
        float there = behind(m);
        if (there > 0.0) {
            back = m;
            behind_back = there;
        } else {
            front = m;
            behind_front = there;
        }
    }
    float hit = back;
    if (u_secant != 0) {
        float da = behind_front;
        float db = behind_back;
        hit = mix(front, back, clamp(da / min(da - db, -1e-5), 0.0, 1.0));
    }
    // Where the ray passed behind the surface by more than its thickness, it went behind a thin
    // object rather than into it.
    if (abs(behind(hit)) >= u_thickness) {
        o_color = none;
        return;
    }
    vec2 uv = screen_at(hit);
    // Below the first range the reflection is a mirror (the four taps meet at the point hit); in
    // it, it takes the picture around, up to two pixels off on each axis.
    float blur = smoothstep(u_min_roughness.x, u_min_roughness.y, roughness) * 2.0;
    vec2 texel = blur / vec2(full);
    vec4 seen = (texture(u_source, uv + texel) + texture(u_source, uv - texel) +
                 texture(u_source, uv + vec2(texel.x, -texel.y)) +
                 texture(u_source, uv + vec2(-texel.x, texel.y))) * 0.25;
    float edge = 1.0;
    if (u_edge_fadeout.y > 0.0) {
        vec2 from_edge = min(uv, 1.0 - uv);
        edge = smoothstep(u_edge_fadeout.x, u_edge_fadeout.y, min(from_edge.x, from_edge.y));
    }
    o_color = vec4(seen.rgb / max(seen.a, 1e-4) * seen.a * edge, distance);
}
)";

// A block's pixels read the traced texels from the one of its first pixel to the one past that
// of its last on each axis (traced_around): the block is reached where one of them met
// something lit.
const std::string reflections_blocks_fragment = R"(#version 430 core
#define BLOCK_TEXELS )" + std::to_string(reflection_block / 4) +
                                                R"(
out vec4 o_color;
uniform sampler2D u_traced;
void main() {
    ivec2 first = ivec2(gl_FragCoord.xy) * BLOCK_TEXELS;
    ivec2 last = textureSize(u_traced, 0) - 1;
    vec3 met = vec3(0.0);
    for (int y = 0; y <= BLOCK_TEXELS; ++y) {
        for (int x = 0; x <= BLOCK_TEXELS; ++x) {
            met += texelFetch(u_traced, min(first + ivec2(x, y), last), 0).rgb;
        }
    }
    o_color = vec4(dot(met, vec3(1.0)) > 0.0 ? 1.0 : 0.0);
}
)";

// A point the size of a block over each block of the picture that the traced reflections
// reach, none over the others: the software rasteriser fills a point's square without cutting
// it along a diagonal as it would two triangles, and shades no pixel outside the squares. The
// viewport spans whole blocks, past the picture's right and top edges where its sides are no
// multiple of a block, so that every point's centre lies in it.
const std::string reflections_blocks_vertex = R"(#version 430 core
uniform sampler2D u_blocks;
void main() {
    ivec2 blocks = textureSize(u_blocks, 0);
    ivec2 block = ivec2(gl_VertexID % blocks.x, gl_VertexID / blocks.x);
    bool reached = texelFetch(u_blocks, block, 0).r > 0.0;
    // A block not reached: its point lies outside the view, and is left out.
    gl_Position = reached ? vec4((vec2(block) + 0.5) / vec2(blocks) * 2.0 - 1.0, 0.0, 1.0)
                          : vec4(2.0, 2.0, 0.0, 1.0);
}
)";

// Of the traced texels around each reflecting pixel, those at its distance weigh; the pixel's
// own normal and roughness give the share reflected. Drawn over the picture with blending that
// adds the light times the picture's alpha (its coverage), so a pixel that reflects nothing is
// left alone.
const std::string reflections_fragment = R"(#version 430 core
out vec4 o_color;
uniform sampler2D u_depth;
)" + reflected_light_part + R"(
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 nr = texture(u_normals, gl_FragCoord.xy / vec2(textureSize(u_normals, 0)));
    Traced traced = traced_around(pixel);
    if (!reflects(nr) || !holds_light(traced)) {
        discard;
    }
    vec3 light = reflected_light(u_depth, pixel, nr, traced);
    if (light == vec3(0.0)) {
        discard;
    }
    o_color = vec4(light, 0.0);
}
)";

}  // namespace engine::render::shaders
