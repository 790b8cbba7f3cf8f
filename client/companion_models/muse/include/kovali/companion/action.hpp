#pragma once
// Turns a line typed to the companion into one action request, or a message saying what is
// wrong with the line. Requests are plain JSON objects, so their compact text lists the keys in
// sorted order ("action" first).

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kovali/companion/profile.hpp"

namespace kovali::muse_state {

// The profile only turns note numbers into note ids.
std::expected<nlohmann::json, std::string> action(std::string_view line,
                                                  const muse::Profile& profile);

}  // namespace kovali::muse_state
