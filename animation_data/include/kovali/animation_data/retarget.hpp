#pragma once
// Mapping of "mixamorig" skeleton names onto VRM humanoid bones, and the rotation formulas that
// carry a clip's world-space rotation changes from one skeleton to another.

#include <optional>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

namespace kovali::retarget {

// The name prefix of the clip skeletons.
inline constexpr std::string_view skeleton_prefix = "mixamorig";

// The VRM humanoid bone of a clip node name, or none.
[[nodiscard]] std::optional<std::string> semantic(std::string_view name);

// The bone's new local rotation: the clip's world-space change C expressed in the frame of the
// parent world rotation P, applied on top of the local rotation L.
[[nodiscard]] glm::quat raw_rotation(const glm::quat& parent, const glm::quat& local,
                                     const glm::quat& clip);

// The clip-side conversion of a local rotation L under parent world rotation P and rest world
// rotation W into a world-space change seen from the avatar's facing.
[[nodiscard]] glm::quat normalized_rotation(const glm::quat& parent, const glm::quat& world,
                                            const glm::quat& local);

// The same rotation seen after a half turn about the vertical axis: (x, y, z, w) to
// (-x, y, -z, w).
[[nodiscard]] glm::quat mirror(const glm::quat& q);

// The rotation part of an affine matrix: columns normalised, the first signed by the
// determinant. A column of zero length gives the identity.
[[nodiscard]] glm::quat rotation_part(const glm::mat4& m);

}  // namespace kovali::retarget
