#pragma once
// Process-wide small integer ids and readable names for component, resource and event types.

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace engine::ecs {

using TypeId = std::uint32_t;

namespace detail {
TypeId next_type_id();

template <class T>
constexpr std::string_view pretty_name() {
    return __PRETTY_FUNCTION__;
}

// Cuts "... [with T = name; ...]" out of the compiler's function signature.
constexpr std::string_view cut_name(std::string_view pretty) {
    auto start = pretty.find("= ");
    if (start == std::string_view::npos) {
        return pretty;
    }
    start += 2;
    auto end = pretty.find_first_of(";]", start);
    return pretty.substr(start, end - start);
}
}  // namespace detail

// One id per distinct type, handed out on first use; stable for the life of the process.
template <class T>
TypeId type_id() {
    static const TypeId id = detail::next_type_id();
    return id;
}

// The qualified type name, for diagnostics ("world::WorldState").
template <class T>
constexpr std::string_view type_name() {
    return detail::cut_name(detail::pretty_name<std::remove_cvref_t<T>>());
}

// The type name without namespaces ("WorldReceiveSet").
template <class T>
constexpr std::string_view short_type_name() {
    auto name = type_name<T>();
    auto template_start = name.find('<');
    auto head = name.substr(0, template_start);
    auto colon = head.rfind("::");
    return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

}  // namespace engine::ecs
