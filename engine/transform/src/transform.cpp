/*
 * Composes a matrix from translation, rotation and scale, and takes one apart again.
 */
#include <engine/transform/transform.hpp>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::transform {

glm::mat4 Transform::to_matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling the rotation's columns equals multiplying by a scale matrix on the right, so scale
    // applies before rotation.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

Transform GlobalTransform::to_transform() const {
    Transform t;
    t.translation = translation();
    glm::vec3 x(matrix_[0]);
    glm::vec3 y(matrix_[1]);
    glm::vec3 z(matrix_[2]);
    t.scale = {glm::length(x), glm::length(y), glm::length(z)};
    // A mirrored matrix keeps its handedness in the sign of the first scale.
    if (glm::determinant(glm::mat3(matrix_)) < 0.0f) {
        t.scale.x = -t.scale.x;
    }
    // Dividing by the signed scale leaves a pure rotation, as quat_cast needs: x column (-2,0,0)
    // with scale.x -2 becomes (1,0,0).
    glm::mat3 r(x / t.scale.x, y / t.scale.y, z / t.scale.z);
    t.rotation = glm::normalize(glm::quat_cast(r));
    return t;
}

}  // namespace engine::transform
