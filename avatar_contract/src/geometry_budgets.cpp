// Stage 21: primitives, their attributes and morph targets, and the decoded-size budgets.
#include <fmt/format.h>

#include "accessor_types.hpp"
#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Walks each primitive of each mesh and adds its vertices, attribute bytes, triangles and morph
// target cost to one shared set of totals. For a primitive, the position accessor comes first
// because its count is the vertex count that the other steps compare against or charge for.
// Vertex, attribute and primitive limits are tested after each primitive, while triangle and
// expression limits wait until the whole document is summed. The first failure ends the walk, and
// the triangle count is stored in the upload only on success.
constexpr std::uint64_t max_primitives = 128;
constexpr std::uint64_t vertex_budget = 500'000;
// 64 MiB before scaling, compared with the bytes of all primitives together.
constexpr std::uint64_t attribute_byte_budget = 67'108'864;
constexpr std::uint64_t max_attributes = 16;
constexpr std::uint64_t max_targets = 64;
// Compared as it stands, like max_primitives: the upload's scale raises the vertex, attribute byte
// and expression byte budgets but not these two.
constexpr std::uint64_t max_triangles = 150'000;
constexpr std::uint64_t expression_byte_budget = 100'663'296;
constexpr std::uint64_t expression_bytes_per_vertex_target = 36;
constexpr std::uint64_t triangle_mode = 4;

// Saturates instead of wrapping: a product beyond 64 bits becomes UINT64_MAX, so a large scale
// can't turn into a small limit. With scale 2 the vertex budget is 500,000 * 2 = 1,000,000.
std::uint64_t scaled(std::uint64_t budget, std::uint64_t scale) {
    std::uint64_t result = 0;
    return __builtin_mul_overflow(budget, scale, &result) ? UINT64_MAX : result;
}

// "The integer n": any integer literal of that value, not a fraction.
bool is_integer(const Json& value, std::uint64_t expected) {
    // The type test comes first because the JSON comparison alone would also accept a
    // floating-point literal of equal value, such as 4.0 for 4.
    return value.is_number_integer() && value == expected;
}

// Sums over the whole document, not reset between meshes or primitives. An accessor used by two
// primitives is counted twice.
struct Totals {
    std::uint64_t primitives = 0;
    std::uint64_t vertices = 0;
    std::uint64_t attribute_bytes = 0;
    std::uint64_t triangles = 0;
    std::uint64_t expression_bytes = 0;
};

class PrimitiveCheck {
  public:
    PrimitiveCheck(const Json& accessors, std::uint64_t scale, Totals& totals)
        : accessors_(accessors), scale_(scale), totals_(totals) {}

    Status run(const Json& primitive) {
        const Json& mode = at(primitive, "mode");
        // A primitive without a mode passes, since glTF then defaults to triangles.
        if (is_index(mode) && mode.get<std::uint64_t>() != triangle_mode) {
            return fail("Only triangle meshes are supported");
        }
        const auto vertices = position_count(primitive);
        if (!vertices)
            return std::unexpected(vertices.error());
        const auto indices = index_count(primitive, *vertices);
        if (!indices)
            return std::unexpected(indices.error());
        if (auto status = count_attributes(primitive, *vertices); !status)
            return status;
        // Tested after this primitive has been added, so the message gives the sums up to and
        // including the primitive that broke a limit. Reaching a limit exactly is allowed:
        // primitive 128 passes and primitive 129 fails.
        if (totals_.primitives > max_primitives ||
            totals_.vertices > scaled(vertex_budget, scale_) ||
            totals_.attribute_bytes > scaled(attribute_byte_budget, scale_)) {
            return std::unexpected(fmt::format(
                "Avatar exceeds decoded geometry budget (vertices: {} / {}; attribute bytes: {} / "
                "{}; primitives: {} / {})",
                totals_.vertices, scaled(vertex_budget, scale_), totals_.attribute_bytes,
                scaled(attribute_byte_budget, scale_), totals_.primitives, max_primitives));
        }
        // Whole triangles only: 8 indices count as 2, and the two left over are dropped.
        totals_.triangles += *indices / 3;
        return count_targets(primitive, *vertices);
    }

  private:
    const Json* accessor(const Json& reference) const {
        // The caller must have run number() on the reference first, because the conversion here
        // does no check of its own. An index equal to the accessor count gives null: with 5
        // accessors, 4 is the last that resolves.
        const std::uint64_t index = reference.get<std::uint64_t>();
        return index < accessors_.size() ? &accessors_[index] : nullptr;
    }

    Result<std::uint64_t> position_count(const Json& primitive) const {
        const Json& reference = at(at(primitive, "attributes"), "POSITION");
        if (const auto checked = number(reference); !checked) {
            return std::unexpected(checked.error());
        }
        const Json* positions = accessor(reference);
        if (!positions)
            return fail("Invalid position accessor");
        // An integer literal is demanded here, so a componentType written with a fraction is
        // refused even if its value matches.
        if (!is_integer(at(*positions, "componentType"), component_float) ||
            at(*positions, "type") != "VEC3") {
            return fail("Positions require floating-point VEC3 accessors");
        }
        const Json& count = at(*positions, "count");
        if (!is_index(count))
            return fail("Invalid position accessor");
        return count.get<std::uint64_t>();
    }

