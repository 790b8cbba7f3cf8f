/*
 * Checks raw snapshot values and turns them into the components and poses the world mirror uses.
 * Lists of the wrong length or with non-finite numbers give nullopt, while values merely out of
 * range are clamped or replaced by a default. The functions keep no state of their own; only
 * shot_of remembers anything, in a serial map its caller owns and passes in.
 */
#include "kovali/world/world_rules.hpp"

#include <algorithm>
#include <cmath>

namespace kovali::world {

namespace {

constexpr std::string_view waiting_suffix = " \u2014 waiting for world";
constexpr std::uint8_t max_weapon = 4;
// Compared with the squared length, so the shortest accepted quaternion is about 0.32 long.
constexpr double min_player_rotation = 0.1;

bool positive(float value) {
    return std::isfinite(value) && value > 0.0F;
}

// True for an empty list, so callers test the size as well.
bool all_finite(const std::vector<float>& values) {
    return std::ranges::all_of(values, [](float v) { return std::isfinite(v); });
}

// Normalised in double, so that large finite components do not overflow the length.
glm::quat normalised(double x, double y, double z, double w) {
    // Divides by the length, so callers must rule out an all-zero quaternion first.
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // glm's constructor takes w first.
    return glm::quat(static_cast<float>(w / length), static_cast<float>(x / length),
                     static_cast<float>(y / length), static_cast<float>(z / length));
}

}  // namespace

std::optional<Fighter> fighter_of(float health, float arrest, std::uint32_t weapon,
                                  std::uint32_t foe, std::uint32_t health_full,
                                  std::string_view role) {
    Fighter fighter;
    fighter.weapon = weapon <= max_weapon ? static_cast<std::uint8_t>(weapon) : 0;
    fighter.law = role == "police" || role == "security";
    fighter.security = role == "security";
    // An entity with nothing combat-related gets no Fighter at all. Weapon 9 has already become 0
    // here, so it does not count as armed.
    if (fighter.weapon == 0 && !positive(arrest) && !positive(health) && !fighter.law && foe == 0)
        return std::nullopt;
    fighter.health = positive(health) ? std::min(health, 1.0F) : 1.0F;
    fighter.arrest = positive(arrest) ? std::min(arrest, 1.0F) : 0.0F;
    fighter.foe = foe;
    fighter.health_full =
        health_full >= 1 && health_full <= 10'000 ? static_cast<float>(health_full) : 100.0F;
    return fighter;
}

std::optional<ShotSeen> shot_of(const std::vector<float>& shot, std::uint32_t shooter,
                                glm::vec3 position, std::uint8_t weapon, double now,
                                std::unordered_map<std::uint32_t, std::uint32_t>& serials) {
    // The list is x, y, z and a serial, and the serial must not be negative.
    if (shot.size() != 4 || !all_finite(shot) || shot[3] < 0.0F)
        return std::nullopt;
    constexpr double top = 4294967295.0;
    const double value = static_cast<double>(shot[3]);
    // Converting a double beyond the 32-bit range is undefined, so 5e9 is capped at 4294967295
    // first.
    const std::uint32_t serial = value >= top ? 4294967295U : static_cast<std::uint32_t>(value);
    // A snapshot repeats the last shot until a new one comes, so only a changed serial counts. For
    // one shooter, serials 7, 7, 8 give a shot, nothing, a shot.
    const auto [entry, added] = serials.try_emplace(shooter, serial);
    if (!added) {
        if (entry->second == serial)
            return std::nullopt;
        entry->second = serial;
    }
    return ShotSeen{now, shooter, position + glm::vec3(0.0F, muzzle_height, 0.0F),
                    glm::vec3(shot[0], shot[1], shot[2]), weapon};
}

std::optional<Tether> tether_of(const std::vector<float>& tether) {
    if (tether.size() != 3 || !all_finite(tether))
        return std::nullopt;
    return Tether{{tether[0], tether[1], tether[2]}};
}

std::optional<Hacking> hacking_of(const std::vector<float>& hack) {
    const std::optional<DroneHack> values = drone_hack(hack);
    if (!values)
        return std::nullopt;
    return Hacking{values->target, values->progress};
}

std::optional<DroneHack> drone_hack(const std::vector<float>& hack) {
    if (hack.size() != 4 || !all_finite(hack))
        return std::nullopt;
    return DroneHack{{hack[0], hack[1], hack[2]}, std::clamp(hack[3], 0.0F, 1.0F)};
}

glm::quat drone_rotation(float x, float y, float z, float w) {
    if (x == 0.0F && y == 0.0F && z == 0.0F && w == 0.0F)
        return glm::quat(1.0F, 0.0F, 0.0F, 0.0F);
    return normalised(x, y, z, w);
}

std::optional<glm::quat> player_rotation(float x, float y, float z, float w) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
        return std::nullopt;
    const double squared = static_cast<double>(x) * x + static_cast<double>(y) * y +
                           static_cast<double>(z) * z + static_cast<double>(w) * w;
    // A w of 0.3 alone gives 0.09 and is refused; 0.4 gives 0.16 and is scaled up to length 1.
    if (squared < min_player_rotation)
        return std::nullopt;
    return normalised(x, y, z, w);
}

float custom_avatar_scale(float hips_height) {
    // Brings the hips to 0.8 m, matching the 0.8 m drop of the avatar child: a height of 0.5 gives
    // scale 1.6.
    return positive(hips_height) ? 0.8F / hips_height : 1.0F;
}

std::string without_waiting_suffix(std::string_view status) {
    std::string out;
    out.reserve(status.size());
    for (;;) {
        const std::size_t at = status.find(waiting_suffix);
        // When nothing is found, at is npos and substr takes the whole rest, so the text after the
        // last suffix is kept.
        out.append(status.substr(0, at));
        if (at == std::string_view::npos)
            return out;
        status.remove_prefix(at + waiting_suffix.size());
    }
}

}  // namespace kovali::world
