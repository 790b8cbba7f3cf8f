#pragma once
// Transform: an entity's place relative to its parent (or the world, for a root).
// GlobalTransform: its place in the world, computed by propagation each frame.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::transform {

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return from_translation({x, y, z}); }
    static Transform from_translation(glm::vec3 translation) {
        Transform t;
        t.translation = translation;
        return t;
    }
    static Transform from_rotation(glm::quat rotation) {
        Transform t;
        t.rotation = rotation;
        return t;
    }
    static Transform from_scale(glm::vec3 scale) {
        Transform t;
        t.scale = scale;
        return t;
    }
    Transform with_rotation(glm::quat r) const {
        Transform t = *this;
        t.rotation = r;
        return t;
    }
    Transform with_scale(glm::vec3 s) const {
        Transform t = *this;
        t.scale = s;
        return t;
    }

    // Translation * rotation * scale.
    glm::mat4 to_matrix() const;
    glm::vec3 transform_point(glm::vec3 point) const {
        return translation + rotation * (scale * point);
    }
    friend bool operator==(const Transform&, const Transform&) = default;
};

class GlobalTransform {
  public:
    GlobalTransform() = default;
    explicit GlobalTransform(const glm::mat4& matrix) : matrix_(matrix) {}
    static GlobalTransform from(const Transform& t) { return GlobalTransform(t.to_matrix()); }

    const glm::mat4& matrix() const { return matrix_; }
    glm::vec3 translation() const { return glm::vec3(matrix_[3]); }
    glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix_ * glm::vec4(p, 1.0f)); }
    // This global transform followed by a local one: the global transform of a child.
    GlobalTransform mul(const Transform& local) const {
        return GlobalTransform(matrix_ * local.to_matrix());
    }
    // Splits the matrix back into scale, rotation and translation (no shear assumed).
    Transform to_transform() const;
    friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;

  private:
    glm::mat4 matrix_{1.0f};
};

}  // namespace engine::transform
