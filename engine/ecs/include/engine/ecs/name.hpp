#pragma once
// A readable name on an entity, e.g. the node name of an instanced model.

#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

namespace engine::ecs {

class Name {
  public:
    explicit Name(std::string value) : value_(std::move(value)) {}
    std::string_view as_str() const { return value_; }
    const std::string& str() const { return value_; }
    friend bool operator==(const Name&, const Name&) = default;
    friend bool operator==(const Name& a, std::string_view b) { return a.value_ == b; }

  private:
    std::string value_;
};

}  // namespace engine::ecs

template <>
struct fmt::formatter<engine::ecs::Name> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(const engine::ecs::Name& name, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(name.as_str(), ctx);
    }
};
