#pragma once
// Geometry values and the shared checks every world document uses.
#include <string_view>

namespace kovali::world_contract {

// A point or extent [x, y, z] in metres, +Y up; written as a JSON array of three numbers.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A point on the ground plane [x, z]; written as a JSON array of two numbers.
struct GroundPoint {
    float x = 0;
    float z = 0;
    friend bool operator==(const GroundPoint&, const GroundPoint&) = default;
};

// 1 to 96 bytes of ASCII letters, digits, '-' and '_'.
bool identifier(std::string_view text);

// Every component finite and of magnitude at most `limit` (a NaN limit fails).
bool finite_vector(const Vec3& v, float limit);

// A relative path naming the same plain file on every platform: 1 to 240 bytes, no leading '/',
// no NUL, ':' or '\', no empty, "." or ".." segment; and, since paths from the server are opened
// under the asset root on Windows too, no segment that is a device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, any case, with or without an extension) or ends in a dot or a space.
bool portable_relative_path(std::string_view text);

// Whether `text` ends with `suffix`, byte for byte.
inline bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace kovali::world_contract
