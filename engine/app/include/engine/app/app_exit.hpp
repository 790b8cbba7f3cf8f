#pragma once
// The message that ends the frame loop, with the status App::run returns.

#include <cstdint>

namespace engine::app {

class AppExit {
  public:
    static constexpr AppExit success() { return AppExit(0); }
    // An error always carries a non-zero code; 0 is taken as 1 so it never reads as success.
    static constexpr AppExit error(std::uint8_t code) { return AppExit(code == 0 ? 1 : code); }

    constexpr bool is_success() const { return code_ == 0; }
    constexpr bool is_error() const { return code_ != 0; }
    constexpr std::uint8_t code() const { return code_; }
    friend constexpr bool operator==(AppExit, AppExit) = default;

  private:
    constexpr explicit AppExit(std::uint8_t code) : code_(code) {}
    std::uint8_t code_;
};

}  // namespace engine::app
