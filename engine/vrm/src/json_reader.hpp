#pragma once
// Typed reads of the VRM extension's JSON values. An absent key (or null) gives the fallback; a
// value of the wrong kind, a number that is not finite as a float, or an index that names nothing
// records an error naming its place ("secondaryAnimation.boneGroups[0].dragForce"). Only the
// first error is kept; reads go on returning fallbacks, and the caller checks ok() at the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine::vrm::detail {

using Json = nlohmann::json;

class JsonReader {
  public:
    bool ok() const { return !error_; }
    const std::optional<std::string>& error() const { return error_; }
    void fail(std::string message);

    // The value at `key`, or none when absent or null; also none for a parent that is not an
    // object (the parent's own read reported that).
    static const Json* find(const Json& parent, std::string_view key);

    const Json* object(const Json& parent, std::string_view key, std::string_view where);
    const Json* array(const Json& parent, std::string_view key, std::string_view where);
    std::string text(const Json& parent, std::string_view key, std::string_view where);
    float number(const Json& parent, std::string_view key, float fallback, std::string_view where);
    bool boolean(const Json& parent, std::string_view key, bool fallback, std::string_view where);
    // {"x", "y", "z"} with z negated (Unity's axes to glTF's); absent members give 0.
    glm::vec3 unity_vector(const Json& parent, std::string_view key, glm::vec3 fallback,
                           std::string_view where);
    // An index below `count` into the document's list `what` ("node", "mesh"). With
    // `negative_is_none`, a negative integer (VRM 0.x writes -1) gives none.
    std::optional<std::uint32_t> index(const Json& parent, std::string_view key, std::size_t count,
                                       std::string_view what, std::string_view where,
                                       bool negative_is_none = false);
    std::optional<std::uint32_t> index_value(const Json& value, std::size_t count,
                                             std::string_view what, std::string_view where,
                                             bool negative_is_none = false);
    std::optional<float> number_value(const Json& value, std::string_view where);

  private:
    std::optional<std::string> error_;
};

// "where.key", or "key" at the top.
std::string place(std::string_view where, std::string_view key);
// "where[i]".
std::string place(std::string_view where, std::size_t i);

}  // namespace engine::vrm::detail
