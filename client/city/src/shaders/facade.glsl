// Facade: turns a unit cube scaled to a building's mass into that building. Everything comes from
// the cube's transform, so one material serves every cube of a colour. Reads
// extension.values[0] (glow: lit room, sign, lit share) and values[1] (look: room, pastel tint).

float fc_h1(float p) { return fract(sin(127.1 * p + 31.7) * 43758.5453); }
float fc_h2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

// Which of six colours a hash picks.
int fc_pick6(float k) { return min(int(floor(fract(k) * 6.0)), 5); }

// Neon colours: sRGB, then the same six in linear light (each channel raised to 2.2 here
// rather than per pixel).
const vec3 fc_neons[12] = vec3[12](
    vec3(0.10, 0.90, 1.00), vec3(1.00, 0.25, 0.70), vec3(1.00, 0.85, 0.20),
    vec3(0.62, 0.38, 1.00), vec3(0.30, 1.00, 0.68), vec3(1.00, 0.52, 0.18),
    vec3(0.00631, 0.79311, 1.00000), vec3(1.00000, 0.04737, 0.45626),
    vec3(1.00000, 0.69939, 0.02899), vec3(0.34935, 0.11899, 1.00000),
    vec3(0.07074, 1.00000, 0.42807), vec3(1.00000, 0.23725, 0.02299));
vec3 fc_neon(float k) { return fc_neons[fc_pick6(k)]; }
vec3 fc_neon_linear(float k) { return fc_neons[6 + fc_pick6(k)]; }

// Pastel wall tints (sRGB 0.93 0.87 0.74, 0.93 0.76 0.78, 0.72 0.88 0.82, 0.70 0.82 0.94,
// 0.92 0.93 0.95, 0.42 0.47 0.56), in linear light.
const vec3 fc_pastels_linear[6] = vec3[6](
    vec3(0.85244, 0.73611, 0.51560), vec3(0.85244, 0.54675, 0.57891),
    vec3(0.48544, 0.75485, 0.64623), vec3(0.45626, 0.64623, 0.87273),
    vec3(0.83240, 0.85244, 0.89329), vec3(0.14830, 0.18994, 0.27926));
vec3 fc_pastel_linear(float k) { return fc_pastels_linear[fc_pick6(k)]; }

// 1 inside [lo, hi] with edges one footprint soft.
float fc_band(float x, float lo, float hi, float fp) {
    float w = max(fp, 0.002);
    return smoothstep(lo - w, lo + w, x) * (1.0 - smoothstep(hi - w, hi + w, x));
}

// Joint lines of a period: 1 on a line of the width; towards the line's share of the period as
// the period shrinks to a pixel, so distant joints neither shimmer nor vanish.
float fc_lines(float x, float period, float width, float fp) {
    float d = abs(fract(x / period + 0.5) - 0.5) * period;
    float line = 1.0 - smoothstep(0.5 * width, 0.5 * width + max(fp, 0.001), d);
    return mix(line, width / period, smoothstep(0.5, 1.5, fp / period));
}

