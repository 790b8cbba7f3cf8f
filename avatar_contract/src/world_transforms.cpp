// Stage 20: every node's world matrix, in 32-bit floats, must be finite, bounded and invertible.
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Bounds the absolute value of all 16 matrix elements, translation included; exactly 1000 still
// passes.
constexpr float max_world_value = 1000;
constexpr float min_determinant = 1e-10f;

// An entry that yields no number counts as zero. Callers check the array's size first, so the
// index is in range.
float element(const Json& values, std::size_t index) {
    const auto value = number_value(values[index]);
    return value ? static_cast<float>(*value) : 0.0f;
}

// A key that is absent or not an array gives the fallback, while an array of any length but 3 is
// an error.
Result<glm::vec3> node_vector(const Json& node, std::string_view key, glm::vec3 fallback) {
    const Json& values = at(node, key);
    if (!values.is_array())
        return fallback;
    if (values.size() != 3)
        return fail("Invalid node vector");
    return glm::vec3(element(values, 0), element(values, 1), element(values, 2));
}

// A matrix array takes precedence: when there is one, rotation, scale and translation are not
// read.
Result<glm::mat4> local_matrix(const Json& node) {
    const Json& matrix = at(node, "matrix");
    if (matrix.is_array()) {
        if (matrix.size() != 16)
            return fail("Invalid transform matrix");
        float columns[16];
        for (std::size_t i = 0; i < 16; ++i)
            columns[i] = element(matrix, i);
        // glTF and glm both store matrices by column, so the 16 values go in unchanged.
        return glm::make_mat4(columns);
    }
    glm::quat rotation = glm::identity<glm::quat>();
    if (const Json& values = at(node, "rotation"); values.is_array()) {
        if (values.size() != 4)
            return fail("Invalid node rotation");
        // glm takes w first; glTF writes (x, y, z, w).
        rotation = glm::quat(element(values, 3), element(values, 0), element(values, 1),
                             element(values, 2));
        const float length_squared = glm::dot(rotation, rotation);
        // Bounds the squared length: (0, 0, 0.7, 0.7) gives 0.98 and fails, (0, 0, 0.707, 0.707)
        // gives about 0.9997 and passes. The negated form also refuses NaN, for which both
        // comparisons are false.
        if (!(length_squared >= 0.99f && length_squared <= 1.01f)) {
            return fail("Node rotation must be normalized");
        }
        // Removes the remaining deviation, so the rotation adds no scaling of its own.
        rotation = rotation / std::sqrt(length_squared);
    }
    const auto scale = node_vector(node, "scale", glm::vec3(1));
    if (!scale)
        return std::unexpected(scale.error());
    const auto translation = node_vector(node, "translation", glm::vec3(0));
    if (!translation)
        return std::unexpected(translation.error());
    // Applied from right to left: scale, then rotation, then translation, as glTF defines it.
    return glm::translate(glm::mat4(1), *translation) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1), *scale);
}

bool sound_world(const glm::mat4& matrix) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            const float value = matrix[column][row];
            // NaN compares false with the limit, so it needs the explicit finite test.
            if (!std::isfinite(value) || std::fabs(value) > max_world_value)
                return false;
        }
    }
    // Near zero the matrix cannot be inverted. A uniform scale of 0.001 has determinant 1e-9 and
    // passes; 0.0001 gives 1e-12 and fails. The absolute value lets mirrored nodes through.
    return std::fabs(glm::determinant(matrix)) >= min_determinant;
}

// The parent chain is at most 64 long (stage 15), which bounds the recursion.
Result<glm::mat4> world(std::uint64_t node, const Json& nodes,
                        const std::vector<std::optional<std::uint64_t>>& parents) {
    auto matrix = local_matrix(nodes[node]);
    if (!matrix)
        return matrix;
    if (const auto parent = parents[node]) {
        // The recursive call checks the parent's matrix too, so an error in an ancestor ends the
        // chain here.
        const auto parent_world = world(*parent, nodes, parents);
        if (!parent_world)
            return parent_world;
        // The parent goes on the left, so a point passes through the node's own transform first.
        matrix = *parent_world * *matrix;
    }
    if (!sound_world(*matrix))
        return fail("Invalid accumulated avatar transform");
    return matrix;
}

}  // namespace

// Depends on the node count and parent list already in the upload. Each node's chain is computed
// afresh up to its root, with nothing kept between nodes.
Status check_world_transforms(const Upload& upload) {
    const Json& nodes = at(upload.document, "nodes");
    for (std::uint64_t node = 0; node < upload.node_count; ++node) {
        if (const auto matrix = world(node, nodes, upload.parents); !matrix) {
            return std::unexpected(matrix.error());
        }
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
