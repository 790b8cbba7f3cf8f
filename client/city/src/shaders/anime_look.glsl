// The anime look over the lit picture, before tone mapping: ink lines where the depth bends,
// shading gathered into soft bands, a saturation boost and the city's glow on the night sky.
// u_values holds the camera's look: 0 ink, 1 line, 2 tone, 3 up, 4 sky.

const vec3 luma_weights = vec3(0.2126, 0.7152, 0.0722);
// The near plane the distances below are measured against.
const float look_near = 0.1;

// GL's 0..1 window depth as near over view depth: 0 on open sky (the cleared 1.0), larger
// nearer, linear across a flat surface on screen.
float near_over_depth(ivec2 pixel) {
    float window_depth = pass_window_depth(pixel);
    if (window_depth >= 1.0) {
        return 0.0;
    }
    float z = window_depth * 2.0 - 1.0;
    return look_near * (u_far + u_near - z * (u_far - u_near)) / (2.0 * u_near * u_far);
}

vec4 pass_color(vec2 uv) {
    vec4 ink = u_values[0];
    vec4 line = u_values[1];
    vec4 tone = u_values[2];
    vec4 up = u_values[3];
    vec4 sky = u_values[4];

    vec4 picture = pass_source(uv);
    vec3 colour = picture.rgb;

    // Lines on the nearer side of a bend or step in depth.
    ivec2 p = ivec2(gl_FragCoord.xy);
    int reach = max(1, int(round(line.x)));
    float c = near_over_depth(p);
    float l = near_over_depth(p - ivec2(reach, 0));
    float r = near_over_depth(p + ivec2(reach, 0));
    float u = near_over_depth(p + ivec2(0, reach));
    float d = near_over_depth(p - ivec2(0, reach));
    float nearest = max(c, max(max(l, r), max(u, d)));
    float bend = max(abs(l + r - 2.0 * c), abs(u + d - 2.0 * c)) / max(nearest, 1e-6);
    float edge = smoothstep(0.02, 0.06, bend);
    if (nearest - c > 0.004 * nearest) {
        edge = 0.0;
    }
    float metres = look_near / max(nearest, 1e-6);
    edge *= (1.0 - smoothstep(line.y, line.z, metres)) * ink.w;

    if (c > 0.0) {
        float brightness = max(dot(colour, luma_weights), 1e-5);
        float stops = log2(brightness) * tone.y;
        float banded = exp2((floor(stops) + smoothstep(0.3, 0.7, fract(stops))) / tone.y);
        float near_share = 1.0 - smoothstep(0.6 * line.y, line.z, look_near / max(c, 1e-6));
        colour *= mix(1.0, banded / brightness, line.w * near_share);
    } else {
        // uv runs up the picture here, so ndc y is 2 uv.y - 1.
        vec2 ndc = uv * 2.0 - 1.0;
        vec3 ray = normalize(vec3(ndc.x * tone.w * tone.z, ndc.y * tone.w, -1.0));
        float height = max(dot(ray, up.xyz), 0.0);
        float low = exp(-5.0 * height);
        colour += sky.rgb * low + sky.rgb * vec3(0.18, 0.35, 1.1) * 0.35 * (1.0 - low);
    }

    float grey = dot(colour, luma_weights);
    colour = max(mix(vec3(grey), colour, tone.x), vec3(0.0));
    colour = mix(colour, ink.rgb * grey * 0.35, edge);
    return vec4(colour, picture.a);
}
