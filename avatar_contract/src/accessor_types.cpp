/*
 * Maps the componentType codes and type names of glTF accessors to sizes, and gives nothing for a
 * value it does not know, so that callers choose their own error.
 */
#include "accessor_types.hpp"

#include <string_view>

namespace kovali::avatar_contract::detail {

std::optional<std::uint64_t> component_size(const Json& component_type) {
    if (!is_index(component_type))
        return std::nullopt;
    switch (component_type.get<std::uint64_t>()) {
        case 5120:
        case 5121:
            return 1;
        case 5122:
        case 5123:
            return 2;
        // 5124 falls through to the default, because glTF has no signed 32-bit component type.
        case 5125:
        case 5126:
            return 4;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> component_count(const Json& type, bool allow_matrices) {
    if (!type.is_string())
        return std::nullopt;
    const std::string_view name = type.get_ref<const std::string&>();
    if (name == "SCALAR")
        return 1;
    if (name == "VEC2")
        return 2;
    if (name == "VEC3")
        return 3;
    if (name == "VEC4")
        return 4;
    // Vertex data stops here: with allow_matrices false, "MAT4" gives nothing instead of 16.
    if (!allow_matrices)
        return std::nullopt;
    if (name == "MAT2")
        return 4;
    if (name == "MAT3")
        return 9;
    if (name == "MAT4")
        return 16;
    return std::nullopt;
}

}  // namespace kovali::avatar_contract::detail