// The room behind a window: a box `depth` deep entered at (a, b) of a w x h opening along the
// view direction given in (along, up, into) axes.
vec3 fc_room(vec2 ab, vec2 wh, vec3 dir, float key, out float ceiling_light) {
    const float depth = 4.0;
    vec3 d = vec3(dir.xy, max(dir.z, 0.05));
    float tx = d.x > 0.0 ? (wh.x - ab.x) / d.x : (d.x < 0.0 ? -ab.x / d.x : 1e6);
    float ty = d.y > 0.0 ? (wh.y - ab.y) / d.y : (d.y < 0.0 ? -ab.y / d.y : 1e6);
    float tz = depth / d.z;
    float t = min(min(tx, ty), tz);
    vec3 hit = vec3(ab, 0.0) + d * t;
    vec3 paper = mix(vec3(0.82, 0.76, 0.66), vec3(0.70, 0.74, 0.78), fc_h1(key * 3.1));
    vec3 col;
    ceiling_light = 0.0;
    if (t == tz) {
        col = paper;
        // A piece of furniture against the back wall.
        float fx = fc_h1(key * 5.3) * 0.6 * wh.x;
        if (hit.x > fx && hit.x < fx + 0.35 * wh.x && hit.y < 0.45 * wh.y)
            col = mix(vec3(0.35, 0.22, 0.14), vec3(0.25, 0.30, 0.36), fc_h1(key * 7.7));
    } else if (t == ty) {
        if (d.y > 0.0) {
            col = vec3(0.86);
            float lz = abs(hit.z - 1.6);
            float lx = abs(hit.x - 0.5 * wh.x);
            ceiling_light = step(lz, 0.5) * step(lx, 0.3 * wh.x);
        } else {
            col = vec3(0.40, 0.32, 0.26);
        }
    } else {
        col = paper * 0.85;
    }
    return col * mix(1.0, 0.5, clamp(hit.z / depth, 0.0, 1.0));
}

