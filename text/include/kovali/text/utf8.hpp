#pragma once

#include <string_view>

namespace kovali::text {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kovali::text
