#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace portal_client {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string hash_bytes(std::string_view bytes);

// True exactly when the text is 64 characters of 0-9 and a-f.
bool valid_hash(std::string_view text);

// The digest inside an avatar reference "portal-vrm:" + digest + ".vrm" (a view into `text`),
// or nothing for any other text.
std::optional<std::string_view> avatar_hash(std::string_view text);

}  // namespace portal_client
