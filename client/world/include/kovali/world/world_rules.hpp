#pragma once
// The rules by which one snapshot entity's values become the mirror's records and components,
// free of the engine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "kovali/world/world_state.hpp"

namespace kovali::world {

// Metres from the shooter's position up to the muzzle.
inline constexpr float muzzle_height = 0.45F;

// The combat state from health, arrest, weapon, foe, full health and role; none when the
// player has nothing of it.
[[nodiscard]] std::optional<Fighter> fighter_of(float health, float arrest, std::uint32_t weapon,
                                                std::uint32_t foe, std::uint32_t health_full,
                                                std::string_view role);

// The shot a snapshot entity shows, when its serial is new for the shooter; records the serial.
[[nodiscard]] std::optional<ShotSeen> shot_of(
    const std::vector<float>& shot, std::uint32_t shooter, glm::vec3 position, std::uint8_t weapon,
    double now, std::unordered_map<std::uint32_t, std::uint32_t>& serials);

// Three finite values.
[[nodiscard]] std::optional<Tether> tether_of(const std::vector<float>& tether);
// Four finite values: the target and the progress clamped to 0..1.
[[nodiscard]] std::optional<Hacking> hacking_of(const std::vector<float>& hack);
[[nodiscard]] std::optional<DroneHack> drone_hack(const std::vector<float>& hack);

// A drone's rotation as a unit quaternion; a zero rotation is the identity.
[[nodiscard]] glm::quat drone_rotation(float x, float y, float z, float w);
// A player's rotation as a unit quaternion; none when a value is not finite or its squared
// length is below 0.1.
[[nodiscard]] std::optional<glm::quat> player_rotation(float x, float y, float z, float w);

// The model scale that puts a custom avatar's hips 0.8 m above its origin; 1 for a hips
// height that cannot be divided by.
[[nodiscard]] float custom_avatar_scale(float hips_height);

// The status line without " — waiting for world".
[[nodiscard]] std::string without_waiting_suffix(std::string_view status);

}  // namespace kovali::world
