/*
 * Builds the list of props that shows a game at one moment. The shape helpers turn convenient
 * inputs, such as a top or a base height, into the centre and half extents a prop stores.
 * Composing puts down the floor and surrounding frame first, then the mode's own props, then the
 * effects still fading. Nothing is kept between calls, so a scene follows entirely from the mode,
 * time, viewer, effects and height passed in.
 */
#include "kovali/gameplay/show/scene.hpp"

#include <algorithm>
#include <cmath>

#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay {

Prop& Prop::set_fill(float fraction) {
    fill = std::clamp(fraction, 0.0f, 1.0f);
    return *this;
}

// The returned reference points into props. Finish setting it up before adding another prop, as
// growth may move the earlier ones.
Prop& Scene::add(std::uint32_t id, std::uint8_t shape, Vec3 center, Vec3 half) {
    Prop p;
    p.id = id;
    p.center = center;
    p.half = half;
    p.to = center;
    p.shape = shape;
    props.push_back(p);
    return props.back();
}

Prop& Scene::gem(std::uint32_t id, Vec3 center) {
    Prop& p = add(id, shape::gem, center, {0.45f, 0.45f, 0.45f});
    p.color = 0xffb02e;
    p.emissive = 2.5f;
    return p;
}

Prop& Scene::orb(std::uint32_t id, Vec3 center, float r) {
    Prop& p = add(id, shape::orb, center, {r, r, r});
    p.emissive = 2.5f;
    return p;
}

// For a beam the centre holds the starting end, not the middle, and w is a half width.
Prop& Scene::beam(std::uint32_t id, Vec3 from, Vec3 to, float w) {
    Prop& p = add(id, shape::beam, from, {w, w, w});
    p.to = to;
    p.color = 0xff2d43;
    p.emissive = 3.0f;
    return p;
}

Prop& Scene::disc(std::uint32_t id, float x, float z, float y, float r) {
    // The underside ends up 0.02 above y, so the disc does not lie in the same plane as the floor.
    Prop& p = add(id, shape::disc, {x, y + 0.04f, z}, {r, 0.02f, r});
    p.color = 0xff2d43;
    return p;
}

Prop& Scene::ring(std::uint32_t id, float x, float z, float y, float r) {
    return add(id, shape::ring, {x, y + 0.05f, z}, {r, 0.05f, r});
}

Prop& Scene::flag(std::uint32_t id, Vec3 center) {
    return add(id, shape::flag, center, {0.5f, 1.6f, 0.5f});
}

// Takes the height of the walking surface: a top at 3 gives a box from 2.6 to 3. Being solid is
// what lets bodies stand on it.
Prop& Scene::tile(std::uint32_t id, Vec3 top, float hx, float hz) {
    Prop& p = add(id, shape::tile, {top.x, top.y - 0.2f, top.z}, {hx, 0.2f, hz});
    p.solid = true;
    return p;
}

// d is the full thickness: a top at 5 with d = 2 gives centre 4 and half height 1.
Prop& Scene::platform(std::uint32_t id, Vec3 top, float hx, float hz, float d) {
    Prop& p = add(id, shape::box, {top.x, top.y - d / 2.0f, top.z}, {hx, d / 2.0f, hz});
    p.solid = true;
    return p;
}

// y is the base and h the full height, but hx and hz are half extents.
Prop& Scene::wall(std::uint32_t id, float x, float z, float y, float hx, float hz, float h) {
    Prop& p = add(id, shape::wall, {x, y + h / 2.0f, z}, {hx, h / 2.0f, hz});
    p.color = 0x2a3442;
    p.solid = true;
    return p;
}

// The two heights may come in either order; fabs keeps the half height from going negative.
Prop& Scene::column(std::uint32_t id, float x, float z, float y0, float y1, float r) {
    Prop& p = add(id, shape::column, {x, (y0 + y1) / 2.0f, z}, {r, std::fabs(y1 - y0) / 2.0f, r});
    p.alpha = 0.35f;
    return p;
}

