/*
 * Holds the two shader sources that draw all kinds of UI quad in one program. The vertex shader
 * places corners and passes the quad's description through, and the fragment shader works out
 * shape, paint and clipping per pixel from it. Attribute locations, kind numbers and texture
 * bindings are agreed with the renderer that fills the vertices, so a change on one side needs the
 * same change on the other.
 */
#pragma once
// GLSL of the UI pass.

namespace engine::ui::gl {

// Positions arrive in pixels with y down and become clip coordinates with y up: in an 800 by 600
// viewport, (400, 150) maps to (0, 0.5). Only the local position and uv are interpolated. The rest
// is equal at all four corners and passed flat, so every pixel gets the exact values.
inline constexpr const char* vertex_shader = R"(#version 430 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec2 a_half;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_fill0;
layout(location = 5) in vec4 a_fill1;
layout(location = 6) in vec4 a_fill_grad;
layout(location = 7) in vec4 a_border0;
layout(location = 8) in vec4 a_border1;
layout(location = 9) in vec4 a_border_grad;
layout(location = 10) in vec4 a_radius;
layout(location = 11) in vec4 a_border;
layout(location = 12) in vec4 a_params;
layout(location = 13) in vec4 a_clip;
uniform vec2 u_viewport;
out vec2 v_local;
flat out vec2 v_half;
out vec2 v_uv;
flat out vec4 v_fill0;
flat out vec4 v_fill1;
flat out vec4 v_fill_grad;
flat out vec4 v_border0;
flat out vec4 v_border1;
flat out vec4 v_border_grad;
flat out vec4 v_radius;
flat out vec4 v_border;
flat out vec4 v_params;
flat out vec4 v_clip;
void main() {
    vec2 ndc = a_pos / u_viewport * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
    v_local = a_local;
    v_half = a_half;
    v_uv = a_uv;
    v_fill0 = a_fill0;
    v_fill1 = a_fill1;
    v_fill_grad = a_fill_grad;
    v_border0 = a_border0;
    v_border1 = a_border1;
    v_border_grad = a_border_grad;
    v_radius = a_radius;
    v_border = a_border;
    v_params = a_params;
    v_clip = a_clip;
}
)";

// Flips gl_FragCoord to y down before clipping, whose right and bottom edges are exclusive. Edges
// fade over one pixel through 0.5 - d, where d is negative inside the shape. A box mixes border
// and fill by an inner box: borders of 2 shrink each half size by 2 and a radius of 8 to 6. In
// paint, t runs from 0 to 1 along the gradient: direction (1, 0) in a box 100 wide puts x = -25 at
// 0.25. A piece includes its start but not its end, so adjoining pieces do not overlap.
inline constexpr const char* fragment_shader = R"(#version 430 core
in vec2 v_local;
flat in vec2 v_half;
in vec2 v_uv;
flat in vec4 v_fill0;
flat in vec4 v_fill1;
flat in vec4 v_fill_grad;
flat in vec4 v_border0;
flat in vec4 v_border1;
flat in vec4 v_border_grad;
flat in vec4 v_radius;
flat in vec4 v_border;
flat in vec4 v_params;
flat in vec4 v_clip;
uniform vec2 u_viewport;
layout(binding = 0) uniform sampler2D u_atlas;
layout(binding = 1) uniform sampler2D u_image;
out vec4 o_color;

// Signed distance to a box with per-corner radii (top-left, top-right, bottom-right,
// bottom-left), y down.
float rounded_box(vec2 p, vec2 half_size, vec4 r) {
    float radius = p.x < 0.0 ? (p.y < 0.0 ? r.x : r.w) : (p.y < 0.0 ? r.y : r.z);
    vec2 q = abs(p) - half_size + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

// One piece of a gradient: from c0 at g.z to c1 at g.w along direction g.xy; `open` says
// whether it also covers the line before its start (1) and after its end (2).
vec4 paint(vec4 c0, vec4 c1, vec4 g, vec2 p, float open) {
    float len = abs(2.0 * v_half.x * g.x) + abs(2.0 * v_half.y * g.y);
    float t = (dot(p, g.xy) + 0.5 * len) / max(len, 1e-3);
    int ends = int(open + 0.5);
    if ((t < g.z && (ends & 1) == 0) || (t >= g.w && (ends & 2) == 0)) {
        return vec4(0.0);
    }
    t = clamp((t - g.z) / max(g.w - g.z, 1e-4), 0.0, 1.0);
    return mix(c0, c1, t);
}

void main() {
    vec2 frag = vec2(gl_FragCoord.x, u_viewport.y - gl_FragCoord.y);
    if (frag.x < v_clip.x || frag.y < v_clip.y || frag.x >= v_clip.z || frag.y >= v_clip.w) {
        discard;
    }
    int kind = int(v_params.x + 0.5);
    if (kind == 2) {  // glyph: coverage from the atlas, uv in atlas pixels
        float coverage = texture(u_atlas, v_uv / vec2(textureSize(u_atlas, 0))).r;
        o_color = vec4(v_fill0.rgb, v_fill0.a * coverage);
        return;
    }
    float d = rounded_box(v_local, v_half, v_radius);
    if (kind == 3) {  // image, clipped to the rounded box
        o_color = texture(u_image, v_uv) * v_fill0;
        o_color.a *= clamp(0.5 - d, 0.0, 1.0);
        return;
    }
    if (kind == 1) {  // shadow
        float blur = v_params.y;
        float a = blur > 0.0 ? 1.0 - smoothstep(-blur, blur, d) : clamp(0.5 - d, 0.0, 1.0);
        o_color = vec4(v_fill0.rgb, v_fill0.a * a);
        return;
    }
    float outer = clamp(0.5 - d, 0.0, 1.0);
    vec2 inner_half = v_half - 0.5 * vec2(v_border.x + v_border.z, v_border.y + v_border.w);
    vec2 inner_center = 0.5 * vec2(v_border.x - v_border.z, v_border.y - v_border.w);
    float widest = max(max(v_border.x, v_border.y), max(v_border.z, v_border.w));
    vec4 inner_radius = max(v_radius - widest, 0.0);
    float inner = 1.0;
    if (widest > 0.0) {
        inner = clamp(0.5 - rounded_box(v_local - inner_center, inner_half, inner_radius), 0.0, 1.0);
    }
    vec4 fill = paint(v_fill0, v_fill1, v_fill_grad, v_local, v_params.z);
    vec4 border = paint(v_border0, v_border1, v_border_grad, v_local, v_params.w);
    vec4 c = mix(border, fill, inner);
    o_color = vec4(c.rgb, c.a * outer);
}
)";

}  // namespace engine::ui::gl
