#pragma once

#include <string>
#include <string_view>

#include "kovali/text/utf8.hpp"

namespace kovali::chat_state {

// Text to put into a request: invalid UTF-8 would make serialization fail, so it becomes U+FFFD.
inline std::string json_text(std::string_view text) {
    return text::is_valid_utf8(text) ? std::string(text) : text::decode_lossy(text);
}

}  // namespace kovali::chat_state