    Result<std::uint64_t> index_count(const Json& primitive, std::uint64_t vertices) const {
        // Without indices the vertices are drawn in order, so the vertex count stands in for the
        // index count: 300 vertices give 100 triangles.
        if (!present(primitive, "indices"))
            return vertices;
        const Json& reference = at(primitive, "indices");
        if (const auto checked = number(reference); !checked) {
            return std::unexpected(checked.error());
        }
        const Json* indices = accessor(reference);
        if (!indices)
            return fail("Invalid index accessor");
        const Json& component_type = at(*indices, "componentType");
        // check_primitive in geometry_values.cpp picks its read width from these three types and
        // treats whatever is not 5121 or 5123 as four bytes wide. Allowing another type here means
        // changing that choice too.
        const bool unsigned_type =
            is_index(component_type) &&
            (component_type == 5121 || component_type == 5123 || component_type == 5125);
        // Only a literal true for "normalized" is refused; a missing property passes.
        if (at(*indices, "type") != "SCALAR" || !unsigned_type ||
            at(*indices, "normalized") == true) {
            return fail("Triangle indices require unsigned scalar accessors");
        }
        const Json& count = at(*indices, "count");
        if (!is_index(count))
            return fail("Invalid index accessor");
        return count.get<std::uint64_t>();
    }

    Status count_attributes(const Json& primitive, std::uint64_t vertices) {
        // The totals go up before the attributes are examined. That does no harm on failure,
        // because an error ends the whole check and the totals are discarded.
        ++totals_.primitives;
        totals_.vertices += vertices;
        const Json& attributes = at(primitive, "attributes");
        if (!attributes.is_object())
            return fail("Invalid vertex attributes");
        if (attributes.size() > max_attributes)
            return fail("Vertex attribute budget exceeded");
        // The tree keeps keys in ascending byte order.
        for (const auto& [name, reference] : attributes.items()) {
            if (const auto checked = number(reference); !checked) {
                return std::unexpected(checked.error());
            }
            const Json* attribute = accessor(reference);
            if (!attribute)
                return fail("Invalid vertex accessor");
            const Json& count = at(*attribute, "count");
            // Equal counts let one vertex number address every attribute of the primitive.
            // POSITION goes through this loop as well and is charged like the rest.
            if (!is_index(count) || count.get<std::uint64_t>() != vertices) {
                return fail("Mismatched vertex attribute lengths");
            }
            const auto components = component_count(at(*attribute, "type"), false);
            if (!components)
                return fail("Invalid vertex attribute type");
            // Each component is charged four bytes whatever its stored type, as this budget is
            // about decoded size. A VEC4 attribute over 1,000 vertices costs 4 * 1,000 * 4 =
            // 16,000 bytes even if it is stored as bytes.
            totals_.attribute_bytes += *components * vertices * 4;
        }
        return {};
    }

    Status count_targets(const Json& primitive, std::uint64_t vertices) {
        const Json& targets = at(primitive, "targets");
        // No targets means no expression cost.
        if (!targets.is_array())
            return {};
        if (targets.size() > max_targets)
            return fail("Too many expression targets");
        for (const Json& target : targets) {
            if (!target.is_object())
                return fail("Invalid morph target");
            for (const auto& [name, reference] : target.items()) {
                if (const auto checked = number(reference); !checked) {
                    return std::unexpected(checked.error());
                }
                const Json* morph = accessor(reference);
                if (!morph)
                    return fail("Invalid morph target accessor");
                const Json& count = at(*morph, "count");
                // A target holds one offset per vertex of the base primitive, so a different count
                // would leave vertices without a partner.
                if (!is_index(count) || count.get<std::uint64_t>() != vertices ||
                    at(*morph, "type") != "VEC3" ||
                    !is_integer(at(*morph, "componentType"), component_float)) {
                    return fail("Morph targets require matching floating-point VEC3 accessors");
                }
            }
        }
        // The charge depends on the number of targets, not on how many attributes each one has:
        // 10,000 vertices with 50 targets cost 10,000 * 50 * 36 = 18,000,000 bytes.
        totals_.expression_bytes += vertices * targets.size() * expression_bytes_per_vertex_target;
        return {};
    }

    const Json& accessors_;
    std::uint64_t scale_;
    // Refers to the caller's sums, which must outlive this object.
    Totals& totals_;
};

}  // namespace

Status check_geometry_budgets(Upload& upload) {
    Totals totals;
    const Json& meshes = at(upload.document, "meshes");
    if (meshes.is_array()) {
        // One checker is used for all meshes, so the limits apply to the avatar as a whole rather
        // than to each mesh.
        PrimitiveCheck check(at(upload.document, "accessors"), upload.scale, totals);
        for (const Json& mesh : meshes) {
            const Json& primitives = at(mesh, "primitives");
            if (!primitives.is_array())
                return fail("Invalid primitives");
            for (const Json& primitive : primitives) {
                if (auto status = check.run(primitive); !status)
                    return status;
            }
        }
    }
    const std::uint64_t expression_budget = scaled(expression_byte_budget, upload.scale);
    // A document with no meshes, or whose primitives each have fewer than three indices, ends with
    // zero triangles and fails here with the budget message.
    if (totals.triangles == 0 || totals.triangles > max_triangles ||
        totals.expression_bytes > expression_budget) {
        return std::unexpected(fmt::format(
            "Avatar exceeds triangle or expression memory budget (triangles: {} / {}; expression "
            "bytes: {} / {})",
            totals.triangles, max_triangles, totals.expression_bytes, expression_budget));
    }
    upload.triangle_count = totals.triangles;
    return {};
}

}  // namespace kovali::avatar_contract::detail