Prop& Scene::burst(std::uint32_t id, Vec3 center, float r, float f) {
    Prop& p = add(id, shape::burst, center, {r, r, r});
    p.color = 0xffb02e;
    p.set_fill(f);
    return p;
}

namespace {

constexpr std::uint64_t kFxDrawnMs = 900;

// Ids are offsets from kFrameworkIds: 0 for the floor, 1 to 4 for pylons, 8 for the support column
// and 10 to 13 for bars. Keep new ones distinct.
void rim(Scene& scene, float e, float h) {
    const float pylon = e + 1.5f;
    const Vec3 pylons[4] = {{-pylon, 15.5f, -pylon},
                            {pylon, 15.5f, -pylon},
                            {pylon, 15.5f, pylon},
                            {-pylon, 15.5f, pylon}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        scene.add(kFrameworkIds + 1 + i, shape::column, pylons[i], {0.7f, 18.5f, 0.7f}).alpha =
            0.8f;
    }
    const float bar = e + 7.0f;
    const Vec3 bars[4][2] = {{{0.0f, 4.85f, bar}, {13.0f, 0.15f, 1.6f}},
                             {{bar, 4.85f, 0.0f}, {1.6f, 0.15f, 13.0f}},
                             {{0.0f, 4.85f, -bar}, {13.0f, 0.15f, 1.6f}},
                             {{-bar, 4.85f, 0.0f}, {1.6f, 0.15f, 13.0f}}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& p = scene.add(kFrameworkIds + 0x0a + i, shape::bar, bars[i][0], bars[i][1]);
        p.color = 0x8a5cff;
        p.emissive = 0.6f;
        p.alpha = 0.35f;
    }
    // The column joins the underside of the floor, at -1.2, to the ground h below the stage. For h
    // = 10 the centre is -5.6 and the half height 4.4, spanning -10 to -1.2.
    if (h > 4.0f) {
        scene
            .add(kFrameworkIds + 8, shape::column, {0.0f, (-1.2f - h) / 2.0f, 0.0f},
                 {2.2f, std::fabs(h - 1.2f) / 2.0f, 2.2f})
            .alpha = 0.22f;
    }
}

}  // namespace

Scene compose(const show::Mode& game, std::uint64_t t, std::optional<std::uint32_t> viewer,
              std::span<const Fx> effects, float h) {
    Scene scene;
    const Stage stage = game.d_stage();
    const float e = stage.extent;
    if (stage.floor) {
        scene.add(kFrameworkIds, shape::box, {0.0f, -0.6f, 0.0f}, {e, 0.6f, e}).solid = true;
    }
    if (!stage.city && !stage.room)
        rim(scene, e, h);
    game.d_scene(t, viewer, scene);
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const Fx& fx = effects[i];
        // The stamp is compared first because the times are unsigned: subtracting a later stamp
        // would wrap to a huge age.
        if (fx.t > t || t - fx.t >= kFxDrawnMs)
            continue;
        const float u = static_cast<float>(t - fx.t) / static_cast<float>(kFxDrawnMs);
        // The id mixes the stamp with the list index, so effects born together still differ. A
        // stamp of 1234 gives 34, or 0x22, and so 0xff230000 plus the index.
        const auto id = static_cast<std::uint32_t>(0xff010000u +
                                                   (static_cast<std::uint32_t>(fx.t % 200) << 16) +
                                                   static_cast<std::uint32_t>(i));
        const bool shock = fx.kind == FxKind::shock;
        // A shock grows from 0.35 to 1 times its size, other effects from 0.2 to 1.2. At 450 ms u
        // is 0.5, so a shock is at 0.675 and half faded.
        const float s = shock ? fx.size * (0.65f * u + 0.35f) : fx.size * (u + 0.2f);
        Prop& p = scene.add(id, shock ? shape::ring : shape::burst, fx.pos, {s, s, s});
        p.color = fx.color;
        p.emissive = 1.0f;
        p.alpha = 1.0f - u;
        p.fill = u;
    }
    return scene;
}

}  // namespace kovali_gameplay
