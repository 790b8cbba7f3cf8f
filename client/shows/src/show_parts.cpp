/*
 * Turns a prop of a show into the simple meshes that draw it. expand picks a recipe by shape and,
 * through Builder, appends parts that each hold a transform, a mesh and a material key. Emission
 * and opacity are rounded to small whole steps first, so props that look nearly alike end up with
 * equal keys, and MatKeyHash lets those keys index a hash table. Movement comes from the seconds
 * and the prop's id alone, so no state is kept between calls.
 */
#include "kovali/shows/show_parts.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace kovali::show_visuals {

namespace {

using kovali_gameplay::Prop;
namespace shape = kovali_gameplay::shape;

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t pole_grey = 0x8090A0;
constexpr std::uint32_t body_grey = 0x556070;

// Not-a-number gives the lower bound.
float clampf(float value, float low, float high) {
    if (value > high)
        return high;
    // Not-a-number fails both comparisons and so ends up at low.
    return value >= low ? value : low;
}

glm::quat about_y(float angle) {
    return glm::angleAxis(angle, glm::vec3(0.0F, 1.0F, 0.0F));
}

// The offset turned by the prop's yaw about +Y.
glm::vec3 turned(glm::vec3 v, float yaw) {
    // Turns the same way as about_y, so an offset stays with a mesh rotated by the same yaw: at a
    // quarter turn (0, 0, 1) becomes (1, 0, 0).
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// The shortest rotation that turns +Y onto the unit vector `u`.
glm::quat arc_from_up(glm::vec3 u) {
    const float c = u.y;
    if (c > 1.0F - 1e-6F)
        return glm::quat(1.0F, 0.0F, 0.0F, 0.0F);
    // Pointing straight down, 1 + cos and the cross product are both near zero and could not be
    // normalized, so a half turn about X stands in. For u = +X the general case below gives (1, 0,
    // 0, -1) before scaling, a quarter turn about Z.
    if (c < -1.0F + 1e-6F)
        return glm::angleAxis(glm::pi<float>(), glm::vec3(1.0F, 0.0F, 0.0F));
    // Half way between +Y and u: axis Y x u, w 1 + cos.
    return glm::normalize(glm::quat(1.0F + c, u.z, 0.0F, -u.x));
}

glm::vec3 v3(kovali_gameplay::Vec3 v) {
    return {v.x, v.y, v.z};
}

// Stamps the prop's id on each part it appends. It holds references to the prop and the output, so
// it must not outlive the call that made it.
struct Builder {
    const Prop& prop;
    std::vector<Part>& out;

    void add(std::uint8_t slot, MeshKind mesh, glm::quat rotation, glm::vec3 at, glm::vec3 scale,
             std::uint32_t color, std::uint8_t emissive, std::uint8_t alpha, Look look,
             std::uint8_t tiles_x = 0, std::uint8_t tiles_z = 0) {
        Part part;
        part.transform.translation = at;
        part.transform.rotation = rotation;
        part.transform.scale = scale;
        part.id = prop.id;
        part.slot = slot;
        part.material = {look, color, emissive, alpha, tiles_x, tiles_z};
        part.mesh = mesh;
        out.push_back(part);
    }
};

// One tile for each 2.5 units, and at least one: 10 units give 4 tiles, and 1 unit rounds to 0 and
// is raised to 1.
std::uint8_t tiles(float extent) {
    return std::max<std::uint8_t>(quantise(extent / 2.5F), 1);
}

}  // namespace

// Packs color, emissive, alpha and both tile counts into separate bits of one 64-bit word. That
// fills the word, so look is mixed in by a multiplication. A field that takes part in key equality
// may be left out here, but one that does not must never be added.
std::size_t MatKeyHash::operator()(const MatKey& key) const noexcept {
    std::uint64_t h = (std::uint64_t{key.color} << 32) | (std::uint64_t{key.emissive} << 24) |
                      (std::uint64_t{key.alpha} << 16) | (std::uint64_t{key.tiles_x} << 8) |
                      key.tiles_z;
    h ^= std::uint64_t{static_cast<std::uint8_t>(key.look)} * 0x9E3779B97F4A7C15ULL;
    // The shifts and the multiplication carry the high color bits down into the low ones, which
    // are the bits a hash table is likely to use.
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

std::uint8_t quantise(float value) {
    // Written as a negated test so that not-a-number gives 0 along with zero and negative values.
    // With the cap below, the cast only sees values that fit a byte.
    if (!(value > 0.0F))
        return 0;
    if (value >= 255.0F)
        return 255;
    return static_cast<std::uint8_t>(std::lround(value));
}

// Counts in quarters up to 24: 1.3 becomes 5.2 and then 5. The low bound is a floor on brightness,
// so with low = 1 an unlit prop still gets 4.
std::uint8_t emissive_step(float emissive, float low) {
    return quantise(clampf(emissive, low, 6.0F) * 4.0F);
}

// Counts in tenths, so 10 is fully opaque. k is applied before the rounding, and faint results can
// vanish: 0.3 * 0.14 gives 0.42, which rounds to 0.
std::uint8_t alpha_step(float alpha, float k) {
    return quantise(clampf(alpha * k, 0.0F, 1.0F) * 10.0F);
}

// Appends to out without clearing it, so one list can collect many props. Slot numbers differ
// within a prop, so id and slot together tell its parts apart. Only the beam reads to. Cubes are
// scaled by the full size 2h, cylinders and spheres by half sizes.
void expand(const Prop& prop, glm::vec3 at, glm::vec3 to, float seconds, std::vector<Part>& out) {
    Builder b{prop, out};
    const glm::vec3 h = v3(prop.half);
    const glm::vec3 p = at;
    const glm::quat none(1.0F, 0.0F, 0.0F, 0.0F);
    const glm::quat yaw = about_y(prop.yaw);
    const std::uint32_t c = prop.color;
    const std::uint8_t e = emissive_step(prop.emissive);
    const std::uint8_t a = alpha_step(prop.alpha);
    const float id = static_cast<float>(prop.id);
    const float s = seconds;

    switch (prop.shape) {
        case shape::box:
            b.add(0, MeshKind::Cube, yaw, p, 2.0F * h, c, e, a, Look::Framed);
            // Only large opaque boxes get a grid on top. The slab is 0.02 thick and centred 0.012
            // above the top face, so its underside clears the face by 0.002 and the two surfaces
            // do not flicker.
            if (h.x >= 4.0F && h.z >= 4.0F && prop.alpha > 0.99F)
                b.add(1, MeshKind::Cube, yaw, p + glm::vec3(0.0F, h.y + 0.012F, 0.0F),
                      {2.0F * h.x - 0.3F, 0.02F, 2.0F * h.z - 0.3F}, c, e, 10, Look::Grid,
                      tiles(2.0F * h.x), tiles(2.0F * h.z));
            break;
        case shape::wall:
            b.add(0, MeshKind::Cube, yaw, p, 2.0F * h, c,
                  quantise(clampf(0.7F * prop.emissive, 0.0F, 6.0F) * 4.0F), a, Look::Framed);
            break;
        case shape::bar:
            b.add(0, MeshKind::Cube, yaw, p, 2.0F * h, c, e, a, Look::Glass);
            break;
        case shape::tile:
            b.add(0, MeshKind::Cube, yaw, p, 2.0F * h, c, e, a, Look::Panel);
            break;
        case shape::beam: {
            const glm::vec3 d = to - p;
            const float length = glm::length(d);
            // Keeps the mesh from collapsing to zero height when both ends coincide; the rotation
            // then falls back to none, since a zero vector has no direction.
            const float l = std::max(length, 0.01F);
            const glm::quat arc =
                length > 0.0F && std::isfinite(length) ? arc_from_up(d / length) : none;
            const glm::vec3 mid = p + d * 0.5F;
            // From 0.6 upwards the beam has an opaque white core inside a glow; below that both
            // layers are translucent and follow the prop's alpha.
            if (prop.alpha >= 0.6F) {
                b.add(0, MeshKind::Cylinder, arc, mid, {0.55F * h.x, l / 2.0F, 0.55F * h.x}, white,
                      e, 10, Look::Plain);
                b.add(1, MeshKind::Cylinder, arc, mid, {2.6F * h.x, l / 2.0F, 2.6F * h.x}, c, e, 6,
                      Look::Glow);
            } else {
                b.add(0, MeshKind::Cylinder, arc, mid, {h.x, l / 2.0F, h.x}, c, e, a, Look::Glow);
                b.add(1, MeshKind::Cylinder, arc, mid, {2.6F * h.x, l / 2.0F, 2.6F * h.x}, c, e,
                      alpha_step(prop.alpha, 0.3F), Look::Glow);
            }
            break;
        }
        case shape::disc:
            b.add(0, MeshKind::Cylinder, none, p, {h.x, 0.01F, h.x}, c, 4,
                  alpha_step(prop.alpha, 0.14F), Look::Wash);
            b.add(1, MeshKind::ThinTorus, none, p + glm::vec3(0.0F, 0.03F, 0.0F), {h.x, 1.0F, h.x},
                  c, emissive_step(prop.emissive, 1.0F), 10, Look::Plain);
            // The inner disc grows with fill up to the full radius and lies slightly above the
            // base disc so that the two do not overlap in depth.
            if (prop.fill > 0.01F)
                b.add(2, MeshKind::Cylinder, none, p + glm::vec3(0.0F, 0.012F, 0.0F),
                      {h.x * prop.fill, 0.01F, h.x * prop.fill}, c, 6,
                      alpha_step(prop.alpha, 0.42F), Look::Wash);
            break;
        case shape::ring:
            b.add(0, MeshKind::ThinTorus, none, p, {h.x, 2.5F, h.x}, c,
                  emissive_step(prop.emissive, 1.0F), a, Look::Plain);
            break;
        case shape::hoop:
            // The right-hand rotation applies first: the ring is tipped up about X and then turned
            // by the yaw.
            b.add(0, MeshKind::Torus,
                  yaw * glm::angleAxis(glm::half_pi<float>(), glm::vec3(1.0F, 0.0F, 0.0F)), p,
                  {h.x, h.x, h.x}, c, emissive_step(prop.emissive, 1.0F), a, Look::Plain);
            break;
        case shape::orb:
            b.add(0, MeshKind::Sphere, none, p, h, c, e, 10, Look::Plain);
            b.add(1, MeshKind::Sphere, none, p, 2.1F * h, c,
                  quantise(clampf(prop.emissive, 0.0F, 3.0F) * 4.0F), alpha_step(prop.alpha, 0.16F),
                  Look::Glow);
            break;
        case shape::gem:
            // Adding the id to the angle puts each gem at its own point in the spin and the bob,
            // so neighbours do not move in step.
            b.add(0, MeshKind::Icosahedron, about_y(id + 1.6F * s),
                  p + glm::vec3(0.0F, 0.14F * std::sin(id + 2.2F * s), 0.0F),
                  {0.75F * h.x, 1.15F * h.y, 0.75F * h.z}, c, e, 10, Look::Plain);
            b.add(1, MeshKind::ThinTorus, none, p - glm::vec3(0.0F, h.y + 0.25F, 0.0F),
                  {1.5F * h.x, 1.0F, 1.5F * h.x}, c, 8, alpha_step(prop.alpha, 0.5F), Look::Glow);
            break;
        case shape::column:
            b.add(0, MeshKind::Cylinder, none, p, {h.x, h.y, h.x}, c, e,
                  alpha_step(prop.alpha, 0.5F), Look::Glow);
            b.add(1, MeshKind::Cylinder, none, p, {0.28F * h.x, h.y, 0.28F * h.x}, c,
                  quantise(clampf(1.5F * prop.emissive, 0.0F, 6.0F) * 4.0F), a, Look::Glow);
            break;
        case shape::glow_box:
            b.add(0, MeshKind::Cube, yaw, p, 2.0F * h, c, 2, alpha_step(prop.alpha, 0.5F),
                  Look::Wash);
            b.add(1, MeshKind::Cube, none,
                  p + glm::vec3(0.0F, h.y + 0.03F + 0.04F * std::sin(1.3F * s), 0.0F),
                  {2.0F * h.x, 0.05F, 2.0F * h.z}, c, emissive_step(prop.emissive, 1.0F), 6,
                  Look::Glow);
            break;
        case shape::flag:
            // Here p is the foot of the pole, not its centre, so the pole is lifted by half its
            // height and the cloth hangs near the top at 2h.
            b.add(0, MeshKind::Cylinder, none, p + glm::vec3(0.0F, h.y, 0.0F), {0.05F, h.y, 0.05F},
                  pole_grey, 0, 10, Look::Metal);
            b.add(1, MeshKind::Cube, about_y(0.12F * std::sin(3.0F * s)),
                  {p.x + 0.5F, p.y + 2.0F * h.y - 0.42F, p.z}, {0.95F, 0.6F, 0.04F}, c,
                  emissive_step(prop.emissive, 1.2F), 10, Look::Plain);
            b.add(2, MeshKind::ThinTorus, none, p + glm::vec3(0.0F, 0.05F, 0.0F),
                  {0.9F, 1.5F, 0.9F}, c, 6, 10, Look::Plain);
            break;
        case shape::streak:
            // Two mirrored bars form an arrowhead along the prop's +Z. Half a bar reaches 0.5 *
            // sin(0.75) = 0.34 sideways from its centre at 0.35, so the tips all but meet in the
            // middle.
            b.add(0, MeshKind::Cube, about_y(prop.yaw + 0.75F),
                  p + turned({-0.35F * h.x, 0.0F, -0.1F * h.x}, prop.yaw),
                  {0.16F * h.x, 0.04F, h.x}, c, e, a, Look::Plain);
            b.add(1, MeshKind::Cube, about_y(prop.yaw - 0.75F),
                  p + turned({0.35F * h.x, 0.0F, -0.1F * h.x}, prop.yaw), {0.16F * h.x, 0.04F, h.x},
                  c, e, a, Look::Plain);
            break;
        case shape::marker:
            b.add(0, MeshKind::Cone, yaw, p, {h.x, h.y, h.x}, c, e, a, Look::Plain);
            break;
        case shape::burst: {
            // Fades from 1 to 0 as fill goes from 0 to 1. The floor matters because k is squared
            // below: at fill 1.5 a negative k would make the burst visible again.
            const float k = std::max(1.0F - prop.fill, 0.0F);
            b.add(0, MeshKind::Sphere, none, p, h, c, 10,
                  quantise(std::min(1.0F, 0.3F * k * k) * 10.0F), Look::Glow);
            b.add(1, MeshKind::Sphere, none, p, 0.45F * h, white, 12,
                  quantise(std::min(1.0F, 0.6F * k * k) * 10.0F), Look::Glow);
            break;
        }
        case shape::drone: {
            // The other parts are placed from body instead of p, so they all bob together.
            const glm::vec3 body = p + glm::vec3(0.0F, 0.08F * std::sin(id + 3.0F * s), 0.0F);
            b.add(0, MeshKind::Sphere, none, body, {h.x, 0.55F * h.y, h.z}, body_grey, 0, 10,
                  Look::Metal);
            b.add(1, MeshKind::Sphere, none, body + turned({0.0F, 0.0F, 0.8F * h.x}, prop.yaw),
                  0.3F * h, c, emissive_step(prop.emissive, 2.0F), 10, Look::Plain);
            b.add(2, MeshKind::ThinTorus, about_y(4.0F * s), body, {1.25F * h.x, 1.2F, 1.25F * h.x},
                  c, 6, 10, Look::Plain);
            break;
        }
        default:
            break;  // no such shape: nothing is drawn
    }
}

}  // namespace kovali::show_visuals
