#pragma once
// Joins pieces of GLSL text into one string at compile time, so that shaders built from shared
// pieces stay constant text with no start-up cost.

#include <algorithm>
#include <array>
#include <string_view>

namespace engine::render {

namespace detail {

template <const std::string_view&... Parts>
inline constexpr auto joined_chars = [] {
    std::array<char, (Parts.size() + ...)> out{};
    auto next = out.begin();
    ((next = std::copy(Parts.begin(), Parts.end(), next)), ...);
    return out;
}();

}  // namespace detail

// The pieces one after another (not NUL-terminated: GL takes the length).
template <const std::string_view&... Parts>
inline constexpr std::string_view glsl_join{detail::joined_chars<Parts...>.data(),
                                            detail::joined_chars<Parts...>.size()};

}  // namespace engine::render