void extend_surface(inout Surface s) {
    vec4 glow = extension.values[0];
    vec4 look = extension.values[1];
    // Taken before any branch: derivatives need every pixel of the quad.
    float footprint = max(max(length(dFdx(s.world_position)), length(dFdy(s.world_position))), 1e-4);

    vec3 ax = s.model[0].xyz;
    vec3 ay = s.model[1].xyz;
    vec3 az = s.model[2].xyz;
    vec3 origin = s.model[3].xyz;
    vec3 size = vec3(length(ax), length(ay), length(az));
    ax /= size.x;
    ay /= size.y;
    az /= size.z;
    vec3 rel = s.world_position - origin;
    vec3 p = vec3(dot(rel, ax), dot(rel, ay), dot(rel, az));
    vec3 nc = vec3(dot(s.normal, ax), dot(s.normal, ay), dot(s.normal, az));
    float seed = fc_h2(vec2(floor(0.37 * origin.x) + floor(size.y),
                            floor(0.37 * origin.z) + floor(size.x + size.z)));
    float night = glow.z;

    vec3 tint = fc_pastel_linear(fc_h1(seed * 7.31));
    vec3 wall = mix(s.base_color.rgb, tint, look.y) * mix(1.0, 0.42, night);
    vec3 emissive = vec3(0.0);
    float rough = 0.85;
    // The share of glass in the pixel, which reflects more than the wall.
    float glazing = 0.0;

    if (abs(nc.y) > 0.5) {
        // Roof (the bottom face is never seen from the street).
        vec2 r = vec2(p.x + 0.5 * size.x, p.z + 0.5 * size.z);
        vec2 span = size.xz;
        vec3 col;
        if (nc.y < 0.0) {
            col = wall * 0.5;
        } else if (size.y < 6.0) {
            // Roof tiles (sRGB 0.55 0.22 0.16, 0.30 0.30 0.32, 0.45 0.32 0.22, 0.24 0.34 0.30)
            // in linear light.
            vec3 tiles[4] = vec3[4](vec3(0.26841, 0.03575, 0.01774), vec3(0.07074, 0.07074, 0.08153),
                                    vec3(0.17261, 0.08153, 0.03575), vec3(0.04330, 0.09317, 0.07074));
            col = tiles[int(floor(fc_h1(seed * 2.9) * 3.999))];
            col *= 1.0 - 0.35 * fc_lines(r.y, 0.45, 0.05, footprint);
            col *= 1.0 - 0.4 * fc_band(r.x, 0.5 * span.x - 0.12, 0.5 * span.x + 0.12, footprint);
            col *= mix(1.0, 0.42, night);
            rough = 0.7;
        } else {
            col = mix(vec3(0.30, 0.30, 0.29), wall * 0.6, 0.35);
            col *= 0.9 + 0.2 * mix(fc_h2(floor(r * 4.0)), 0.5, smoothstep(0.1, 0.3, footprint));
            float edge = min(min(r.x, span.x - r.x), min(r.y, span.y - r.y));
            if (edge < 0.45) {
                col = wall * 0.86;
            } else if (min(span.x, span.y) >= 6.0) {
                vec2 cell = floor(r / 5.0);
                vec2 inside = r - cell * 5.0;
                float unit = fc_h2(cell + seed * 13.0);
                if (unit > 0.58 && edge > 1.4 && all(greaterThan(inside, vec2(1.2))) &&
                    all(lessThan(inside, vec2(3.8)))) {
                    col = vec3(0.52, 0.53, 0.54) * mix(1.0, 0.6, night);
                    if (unit >= 0.8 && length(inside - 2.5) < 0.9)
                        col *= 1.0 - 0.5 * fc_lines(length(inside - 2.5), 0.18, 0.06, footprint);
                }
            }
            if (span.x > 17.0 && span.y > 17.0 && fc_h1(seed * 19.3) < 0.3) {
                vec2 c = r - 0.5 * span;
                float d = length(c);
                vec3 neon = fc_neon_linear(seed * 23.7);
                if (d < 6.3) col = vec3(0.08);
                float ring = fc_band(d, 5.0, 5.5, footprint);
                float bars = fc_band(abs(c.x), 1.3, 1.7, footprint) * fc_band(c.y, -2.2, 2.2, footprint);
                float crossbar = fc_band(c.y, -0.2, 0.2, footprint) * fc_band(c.x, -1.5, 1.5, footprint);
                float lit = max(ring, max(bars, crossbar));
                col = mix(col, neon * 0.5, lit);
                emissive += neon * lit * 0.9 * glow.y;
            }
        }
        s.base_color.rgb = col;
        s.emissive = emissive;
        s.roughness = rough;
        s.metallic = 0.0;
        s.reflectance = 0.3;
        return;
    }

    // Wall frame: u along the wall, h up it, metres from its lower left corner.
    int side;
    float u;
    float wide;
    vec3 along;
    if (abs(nc.x) > abs(nc.z)) {
        side = nc.x > 0.0 ? 0 : 2;
        along = nc.x > 0.0 ? -az : az;
        u = (nc.x > 0.0 ? -p.z : p.z) + 0.5 * size.z;
        wide = size.z;
    } else {
        side = nc.z > 0.0 ? 1 : 3;
        along = nc.z > 0.0 ? ax : -ax;
        u = (nc.z > 0.0 ? p.x : -p.x) + 0.5 * size.x;
        wide = size.x;
    }
    float h = p.y + 0.5 * size.y;
    float tall = size.y;
    bool grounded = origin.y - 0.5 * size.y < 1.5;
    float side_key = seed * 41.0 + float(side) * 7.13;

    // Cladding.
    float kind_hash = fc_h1(seed * 11.7);
    int kind;  // 0 brick, 1 panels, 2 concrete, 3 ribbed metal
    if (tall > 30.0)
        kind = kind_hash < 0.25 ? 2 : (kind_hash > 0.7 ? 3 : 1);
    else
        kind = kind_hash < 0.5 ? 0 : (kind_hash > 0.8 ? 2 : 1);
    float joint_h = 0.0;
    float joint_u = 0.0;
    float shade = 1.0;
    if (kind == 0) {
        float course = floor(h / 0.075);
        float brick = floor((u + mod(course, 2.0) * 0.11) / 0.22);
        joint_h = fc_lines(h, 0.075, 0.012, footprint);
        joint_u = fc_lines(u + mod(course, 2.0) * 0.11, 0.22, 0.012, footprint) * (1.0 - joint_h);
        shade = mix(0.85 + 0.3 * fc_h2(vec2(course, brick) + seed), 1.0, smoothstep(0.05, 0.15, footprint));
        rough = 0.9;
    } else if (kind == 1) {
        joint_h = fc_lines(h, 0.6, 0.02, footprint);
        joint_u = fc_lines(u, 1.2, 0.02, footprint);
        shade = mix(0.9 + 0.2 * fc_h2(floor(vec2(u / 1.2, h / 0.6)) + seed), 1.0,
                    smoothstep(0.4, 1.2, footprint));
        rough = 0.55;
    } else if (kind == 2) {
        joint_h = 0.5 * fc_lines(h, 0.4, 0.01, footprint);
        float tie = fc_band(fract(u / 1.2 + 0.5), 0.49, 0.51, footprint / 1.2) *
                    fc_band(fract(h / 1.2 + 0.5), 0.49, 0.51, footprint / 1.2);
        shade = 1.0 - 0.4 * tie;
        rough = 0.88;
    } else {
        joint_u = fc_lines(u, 0.3, 0.05, footprint);
        rough = 0.42;
    }
    float mottle = mix(0.92 + 0.16 * fc_h2(floor(vec2(u, h) / 2.7) + seed * 3.0), 1.0,
                       smoothstep(1.0, 3.0, footprint));
    float streak = 1.0 - 0.12 * smoothstep(tall - 4.0, tall, h) * fc_h1(floor(u / 0.7) + seed * 5.0);
    vec3 clad = wall * shade * mottle * streak * (1.0 - 0.35 * max(joint_h, joint_u));
    // Joints tilt the shading normal a little.
    vec3 n = normalize(s.normal + 0.25 * joint_h * ay * sign(fract(h / 0.6) - 0.5) +
                       0.25 * joint_u * along * sign(fract(u / 0.6) - 0.5));
    vec3 col = clad;

    if (tall >= 2.4 && wide >= 3.0) {
        // Building style and grid.
        float style_hash = fc_h1(seed * 3.7);
        int style;
        if (tall < 5.0)
            style = 1;
        else if (tall > 34.0)
            style = style_hash < 0.6 ? 0 : (style_hash > 0.82 ? 1 : 2);
        else
            style = style_hash < 0.12 ? 0 : (style_hash < 0.3 ? 2 : (style_hash > 0.55 ? 3 : 1));
        vec3 storey_bay_pier[4] = vec3[4](vec3(4.0, 2.4, 0.25), vec3(3.4, 3.0, 0.6),
                                          vec3(3.6, 6.0, 0.6), vec3(3.2, 3.4, 0.6));
        vec4 openings[4] = vec4[4](vec4(0.035, 0.965, 0.2, 0.98), vec4(0.2, 0.8, 0.28, 0.8),
                                   vec4(0.015, 0.985, 0.34, 0.84), vec4(0.15, 0.85, 0.1, 0.72));
        vec3 g = storey_bay_pier[style];
        vec4 o = openings[style];
        float shop = grounded && tall >= 5.0 ? 4.6 : 0.0;
        float parapet = tall < 5.0 ? 0.2 : 0.7;
        float span_h = max(tall - shop - parapet, 0.01);
        float span_u = max(wide - 2.0 * g.z, 0.01);
        float storeys = max(1.0, floor(span_h / g.x));
        float bays = max(1.0, floor(span_u / g.y));
        float storey = span_h / storeys;
        float bay = span_u / bays;
        float near = 1.0 - smoothstep(0.35, 0.9, footprint / min(storey, bay));
        float share = mix(0.18, 0.8, fc_h1(seed * 5.1)) * night;
        vec3 frame = (fc_h1(seed * 9.9) < 0.5 ? vec3(0.75) : vec3(0.06)) * mix(1.0, 0.5, night);
        vec3 view = normalize(s.world_position - u_camera_pos);
        vec3 inward = -normalize(s.normal);

        if (h >= shop && h < tall - parapet && u >= g.z && u < wide - g.z) {
            float fu = (u - g.z) / bay;
            float fv = (h - shop) / storey;
            float bay_i = floor(fu);
            float storey_i = floor(fv);
            vec2 l = vec2(fu - bay_i, fv - storey_i);
            vec2 wh = vec2((o.y - o.x) * bay, (o.w - o.z) * storey);
            vec2 ab = vec2((l.x - o.x) * bay, (l.y - o.z) * storey);
            float key = fc_h2(vec2(bay_i + float(side) * 97.0, storey_i) + seed * 31.0);
            float mood = 0.45 + 1.1 * fc_h2(vec2(storey_i, seed * 17.0));
            bool lit = key < share * mood;
            float pick = fc_h1(key * 13.0 + 1.7);
            vec3 light = vec3(1.0, 0.78, 0.5);
            if (pick > 0.92)
                light = fc_neon(key * 29.0);
            else if (pick > 0.75)
                light = vec3(0.78, 0.88, 1.0);
            else if (pick > 0.55)
                light = vec3(1.0, 0.96, 0.9);
            light *= 0.6 + 0.4 * fc_h1(key * 17.0);

            float fw = footprint;
            float in_glass = fc_band(ab.x, 0.0, wh.x, fw) * fc_band(ab.y, 0.0, wh.y, fw);
            float in_frame = fc_band(ab.x, -0.07, wh.x + 0.07, fw) * fc_band(ab.y, -0.07, wh.y + 0.07, fw);
            float detail_frame = 0.0;
            if (wh.x > 1.5) detail_frame = max(detail_frame, fc_band(ab.x, 0.5 * wh.x - 0.04, 0.5 * wh.x + 0.04, fw));
            if (style == 1 || style == 3) detail_frame = max(detail_frame, fc_band(ab.y, 0.8 * wh.y - 0.03, 0.8 * wh.y + 0.03, fw));
            float sill = (style == 1 || style == 3) ? fc_band(ab.y, -0.14, -0.07, fw) * fc_band(ab.x, -0.12, wh.x + 0.12, fw) : 0.0;
            float ac = (style == 1 || style == 3) && fc_h1(key * 23.0) < 0.15
                           ? fc_band(ab.y, -0.75, -0.2, fw) * fc_band(ab.x, 0.1 * wh.x, 0.1 * wh.x + 0.8, fw)
                           : 0.0;

            vec3 dir = vec3(dot(view, along), dot(view, ay), dot(view, inward));
            float ceiling = 0.0;
            vec3 room = look.x >= 0.5 ? fc_room(clamp(ab, vec2(0.0), wh), wh, dir, key, ceiling)
                                      : vec3(0.78, 0.74, 0.66);
            float blind = fc_h1(key * 3.3) < 0.3 ? 1.0 - 0.7 * fc_h1(key * 4.4) : 1.0;
            bool blinded = ab.y > blind * wh.y;
            if (blinded) room = vec3(0.85, 0.80, 0.70);
            vec3 glass = room * 0.3 + vec3(0.02, 0.025, 0.03);
            vec3 glass_light = lit ? room * light * (1.0 + 2.0 * ceiling) * glow.x : vec3(0.0);

            vec3 near_col = col;
            near_col = mix(near_col, frame, in_frame);
            near_col = mix(near_col, glass, in_glass);
            near_col = mix(near_col, frame, in_glass * detail_frame);
            near_col = mix(near_col, wall * 0.8, sill);
            near_col = mix(near_col, vec3(0.6) * mix(1.0, 0.5, night), ac);
            vec3 near_emit = glass_light * in_glass * (1.0 - detail_frame);

            // Far off: the wall's average colour and light.
            float coverage = (o.y - o.x) * (o.w - o.z);
            vec3 far_col = mix(col, vec3(0.05, 0.06, 0.07), coverage);
            vec3 far_emit = coverage * share * vec3(1.0, 0.82, 0.6) * 0.8 * 0.7 * glow.x;
            col = mix(far_col, near_col, near);
            emissive += mix(far_emit, near_emit, near);
            glazing = in_glass * near + coverage * (1.0 - near);
            rough = mix(rough, 0.08, glazing);
        } else if (h < shop) {
            // Shopfronts at street level.
            float fronts = max(1.0, floor(wide / 5.2));
            float front = wide / fronts;
            float front_i = floor(u / front);
            float su = u - front_i * front;
            float shop_key = fc_h2(vec2(front_i + float(side) * 31.0, seed * 7.0));
            vec3 neon = fc_neon_linear(shop_key * 5.0);
            bool open = night >= 0.02;
            float glass = fc_band(su, 0.25, front - 0.25, footprint) * fc_band(h, 0.35, 3.0, footprint);
            float door_at = 0.5 * front - 0.5;
            float door_frame = fc_band(su, door_at - 0.04, door_at + 0.04, footprint) +
                               fc_band(su, door_at + 0.96, door_at + 1.04, footprint);
            door_frame = min(door_frame, 1.0) * fc_band(h, 0.0, 2.45, footprint);
            float upright = fc_lines(su, front / 3.0, 0.08, footprint);
            // Shelving behind the glass: boards every 45 cm with goods in the neon colours.
            float board = fc_lines(h, 0.45, 0.04, footprint);
            vec3 goods = fc_neon_linear(fc_h2(floor(vec2(su / 0.3, h / 0.45)) + shop_key));
            vec3 shelf = mix(goods * 0.6, vec3(0.7), board);
            vec3 inside = shelf * 0.3;
            col = mix(col, inside, glass);
            glazing = glass;
            col = mix(col, frame, max(door_frame, upright * glass));
            if (open)
                emissive += shelf * 0.65 * glow.x * glass * (1.0 - upright);
            col = mix(col, col * 0.35, fc_band(h, 3.0, 3.3, footprint));
            float sign_band = fc_band(h, 3.3, 4.4, footprint) * fc_band(su, 0.1, front - 0.1, footprint);
            float letter_rows = fc_band(h, 3.55, 4.15, footprint);
            float block = floor(su / 0.3);
            float letter = step(0.35, fc_h2(vec2(block, shop_key * 9.0))) *
                           fc_band(su, 0.6, front - 0.6, footprint) *
                           (1.0 - fc_lines(su, 0.3, 0.06, footprint));
            float sign_light = sign_band * mix(0.25, 1.0, letter_rows * letter);
            col = mix(col, neon * 0.4, sign_band);
            emissive += neon * sign_light * glow.y;
        }

        if (h >= tall - parapet) {
            col = wall * 0.86;
            if (tall > 30.0 && fc_h1(seed * 15.5) < 0.45) {
                float line = fc_band(h, tall - parapet, tall - parapet + 0.35, footprint);
                vec3 neon = fc_neon_linear(seed * 27.0);
                col = mix(col, neon * 0.4, line);
                emissive += neon * line * glow.y;
            }
        }
        if (tall > 26.0 && fc_h1(seed * 21.1) < 0.3) {
            float strip = fc_band(u, -1.0, 0.45, footprint);
            vec3 neon = fc_neon_linear(seed * 33.0);
            col = mix(col, neon * 0.4, strip);
            emissive = mix(emissive, neon * glow.y, strip);
        }
        if (tall > 22.0 && wide > 14.0 && fc_h1(side_key) < 0.14) {
            float panel = fc_band(u / wide, 0.22, 0.78, footprint / wide) *
                          fc_band(h / tall, 0.55, 0.8, footprint / tall);
            float x = (u / wide - 0.22) / 0.56;
            // The bars move on 0.6 steps a second; a wave runs up them.
            float bar = floor(x * 14.0) + floor(0.6 * u_time);
            vec3 neon = fc_neon_linear(fc_h1(bar + seed * 3.0));
            float wave = 0.6 + 0.4 * sin(2.2 * h + 1.3 * u_time);
            col = mix(col, neon * 0.3, panel);
            emissive = mix(emissive, neon * wave * 0.8 * glow.y, panel);
        }
    }

    s.base_color.rgb = col;
    s.emissive = emissive;
    s.normal = n;
    s.roughness = rough;
    s.metallic = 0.0;
    s.reflectance = mix(0.35, 0.5, glazing);
}
