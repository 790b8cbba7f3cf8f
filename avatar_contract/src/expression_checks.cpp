// Stage 19: VRM 0.x expression groups (blend-shape groups) and their binds.
#include <cmath>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

constexpr std::uint64_t max_expression_groups = 128;
// Inclusive upper end of the weight range, which starts at 0.
constexpr double max_bind_weight = 100;

// Checks that a bind names an existing mesh, a morph target present in all primitives of that
// mesh, and a weight in range.
Status check_bind(const Json& bind, const Json& meshes) {
    const Json& mesh = at(bind, "mesh");
    if (!meshes.is_array() || !is_index(mesh) || mesh.get<std::uint64_t>() >= meshes.size()) {
        return fail("Invalid expression mesh");
    }
    const auto target = number(at(bind, "index"));
    if (!target)
        return std::unexpected(target.error());
    const Json& primitives = at(meshes[mesh.get<std::uint64_t>()], "primitives");
    if (!primitives.is_array())
        return fail("Invalid expression target");
    for (const Json& primitive : primitives) {
        const Json& targets = at(primitive, "targets");
        // The target is a zero-based index, so index 2 needs at least 3 targets. One primitive
        // with fewer is enough to refuse the bind.
        if (!targets.is_array() || targets.size() <= *target) {
            return fail("Invalid expression target");
        }
    }
    const auto weight = number_value(at(bind, "weight"));
    // The finite test is needed for NaN, which would pass both range comparisons.
    if (!weight || !std::isfinite(*weight) || *weight < 0 || *weight > max_bind_weight) {
        return fail("Invalid expression weight");
    }
    return {};
}

}  // namespace

// Reads through upload.vrm, so check_vrm_extension must have succeeded first. Expressions are
// optional: without a group array the upload passes.
Status check_expressions(const Upload& upload) {
    const Json& groups = at(at(*upload.vrm, "blendShapeMaster"), "blendShapeGroups");
    if (!groups.is_array())
        return {};
    if (groups.size() > max_expression_groups)
        return fail("Expression group budget exceeded");
    const Json& meshes = at(upload.document, "meshes");
    for (const Json& group : groups) {
        const Json& binds = at(group, "binds");
        // A group without a bind array moves no morph target and is accepted, though it still
        // counts towards the group limit.
        if (!binds.is_array())
            continue;
        for (const Json& bind : binds) {
            if (auto status = check_bind(bind, meshes); !status)
                return status;
        }
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
