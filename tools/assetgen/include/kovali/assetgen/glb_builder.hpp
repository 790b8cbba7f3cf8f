#pragma once
// Writes binary glTF files from a JSON document and one binary chunk, for the generated default
// assets and for test fixtures.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovali::assetgen {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

class GlbBuilder {
  public:
    Json document = Json::object();
    Bytes bin;

    GlbBuilder();
    // Float data in a view of its own with an accessor over it ("SCALAR", "VEC3", ...);
    // returns the accessor index. With bounds, "min" and "max" are written (positions, times).
    std::size_t add_floats(std::span<const float> values, std::string_view type,
                           bool bounds = false);
    // Unsigned 16-bit data ("SCALAR" indices, "VEC4" joints); returns the accessor index.
    std::size_t add_u16(std::span<const std::uint16_t> values, std::string_view type);
    // Raw bytes in a view of their own (an embedded image); returns the view index.
    std::size_t add_bytes(std::span<const std::uint8_t> data) { return add_view(data); }
    // The GLB container: header, JSON chunk (space padded), BIN chunk (zero padded).
    [[nodiscard]] Bytes glb() const;

  private:
    std::size_t add_view(std::span<const std::uint8_t> data);
};

}  // namespace kovali::assetgen
